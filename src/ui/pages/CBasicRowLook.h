// The shared look of the basic page's rows: the row's main panel, its parameter caption and the hover
// border of its value panel. Main thread only.
#pragma once

class QFrame;
class QLabel;

namespace CBasicRowLook {
/// The value panel of the edit and the combo rows: one width and one inner margin, so that the
/// values of the right column share one left edge.
inline constexpr int kValuePanelWidth = 250;
inline constexpr int kValueMargin = 25;

/// The panel filling a row.
QFrame* MainPanel(QFrame* row);
/// The caption of a row's parameter, as designed until the page filling names it.
QLabel* ParameterLabel(QFrame* parent);
/// The value panel's border while the mouse is over it.
void SetHovered(QFrame* panel, bool hovered);
} // namespace CBasicRowLook
