// An exported favourite opened through the main window lands on its favourite with its values.
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTabBar>

#include <gtest/gtest.h>

#include "MainWindowFixture.h"
#include "logic/CConstraintChecks.h"
#include "logic/CRegisterLookup.h"
#include "logic/CStatementEvaluation.h"
#include "model/Category.h"
#include "services/IniFile.h"
#include "support/DialogAnswer.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/editor/TFrameFavorite.h"
#include "ui/editor/TFrameFavoriteConfiguration.h"
#include "ui/main/TFormMain.h"
#include "ui/pages/TFrameListConfiguration.h"

using namespace ConfigurationTest;
namespace RL = CRegistersLogicController;

namespace {
constexpr int kTimeoutMs = 60000;

class FavoriteFileInMainWindowTest : public MainWindowFixture
{
};

/// Two writable registers of the model's third category and a value within limits other than the
/// default for each.
QList<std::pair<QString, int64_t>> ChooseRegisters(const Device& device)
{
    QList<std::pair<QString, int64_t>> chosen;
    const auto categories = CDescriptionsController::GetInterfaceStructure(device).GetCategories();
    for (const auto& screen : std::as_const(*categories->at(2)->GetScreens())) {
        for (const auto& entry : std::as_const(*screen->GetRegisters())) {
            const QString id = entry->GetUniqueIdentifier();
            bool ok = false;
            const int64_t base = RL::FindRegister(id)->GetInformation()->GetDefaultValue().toLongLong(&ok);
            if (!ok || !RL::IsWritable(id) || !RL::IsDisplayable(id)) {
                continue;
            }
            for (const int64_t candidate : {base + 1, base - 1}) {
                if (RL::IsWithinLimits(id, candidate) && chosen.size() < 2) {
                    chosen.append({id, candidate});
                    break;
                }
            }
        }
    }
    return chosen;
}
} // namespace

TEST_F(FavoriteFileInMainWindowTest, OpenedFavouriteShowsWithItsValues)
{
    m_form = std::make_unique<TFormMain>();
    m_form->show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_form->IsDescriptionsLoaded(); }, kTimeoutMs));
    ASSERT_TRUE(UseDevice(QStringLiteral("KC480")));
    const Device device = CConfigurationController::GetCurrentDevice();
    const auto chosen = ChooseRegisters(device);
    ASSERT_EQ(chosen.size(), 2);
    const QString path = m_folder.filePath(QStringLiteral("tanks.orvf"));
    {
        IniFile file(path);
        file.WriteString("FAVORITE IDENTIFICATION", "NAME", "Tanks");
        file.WriteInteger("DEVICE", "ID", device.GetIdentification().GetDeviceIdentifier());
        file.WriteInteger("DEVICE", "FIRMWARE", device.GetIdentification().GetFirmwareVersion());
        file.WriteInteger("DEVICE", "HARDWARE", device.GetIdentification().GetHardwareVersion());
        file.WriteInteger("DEVICE", "VERSION", device.GetIdentification().GetVersion());
        for (const auto& [id, value] : chosen) {
            file.WriteInteger("REGISTERS", id, static_cast<int>(value));
        }
        ASSERT_TRUE(file.UpdateFile());
    }
    RL::ClearValues();
    auto answer = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))});
    m_form->LoadFavoriteFile(path);
    EXPECT_TRUE(answer->Finished());
    auto* screen = dynamic_cast<TFrameConfigurationScreen*>(m_form->ConfigurationScreen());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->CurrentConfigPage(), TFrameConfigurationScreen::kFavoritesPage);
    TFrameFavoriteConfiguration* page = screen->FavoritesPage();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->Editors().size(), 1);
    EXPECT_EQ(page->ActiveIndex(), 0);
    TFrameFavorite* editor = page->Editors().first();
    EXPECT_EQ(editor->edtName->text(), QStringLiteral("Tanks"));
    ASSERT_EQ(editor->favoriteRegisters->size(), 2);
    ASSERT_NE(editor->listPage, nullptr);
    EXPECT_EQ(screen->CurrentListPage(), editor->listPage);
    for (const auto& [id, value] : chosen) {
        EXPECT_EQ(RL::GetValue(id), value) << id.toStdString();
        EXPECT_EQ(TFrameFavoriteConfiguration::ShownValue(*editor->listPage, id),
                  std::optional<int64_t>(value))
            << id.toStdString();
    }
}
