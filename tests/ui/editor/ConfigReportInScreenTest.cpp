// The configuration screen's report of a shipped model: its rows, the document and the preview.
#include <algorithm>

#include <QtCore/QDate>
#include <QtGui/QAction>
#include <QtGui/QTextDocument>
#include <QtPrintSupport/QPrintPreviewDialog>

#include <gtest/gtest.h>

#include "ConfigurationFixture.h"
#include "logic/CConstraintChecks.h"
#include "logic/CRegisterLookup.h"
#include "model/RegisterInformation.h"
#include "model/Category.h"
#include "support/DialogAnswer.h"
#include "ui/editor/TFrameConfigurationScreen.h"

using namespace ConfigurationTest;

namespace {
class ConfigReportInScreenTest : public ConfigurationFixture
{
};
} // namespace

TEST_F(ConfigReportInScreenTest, RowsOfTheThirdCategoryTheSameEachTime)
{
    ASSERT_TRUE(UseDevice(QStringLiteral("KC480")));
    TFrameConfigurationScreen screen(nullptr, QStringList(), true);
    screen.LoadDevice();
    screen.SetHardwareVariantText(QStringLiteral("Relay outputs"));

    QStringList expected;
    const Device device = CConfigurationController::GetCurrentDevice();
    const auto categories = CDescriptionsController::GetInterfaceStructure(device).GetCategories();
    for (const auto& page : std::as_const(*categories->at(2)->GetScreens())) {
        for (const auto& entry : std::as_const(*page->GetRegisters())) {
            if (CRegistersLogicController::IsDisplayable(entry->GetUniqueIdentifier())) {
                expected << entry->GetUniqueIdentifier();
            }
        }
    }
    ASSERT_FALSE(expected.isEmpty());

    const auto document = screen.BuildConfigReport();
    const std::vector<Config_Report_Data> first = screen.reportRows;
    ASSERT_EQ(first.size(), static_cast<size_t>(expected.size()));
    (void)screen.BuildConfigReport();
    EXPECT_EQ(screen.reportRows, first);
    const QString text = document->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Relay outputs")));
    EXPECT_TRUE(text.contains(device.GetAbout().GetProductName()));
    EXPECT_TRUE(text.contains(first.back().parameter));

    bool savePdfOffered = false;
    auto answer = TestSupport::AnswerNextDialog(
        {TestSupport::Inspect([&savePdfOffered](QWidget* dialog) {
             savePdfOffered = dialog->findChild<QAction*>(QStringLiteral("actSavePdf")) != nullptr;
         }),
         TestSupport::Reject()});
    EXPECT_TRUE(screen.btnReportConfigClick());
    EXPECT_TRUE(answer->Finished());
    EXPECT_EQ(answer->DialogObjectName(), QStringLiteral("ConfigReportPreview"));
    EXPECT_TRUE(savePdfOffered);
}

TEST_F(ConfigReportInScreenTest, TheDevicePasswordIsNeverPrinted)
{
    ASSERT_TRUE(UseDevice(QStringLiteral("KC480")));
    TFrameConfigurationScreen screen(nullptr, QStringList(), true);
    screen.LoadDevice();
    const QString password =
        CConfigurationController::GetCurrentDevice().GetDeviceRegisters().GetProtectionRegisters().GetPersonalization();
    ASSERT_FALSE(password.isEmpty());
    CRegistersLogicController::SetValue(password, 4321);

    const auto document = screen.BuildConfigReport();
    const auto row = std::find_if(screen.reportRows.cbegin(), screen.reportRows.cend(), [&](const auto& r) {
        return r.mnemonic == CRegistersLogicController::FindRegister(password)->GetInformation()->GetMnemonic();
    });
    ASSERT_NE(row, screen.reportRows.cend()) << "the sample's report lists its password row";
    EXPECT_EQ(row->value, QStringLiteral("****"));
    EXPECT_FALSE(document->toPlainText().contains(QStringLiteral("4321")));
}

TEST_F(ConfigReportInScreenTest, TheDateIsWrittenInTheProgramsLanguage)
{
    ASSERT_TRUE(UseDevice(QStringLiteral("KC480")));
    TFrameConfigurationScreen screen(nullptr, QStringList(), true);
    screen.LoadDevice();
    // Portuguese writes the day first and the month as a number, whatever the system's language.
    CConfigurationController::SetLanguage(0);
    const QDate before = QDate::currentDate();
    const QString text = screen.BuildConfigReport()->toPlainText();
    const QDate after = QDate::currentDate();
    EXPECT_TRUE(text.contains(before.toString(QStringLiteral("dd/MM/yyyy"))) ||
                text.contains(after.toString(QStringLiteral("dd/MM/yyyy"))))
        << text.left(300).toStdString();
}
