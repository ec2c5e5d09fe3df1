/*
 * Maps a screen state to what surrounds the screen, as plain data that the caller applies to its
 * widgets. LayoutFor starts from a Layout with everything off and switches on only what the state
 * needs. Its shownPanels presuppose that the caller has first hidden the names in SwitchedPanels,
 * or buttons of the previous state would stay visible. Panels are linked by name alone, so a
 * renamed panel must change in each list that holds it.
 */
#include "session/CToolBarLayout.h"

namespace CToolBarLayout {
namespace {
constexpr int kTextScanTitle = 79;
} // namespace

QStringList LeftPanels()
{
    return {QStringLiteral("pnlBtnHome"),
            QStringLiteral("pnlBtnBack"),
            QStringLiteral("pnlBtnManual"),
            QStringLiteral("pnlBtnSendKarvo"),
            QStringLiteral("pnlGap"),
            QStringLiteral("pnlBtnFirmwareUpdate"),
            QStringLiteral("pnlBtnSendBatch"),
            QStringLiteral("pnlBtnChangeModel"),
            QStringLiteral("pnlBtnConfigReport"),
            QStringLiteral("pnlBtnExportFavorite")};
}

QStringList RightPanels()
{
    return {QStringLiteral("pnlBtnRAS"),             QStringLiteral("pnlBtnEditModules"),
            QStringLiteral("pnlBtnSendDevice"),      QStringLiteral("pnlBtnSaveFile"),
            QStringLiteral("pnlBtnRASModel"),        QStringLiteral("pnlBtnResetRAS"),
            QStringLiteral("pnlBtnSelectNewDevice"), QStringLiteral("pnlBtnLog"),
            QStringLiteral("pnlBtnApplyRAS"),        QStringLiteral("pnlBtnRestartScan"),
            QStringLiteral("pnlBtnStatus")};
}

// Holds the names of both groups except pnlBtnHome, pnlBtnBack and pnlGap: 7 from the left and 11
// from the right, 18 in all. A panel that LayoutFor or PageSwitchedPanels can show has to be
// listed here too, otherwise nothing hides it when the state changes.
QStringList SwitchedPanels()
{
    return {QStringLiteral("pnlBtnFirmwareUpdate"), QStringLiteral("pnlBtnExportFavorite"),
            QStringLiteral("pnlBtnSaveFile"),       QStringLiteral("pnlBtnEditModules"),
            QStringLiteral("pnlBtnSendDevice"),     QStringLiteral("pnlBtnSendBatch"),
            QStringLiteral("pnlBtnChangeModel"),    QStringLiteral("pnlBtnManual"),
            QStringLiteral("pnlBtnSendKarvo"),      QStringLiteral("pnlBtnApplyRAS"),
            QStringLiteral("pnlBtnResetRAS"),       QStringLiteral("pnlBtnRAS"),
            QStringLiteral("pnlBtnRASModel"),       QStringLiteral("pnlBtnSelectNewDevice"),
            QStringLiteral("pnlBtnStatus"),         QStringLiteral("pnlBtnLog"),
            QStringLiteral("pnlBtnRestartScan"),    QStringLiteral("pnlBtnConfigReport")};
}

// LayoutFor leaves these three out of the configuration state's shownPanels, so they start hidden
// there until the screen shows them for a page. Other states get an empty list.
QStringList PageSwitchedPanels(int state)
{
    if (state != kStateConfiguration) {
        return {};
    }
    return {QStringLiteral("pnlBtnRAS"), QStringLiteral("pnlBtnEditModules"), QStringLiteral("pnlBtnExportFavorite")};
}

Layout LayoutFor(int state, bool changeModelAvailable, int firmwareUpdateAllowed)
{
    Layout layout;
    switch (state) {
    // buttonsShown stays false here, so the home options take the place of the tool bar.
    case kStateHome:
        layout.iniButtonsShown = true;
        break;
    case kStateScan:
        layout.buttonsShown = true;
        layout.deviceInformationShown = true;
        layout.deviceInformationText = kTextScanTitle;
        layout.searchShown = true;
        layout.shownPanels = {QStringLiteral("pnlBtnRestartScan")};
        break;
    // deviceInformationText keeps its 0 here, so the strip appears with whatever text it already
    // has; the scan state is the one that sets a text number.
    case kStateSelectDevice:
        layout.buttonsShown = true;
        layout.deviceInformationShown = true;
        layout.searchShown = true;
        layout.shownPanels = {QStringLiteral("pnlBtnSelectNewDevice")};
        break;
    case kStateConfiguration:
        layout.buttonsShown = true;
        layout.deviceInformationShown = true;
        layout.shownPanels = {QStringLiteral("pnlBtnConfigReport"), QStringLiteral("pnlBtnSendBatch"),
                              QStringLiteral("pnlBtnSendDevice"),   QStringLiteral("pnlBtnSaveFile"),
                              QStringLiteral("pnlBtnSendKarvo"),    QStringLiteral("pnlBtnManual")};
        // The two parameters matter in this state alone. With both conditions met the list grows
        // from 6 panels to 8. The order of appending has no bearing on the position on screen,
        // which LeftPanels and RightPanels give.
        if (changeModelAvailable) {
            layout.shownPanels << QStringLiteral("pnlBtnChangeModel");
        }
        // Any value other than 0 counts as allowed, negative ones included.
        if (firmwareUpdateAllowed != 0) {
            layout.shownPanels << QStringLiteral("pnlBtnFirmwareUpdate");
        }
        break;
    case kStateRampSoak:
        layout.buttonsShown = true;
        layout.deviceInformationShown = true;
        layout.shownPanels = {QStringLiteral("pnlBtnApplyRAS"), QStringLiteral("pnlBtnResetRAS"),
                              QStringLiteral("pnlBtnRASModel"), QStringLiteral("pnlBtnSendKarvo"),
                              QStringLiteral("pnlBtnManual")};
        break;
    case kStateMonitoring:
        layout.buttonsShown = true;
        // The strip names the device watched, as it names the device configured.
        layout.deviceInformationShown = true;
        layout.shownPanels = {QStringLiteral("pnlBtnLog"), QStringLiteral("pnlBtnManual")};
        break;
    default:
        // State 3: nothing is shown beyond hiding.
        break;
    }
    return layout;
}
} // namespace CToolBarLayout
