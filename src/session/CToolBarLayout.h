// What the main window shows around its screens in each screen state: the tool bar's buttons, the
// device-information strip, the search box and the home options. Pure; no widgets.
#pragma once

#include <QtCore/QStringList>

namespace CToolBarLayout {
// Screen states of the main window.
inline constexpr int kStateHome = 0;
inline constexpr int kStateScan = 1;
inline constexpr int kStateSelectDevice = 2;
inline constexpr int kStateUnused = 3; // nothing sets it
inline constexpr int kStateConfiguration = 4;
inline constexpr int kStateRampSoak = 5;
inline constexpr int kStateMonitoring = 6;

/// The button holder panels of the tool bar, left group first (in order from the left), then the
/// right group (in order from the left). Home and Back are always shown with the tool bar.
QStringList LeftPanels();
QStringList RightPanels();
/// The holder panels that the layout hides before showing those of a state.
QStringList SwitchedPanels();
/// The holder panels that the screen of a state shows and hides for its own pages (the configuration
/// screen's ramp/soak, edit-modules and export buttons). They stand innermost in their groups, next to
/// the gap between the groups, so that showing one moves no other button.
QStringList PageSwitchedPanels(int state);

struct Layout
{
    bool buttonsShown = false;           // pnlButtons
    bool iniButtonsShown = false;        // pnlIniButtons (the home options)
    bool deviceInformationShown = false; // pnlDeviceInformation
    bool searchShown = false;            // pnlSearch
    int deviceInformationText = 0;       // text number for lbSelectDevice; 0 leaves it
    QStringList shownPanels;             // holder panels among SwitchedPanels() shown
};

/// The layout of a state. firmwareUpdateAllowed is the configuration screen's flag (0: not allowed).
Layout LayoutFor(int state, bool changeModelAvailable, int firmwareUpdateAllowed);
} // namespace CToolBarLayout
