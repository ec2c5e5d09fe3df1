// A list page of the authored time-program controller: its register rows, then its program rows; the
// row marked for a refused value and the faceplate preview of its tools column.
#include "ui/pages/TFrameListConfiguration.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

#include "TimeProgramDevice.h"
#include "model/CRegisterValueCache.h"
#include "model/readers/CDescriptionsController.h"
#include "ui/pages/TFrameAddProgram.h"
#include "ui/pages/TFrameListTools.h"
#include "ui/pages/TFrameProgramList.h"
#include "ui/pages/TFrameProgramOrStep.h"
#include "ui/pages/TFrameRegisterList.h"

namespace RL = CRegistersLogicController;

namespace {
// Returns the first screen of the current device whose custom type is "RTS", or null when it has
// none. The device must have been made current before the call.
std::shared_ptr<InterfaceScreen> ProgramsScreen()
{
    const auto categories =
        CDescriptionsController::GetInterfaceStructure(CConfigurationController::GetCurrentDevice()).GetCategories();
    for (const auto& category : std::as_const(*categories)) {
        for (const auto& screen : std::as_const(*category->GetScreens())) {
            if (screen->GetCustomProperties().GetCustomScreenType() == QLatin1String("RTS")) {
                return screen;
            }
        }
    }
    return nullptr;
}
} // namespace

TEST(TFrameListConfigurationCustomRowsTest, ShowsTheProgramsBelowTheRegistersAndMarksARow)
{
    TimeProgramDevice::MakeCurrent();
    RL::SetValue(QStringLiteral("HR_TIME_BASE"), 1);
    // A first step time of 0 means that there is no program. Program 0 is therefore absent and
    // program 1, with 300, is the single one listed.
    RL::SetValue(QStringLiteral("HR_R1_T1"), 0);
    RL::SetValue(QStringLiteral("HR_R2_T1"), 300);
    TFrameListConfiguration page(nullptr, 6);
    page.interfaceScreen = ProgramsScreen();
    ASSERT_NE(page.interfaceScreen, nullptr);
    page.Setup();
    page.resize(1100, 600);
    page.show();
    // The page is given its screen, set up, sized and shown before this call, because register
    // rows are made as they come into view.
    page.BuildPage();
    ASSERT_NE(page.programList, nullptr);
    EXPECT_EQ(page.RowCount(), 1);
    EXPECT_EQ(page.programList->ProgramCount(), 1);
    // Program rows are keyed by program index and not by position, so the only row sits under key
    // 1.
    EXPECT_TRUE(page.programList->programRows.contains(1));
    EXPECT_EQ(page.programList->addRow->lblTotalPrograms->text(), QStringLiteral("1/10"));
    // The program rows stand below the register rows.
    TFrameRegisterList* row = page.Row(0);
    ASSERT_NE(row, nullptr);
    // The layout places its widgets when pending events are handled; before that the two positions
    // below would not be meaningful.
    QCoreApplication::processEvents();
    // Both corners are mapped to the page, since widgets with different parents have no directly
    // comparable y.
    EXPECT_LT(row->mapTo(&page, QPoint()).y(), page.programList->mapTo(&page, QPoint()).y());
    // So they do after a refill.
    page.BuildRows(page.pageRegisters, false);
    row = page.Row(0);
    ASSERT_NE(row, nullptr);
    QCoreApplication::processEvents();
    EXPECT_LT(row->mapTo(&page, QPoint()).y(), page.programList->mapTo(&page, QPoint()).y());

    // The row to mark is named by its mnemonic, not by its register identifier.
    page.HighlightRegisterRow(QStringLiteral("TB"));
    EXPECT_TRUE(row->pnlValue->property("highlighted").toBool());
    // No row has this mnemonic; the call has to cope with finding nothing.
    page.HighlightRegisterRow(QStringLiteral("NONE"));

    // The preview shows the formatted text and not the stored number: HR_TIME_BASE holds 1, which
    // reads "Hours". This faceplate has a lower display and no upper one, so the upper label stays
    // null.
    page.PreviewOnFaceplate(QStringLiteral("TB"), QStringLiteral("HR_TIME_BASE"), false);
    ASSERT_NE(page.tools->faceplateLowerLabel, nullptr);
    EXPECT_EQ(page.tools->faceplateLowerLabel->text(), QStringLiteral("Hours"));
    EXPECT_EQ(page.tools->faceplateUpperLabel, nullptr);
}
