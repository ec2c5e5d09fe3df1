// The shared look of the basic page's rows: the row's main panel, its parameter caption and the hover
// border of its value panel. Main thread only.
#pragma once

class QFrame;
class QLabel;

namespace CBasicRowLook {
/// The panel filling a row.
QFrame* MainPanel(QFrame* row);
/// The caption of a row's parameter, as designed until the page filling names it.
QLabel* ParameterLabel(QFrame* parent);
/// The value panel's border while the mouse is over it.
void SetHovered(QFrame* panel, bool hovered);
} // namespace CBasicRowLook
