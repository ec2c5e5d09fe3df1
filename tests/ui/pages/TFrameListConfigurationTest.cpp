// The list page's rows on a page far longer than its view: the page counts every register and scrolls
// over all of them at once, the rows are made from the top down as they come into view or are asked
// for, and a row made late shows what it would have shown when made at once.
#include "ui/pages/TFrameListConfiguration.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

#include "model/CRegisterValueCache.h"
#include "model/Device.h"
#include "services/CConfigurationController.h"
#include "ui/pages/TFrameRegisterList.h"

namespace {
// Far more rows than a page 480 pixels high can show, which lets the tests tell the rows made from
// the rows counted.
constexpr int kRegisters = 400;

// Builds a register whose identifier, mnemonic and address all come from k. It has no dependency
// and default formatting, so its row shows the stored number unchanged.
std::shared_ptr<CRegister> Plain(int k)
{
    auto information = std::make_shared<PhysicalInformation>();
    information->SetUniqueIdentifier(QStringLiteral("HR_%1").arg(k));
    information->SetMnemonic(QStringLiteral("M%1").arg(k));
    information->SetAddress(static_cast<uint16_t>(k));
    // The constraints are given objects without content, not null pointers.
    const Constraints constraints(std::make_shared<Statement>(), std::make_shared<Expression>(),
                                  std::make_shared<Statement>(), std::make_shared<Statement>(),
                                  std::make_shared<Statement>());
    return std::make_shared<PhysicalRegister>(information, SpecialDependency(), constraints,
                                              VisualFormatting());
}

class LongListPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CConfigurationController::ResetState();
        CRegistersLogicController::ClearValues();
        // Two lists run in the same order: the registers go into the device, while their
        // identifications are what a page is asked to show. The identifier ties an entry of one to
        // the other.
        auto list = MakeSharedList<CRegister>();
        m_page = MakeSharedList<RegisterIdentification>();
        for (int k = 0; k < kRegisters; ++k) {
            list->append(Plain(k));
            m_page->append(std::make_shared<RegisterIdentification>(QStringLiteral("HR_%1").arg(k)));
        }
        const DeviceRegisters deviceRegisters(list, IdentificationRegisters(), CommunicationRegisters(),
                                              ProtectionRegisters(), OpenSessionRegisters(), QString());
        const Device device(DeviceIdentification(), About(), QString(), QString(), deviceRegisters,
                            Communication(), AfterReadRule(), RackDimensions(), LocalModulesList(),
                            RegisterBlockArrays(), CompatibleModules(), ModuleChannels(), RegisterFields(),
                            MakeSharedStringList());
        ASSERT_EQ(CConfigurationController::SetCurrentDevice(device), CConfigurationController::kConfigOk);
        // The values differ from row to row, so a text tells which register it came from: row 250
        // must show 1000 + 250 = 1250.
        for (int k = 0; k < kRegisters; ++k) {
            CRegistersLogicController::SetValue(QStringLiteral("HR_%1").arg(k), 1000 + k);
        }
    }

    void TearDown() override
    {
        CRegistersLogicController::ClearValues();
        CConfigurationController::ResetState();
    }

    // Compares name, register, mnemonic and value of one row with its index. Row(i) makes the row
    // and those above it when they are missing, so checks on how many rows exist have to come
    // before this call.
    static void ExpectRow(TFrameListConfiguration& page, int i)
    {
        // The helper runs for several rows, and the trace adds the row's index to a failure
        // message.
        SCOPED_TRACE(i);
        TFrameRegisterList* row = page.Row(i);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->objectName(), QStringLiteral("Frame_Register_%1").arg(i));
        EXPECT_EQ(row->registerId, QStringLiteral("HR_%1").arg(i));
        EXPECT_EQ(row->lblMnemonic->text(), QStringLiteral("M%1").arg(i));
        EXPECT_EQ(row->edtValue->text(), QString::number(1000 + i));
    }

    // The registers a page is asked to list, not a page widget.
    SharedList<RegisterIdentification> m_page;
};

TEST_F(LongListPageTest, RowsComeAsTheyScrollIntoViewAndTheViewSpansThemAll)
{
    TFrameListConfiguration page(nullptr, 2);
    page.resize(900, 480);
    page.show();
    // The pending show and resize are handled first, so that the view has its real height when
    // BuildRows decides how many rows to make.
    QCoreApplication::processEvents();
    page.BuildRows(m_page, false);
    QCoreApplication::processEvents();

    EXPECT_EQ(page.RowCount(), kRegisters);
    // rowFrames holds the rows made so far, while RowCount covers every register of the page.
    const int made = static_cast<int>(page.rowFrames.size());
    // Integer division leaves the whole rows that fit. More than that must exist, because a partly
    // visible row at the bottom is needed to fill the view.
    const int inView = page.pnlFrames->viewport()->height() / TFrameRegisterList::kHeight;
    EXPECT_GT(made, inView) << "the view is filled";
    EXPECT_LT(made, kRegisters / 4) << "rows out of view wait";
    QScrollBar* bar = page.pnlFrames->verticalScrollBar();
    // The scroll range already covers rows that do not exist yet: 400 row heights less the part in
    // view. It must not grow while rows are being made.
    EXPECT_EQ(bar->maximum(), kRegisters * TFrameRegisterList::kHeight - page.pnlFrames->viewport()->height());

    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    // Rows are made from the top down without gaps, so a jump to the bottom brings all 400 into
    // being.
    ASSERT_EQ(page.rowFrames.size(), kRegisters);
    // The last row sits at the bottom of the view, where the scroll range put it.
    TFrameRegisterList* last = page.MadeRow(kRegisters - 1);
    // Mapped to the viewport, the last row's top plus its height must meet the lower edge exactly.
    // A range that differed from the real height of the rows would show up here.
    const QPoint lastInView = last->mapTo(page.pnlFrames->viewport(), QPoint(0, 0));
    EXPECT_EQ(lastInView.y() + TFrameRegisterList::kHeight, page.pnlFrames->viewport()->height());
    EXPECT_TRUE(last->isVisible());
    // The samples are the first row, the first one that was still missing before scrolling (index
    // made), the middle and the last.
    for (const int i : {0, made, kRegisters / 2, kRegisters - 1}) {
        ExpectRow(page, i);
    }
}

TEST_F(LongListPageTest, AskingForARowMakesItAndTheRowsAboveInOrder)
{
    // This page is not shown, so there is no view to fill and rows come into being only when asked
    // for.
    TFrameListConfiguration page(nullptr, 2);
    page.BuildRows(m_page, false);
    EXPECT_EQ(page.RowCount(), kRegisters);
    EXPECT_TRUE(page.rowFrames.isEmpty()) << "a page out of sight makes no row";
    // MadeRow reports a row that exists and makes none, in contrast to Row.
    EXPECT_EQ(page.MadeRow(3), nullptr);
    // The identifier comes from the page's list, so it is known for a row without a widget.
    EXPECT_EQ(page.RowRegisterId(250), QStringLiteral("HR_250"));

    ExpectRow(page, 250);
    // Asking for index 250 makes rows 0 to 250, which is 251 rows.
    ASSERT_EQ(page.rowFrames.size(), 251);
    for (int i = 0; i <= 250; ++i) {
        ASSERT_EQ(page.rowFrames.at(i)->Tag(), i);
    }
    // An index past either end gives null and makes no row.
    EXPECT_EQ(page.Row(kRegisters), nullptr);
    EXPECT_EQ(page.Row(-1), nullptr);

    // A register changed under a row not made yet is what that row shows when it comes.
    page.SetRowRegisterId(300, QStringLiteral("HR_7"));
    CRegistersLogicController::SetValue(QStringLiteral("HR_7"), 4242);
    EXPECT_EQ(page.Row(300)->registerId, QStringLiteral("HR_7"));
    EXPECT_EQ(page.Row(300)->edtValue->text(), QStringLiteral("4242"));

    // Clearing drops the rows made and those still waiting alike, so even index 0 is out of range
    // afterwards.
    page.ClearRows();
    EXPECT_EQ(page.RowCount(), 0);
    EXPECT_EQ(page.Row(0), nullptr);
}
} // namespace
