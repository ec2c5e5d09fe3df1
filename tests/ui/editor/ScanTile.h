// The main window's scan screen as the end-to-end tests click it: a remembered TCP device's tile.
#pragma once

#include <QtTest/QTest>

#include "ui/main/TFormMain.h"
#include "ui/scan/TFrameDeviceImage.h"
#include "ui/scan/TFrameDeviceScanScreen.h"

namespace ConfigurationTest {
/// The tile of the device remembered at that TCP port on the window's shown scan screen, once it is
/// there and its picture shows; null when it does not come within the wait.
inline ScanTiles::TFrameDeviceImage* ShownTcpTile(const TFormMain& form, int port, int waitMs)
{
    ScanTiles::TFrameDeviceImage* found = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            auto* screen = dynamic_cast<TFrameDeviceScanScreen*>(form.DeviceScanScreen());
            if (screen == nullptr || !screen->isVisible()) {
                return false;
            }
            for (ScanTiles::TFrameDeviceImage* tile : screen->Tiles(TFrameDeviceScanScreen::kTcp)) {
                if (!tile->IsPlusTile() && tile->parameters.TcpPort == port && tile->btnImage->isVisible()) {
                    found = tile;
                    return true;
                }
            }
            return false;
        },
        waitMs);
    return shown ? found : nullptr;
}
} // namespace ConfigurationTest
