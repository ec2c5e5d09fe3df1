// The scan screen inside the main window, driven with mouse and key events as a person does: the plus
// tile of a network page opens the network editor while the window's busy overlay freezes the client
// area that holds the screen, and the editor still takes the clicks and keys.

#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include "support/DialogAnswer.h"
#include "ui/dialogs/TFormAux.h"
#include "ui/main/MainWindowFixture.h"
#include "ui/scan/TFormMainScanHost.h"
#include "ui/scan/TFrameDeviceImage.h"
#include "ui/scan/TFrameDeviceScanScreen.h"

namespace {
struct TPlusTileCase
{
    const char* name;
    int page;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TPlusTileCase& row, std::ostream* os) { *os << row.name; }

const TPlusTileCase kPlusTileCases[] = {
    {"TcpIp", TFrameDeviceScanScreen::kTcp},
    {"Rs485", TFrameDeviceScanScreen::kRs485},
};

class ScanScreenInMainWindowTest : public MainWindowFixture,
                                   public ::testing::WithParamInterface<TPlusTileCase>
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        TScanScreenRegistration::Register();
    }

    /// The real scan screen of the window, on the case's page once its plus tile is shown.
    TFrameDeviceScanScreen* ScanScreenOnPage(int page)
    {
        TFormMain& form = Form();
        form.btnReadDeviceClick();
        auto* screen = dynamic_cast<TFrameDeviceScanScreen*>(form.DeviceScanScreen());
        if (screen == nullptr) {
            return nullptr;
        }
        screen->SetActivePage(page);
        const bool shown = QTest::qWaitFor(
            [&] {
                const auto& tiles = screen->Tiles(page);
                return !tiles.empty() && tiles.front()->IsPlusTile() && tiles.front()->btnPlus->isVisible();
            },
            30000);
        return shown ? screen : nullptr;
    }

    /// Presses the plus tile with the mouse and, inside the editor, types a name and clicks Cancel;
    /// returns when the editor has closed. Whether the editor was enabled and the typing landed is
    /// recorded in the answer's checks.
    void OpenAndCancelFromThePlusTile(TFrameDeviceScanScreen& screen, int page)
    {
        bool enabled = false;
        QString typed;
        bool overlayShown = false;
        const auto answer = TestSupport::AnswerNextDialog({TestSupport::Inspect([&](QWidget* dialog) {
            enabled = dialog->isEnabled();
            overlayShown = m_form->IsBusyOverlayShown();
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("edtConnectionName"));
            auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("btnCancel"));
            if (name != nullptr && cancel != nullptr) {
                QTest::mouseClick(name, Qt::LeftButton);
                QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier); // over the field's first text
                QTest::keyClicks(name, QStringLiteral("Bench"));
                typed = name->text();
                QTest::mouseClick(cancel, Qt::LeftButton);
            }
            // An editor that ignored the click is closed here so that the test ends.
            if (dialog->isVisible()) {
                TFormAux::CloseAuxForm();
            }
        })});
        QToolButton* plus = screen.Tiles(page).front()->btnPlus;
        QTest::mousePress(plus, Qt::LeftButton);
        // The editor ran inside the press; the release reaches the tile after it has closed.
        QTest::mouseRelease(plus, Qt::LeftButton);
        EXPECT_TRUE(answer->Found()) << answer->Errors().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(overlayShown);
        EXPECT_TRUE(enabled) << "the editor is disabled with the client area under the overlay";
        EXPECT_EQ(typed, QStringLiteral("Bench"));
        EXPECT_EQ(FormAux, nullptr);
        EXPECT_FALSE(m_form->IsBusyOverlayShown());
    }
};

TEST_P(ScanScreenInMainWindowTest, PlusTileOpensAnEditorThatTakesClicksAndKeysEveryTime)
{
    const int page = GetParam().page;
    TFrameDeviceScanScreen* screen = ScanScreenOnPage(page);
    ASSERT_NE(screen, nullptr);
    OpenAndCancelFromThePlusTile(*screen, page);
    EXPECT_TRUE(screen->IsWorkerRunning(page)) << "closing the editor starts the page's scan again";
    // Opened a second time from the same tile: nothing of the first press is left holding the mouse.
    OpenAndCancelFromThePlusTile(*screen, page);
}

INSTANTIATE_TEST_SUITE_P(Pages, ScanScreenInMainWindowTest, ::testing::ValuesIn(kPlusTileCases),
                         [](const ::testing::TestParamInfo<TPlusTileCase>& info) { return info.param.name; });
} // namespace
