// The main window opening files end to end: from the command line, handed over by a later start and
// through the open-file screen, with the catalogue of the file tests.

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include "MainWindowFixture.h"
#include "model/CRegisterValueCache.h"
#include "services/CFilesControllerFavorites.h"
#include "services/CTranslationController.h"
#include "session/CRecentFiles.h"
#include "session/FileTestModels.h"
#include "support/TestSupport.h"
#include "ui/dialogs/TFormAux.h"
#include "ui/main/TFrameOpenConfig.h"

namespace {
namespace CR = CRegistersLogicController;

/// Answers the next dialog with its positive button and keeps the message it showed.
std::shared_ptr<const TestSupport::DialogAnswer> AnswerKeepingMessage(QString& message)
{
    // The text is read while the dialog is still open, before the button press closes it. It is
    // fetched as a property by name, so the label's widget class does not matter here. The
    // caller's string is written through a reference and must outlive the answer.
    return TestSupport::AnswerNextDialog(
        {TestSupport::Inspect([&message](QWidget* dialog) {
             if (auto* text = dialog->findChild<QWidget*>(QStringLiteral("LabelText"))) {
                 message = text->property("plainText").toString();
             }
         }),
         TestSupport::Press(QStringLiteral("ButtonPositive"))});
}

// Runs the main window on the small catalogue of FileTestModels in place of the shipped
// descriptions. The register values are shared by all tests, so they are cleared before and after
// each one.
class TFormMainFilesTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        CR::ClearValues();
        CDescriptionsController::SetDeviceLoader([] { return FileTestModels::Catalogue(); });
        // A model is catalogued with an interface description of its own identity.
        CDescriptionsController::SetInterfaceLoader([] {
            // Gives one interface description per device of the catalogue. The catalogue is built
            // again here, so the two are matched by the device's identification and not by being
            // the same object.
            auto list = MakeSharedList<InterfaceStructure>();
            const SharedList<Device> devices = FileTestModels::Catalogue();
            for (const std::shared_ptr<Device>& device : *devices) {
                list->append(std::make_shared<InterfaceStructure>(
                    MakeSharedList<Category>(), InterfaceIdentification(1, device->GetIdentification()),
                    MakeSharedList<CategoryOrder>(), MonitoringScreen(), MakeSharedList<PAInformation>(),
                    RASInformation(), RTSInformation(), DiagInfo(), ViewModeIdentification(),
                    MakeSharedList<PAInformation>()));
            }
            return list;
        });
    }
    void TearDown() override
    {
        MainWindowFixture::TearDown();
        CR::ClearValues();
    }

    /// A copy of a fixture in a scratch folder, under the given name.
    QString CopyFixture(const char* fixture, const QString& name)
    {
        const QString path = m_files.filePath(name);
        // QFile::copy does not overwrite and fails when the target exists, which happens when one
        // test copies to the same name twice.
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(TestSupport::FixturePath(QStringLiteral("config/") + fixture), path));
        return path;
    }

    static QString CurrentModel()
    {
        return CConfigurationController::GetCurrentDevice().GetAbout().GetProductName();
    }

    // A new fixture object is made for each test, so each test gets its own folder, which is
    // deleted along with the fixture.
    QTemporaryDir m_files;
};

TEST_F(TFormMainFilesTest, ConfigurationNamedOnTheCommandLineOpensInTheConfigurationScreen)
{
    const QString path = CopyFixture("current-layout.orvc", QStringLiteral("press.orvc"));
    // The window is made here and not by Form(), so that the file name is in place before Form()
    // is first called. The file must then be open as soon as Form() returns.
    m_form = std::make_unique<TFormMain>();
    m_form->SetCommandLineFile(path);
    TFormMain& form = Form();
    EXPECT_EQ(form.ScreenState(), 4);
    ASSERT_NE(form.ConfigurationScreen(), nullptr);
    EXPECT_EQ(form.ShownFrame(), form.ConfigurationScreen());
    EXPECT_EQ(CurrentModel(), QStringLiteral("KX100"));
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_SP")), 250);
    // No device was read: the file supplies the value of HR_SP, but HR_STATUS has no read value.
    EXPECT_EQ(CR::GetReadValue(QStringLiteral("HR_STATUS")), CR::NoValue);
}

TEST_F(TFormMainFilesTest, HandedOverConfigurationOfNoKnownModelIsRefusedWithTheMessage)
{
    const QString path = CopyFixture("unknown-firmware.orvc", QStringLiteral("other.orvc"));
    TFormMain& form = Form();
    CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
    CConfigurationController::SetLanguage(1);
    // A mark in the register values. Finding it unchanged at the end shows that the refused file
    // did not clear or replace them.
    CR::SetValue(QStringLiteral("HR_KEPT"), 3);
    QString message;
    auto answer = AnswerKeepingMessage(message);
    // A hand-over arrives as bytes in the encoding of file names, so the path is encoded first.
    form.HandOverReceived(QFile::encodeName(path));
    EXPECT_TRUE(answer->Finished());
    // The refusal, then what the file is for (a firmware newer than the model's descriptions here) and
    // the versions of the model this program has, in catalogue order.
    EXPECT_EQ(message.toStdString(),
              "This file is not a valid configuration for a known model.\n\nThe file is for KX100, firmware "
              "version 140, hardware version 2.\nThis program has descriptions of KX100 for: firmware version "
              "130 with hardware version 2; firmware version 120 with hardware version 2.");
    EXPECT_EQ(form.ScreenState(), 0);
    EXPECT_EQ(form.ConfigurationScreen(), nullptr);
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_KEPT")), 3);
}

TEST_F(TFormMainFilesTest, ConfigurationCutShortIsRefusedSayingSo)
{
    const QString path = CopyFixture("cut-inside-value.orvc", QStringLiteral("cut.orvc"));
    TFormMain& form = Form();
    CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
    CConfigurationController::SetLanguage(1);
    // Without this check a missing text and an empty message would compare as equal below.
    ASSERT_FALSE(CTranslationController::GetText(2091).isEmpty());
    CR::SetValue(QStringLiteral("HR_KEPT"), 3);
    QString message;
    auto answer = AnswerKeepingMessage(message);
    form.HandOverReceived(QFile::encodeName(path));
    EXPECT_TRUE(answer->Finished());
    EXPECT_EQ(message, CTranslationController::GetText(2091));
    // The cut file must get its own message, told apart from text 285.
    EXPECT_NE(message, CTranslationController::GetText(285));
    EXPECT_EQ(form.ScreenState(), 0);
    EXPECT_EQ(form.ConfigurationScreen(), nullptr);
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_KEPT")), 3);
    // Together with the kept mark this shows that the refused file put no value of its own into
    // HR_SP.
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_SP")), CR::NoValue);
}

// The import is confirmed in one dialog, then the favourite is opened like a configuration. Its
// value 275 must be in the registers and the model's favourites file must hold exactly one entry.
TEST_F(TFormMainFilesTest, HandedOverFavouriteIsImportedAndShown)
{
    const QString path = CopyFixture("favorite-setup.orvf", QStringLiteral("setup.orvf"));
    TFormMain& form = Form();
    auto answer = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))});
    form.HandOverReceived(QFile::encodeName(path));
    EXPECT_TRUE(answer->Finished());
    EXPECT_EQ(form.ScreenState(), 4);
    EXPECT_EQ(CurrentModel(), QStringLiteral("KX100"));
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_SP")), 275);
    EXPECT_EQ(
        CFilesController::ReadFavorites(CFilesController::GetFavoritesFolder() + QStringLiteral("KX100.orvf"))
            .size(),
        1U);
}

// Runs both reasons for a failed import through the same steps. Each must give its own message and
// leave the window in state 0, so the second row starts from the same screen as the first.
TEST_F(TFormMainFilesTest, FavouriteThatCannotBeAddedSaysWhy)
{
    struct TFailureCase
    {
        const char* name;
        bool listFull; // else the model's favourites file cannot be written (a folder stands there)
        int message;
    };
    for (const TFailureCase& row :
         {TFailureCase{"seven favourites", true, 264}, TFailureCase{"file not writable", false, 2105}}) {
        SCOPED_TRACE(row.name);
        const QString favorites = CFilesController::GetFavoritesFolder() + QStringLiteral("KX100.orvf");
        // The first row leaves a file under this name and the second needs a folder there, so both
        // kinds are removed before each row. QFile::remove does not delete folders, hence the
        // second call.
        QFile::remove(favorites);
        QDir(favorites).removeRecursively();
        if (row.listFull) {
            // Fills the list to its limit with F1, F2 and so on, so the imported favourite is the
            // one too many.
            for (int index = 1; index <= CFilesController::kMaxFavorites; ++index) {
                ASSERT_EQ(CFilesController::AddFavorite(favorites, QStringLiteral("F%1").arg(index), {}),
                          CFilesController::kFilesOk);
            }
        } else {
            // A folder under the file's name cannot be opened for writing, whatever rights the
            // user running the tests has.
            ASSERT_TRUE(QDir().mkpath(favorites));
        }
        const QString path = CopyFixture("favorite-setup.orvf", QStringLiteral("setup.orvf"));
        TFormMain& form = Form();
        CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
        CConfigurationController::SetLanguage(1);
        ASSERT_FALSE(CTranslationController::GetText(row.message).isEmpty());
        QString message;
        auto answer = AnswerKeepingMessage(message);
        form.HandOverReceived(QFile::encodeName(path));
        EXPECT_TRUE(answer->Finished());
        EXPECT_EQ(message, CTranslationController::GetText(row.message));
        // A message starting with a bracket would be a text number shown in place of the text.
        EXPECT_FALSE(message.startsWith(QLatin1Char('(')));
        EXPECT_EQ(form.ScreenState(), 0);
        EXPECT_EQ(form.ConfigurationScreen(), nullptr);
    }
}

TEST_F(TFormMainFilesTest, OpenFileScreenOpensTheTypedFileAndRecordsIt)
{
    const QString path = CopyFixture("all-writable.orvc", QStringLiteral("w.orvc"));
    TFormMain& form = Form();
    // The open-file screen works inside a host dialog, so it is driven from within the inspection:
    // type the path, then click. A failed ASSERT here leaves only the lambda, and the checks after
    // the call still run.
    auto answer = TestSupport::AnswerNextDialog({TestSupport::Inspect([path](QWidget* host) {
        auto* screen = host->findChild<TFrameOpenConfig*>();
        ASSERT_NE(screen, nullptr);
        screen->edtFile->setText(path);
        screen->btnOpen->click();
    })});
    form.btnOpenConfigurationClick();
    EXPECT_TRUE(answer->Found());
    EXPECT_EQ(form.ScreenState(), 4);
    EXPECT_EQ(CR::GetReadValue(QStringLiteral("HR_SP")), 410);
    // The list must hold this path and nothing else.
    EXPECT_EQ(CRecentFiles::ReadPaths(CRecentFiles::ListFileName()), QStringList{path});
    EXPECT_EQ(form.UsageCounters()[3], 1);
}

// The action runs twice because one run could not tell setting from toggling: a toggle would be
// back at its starting value after the second.
TEST_F(TFormMainFilesTest, HiddenTelemetrySwitchSetsThePreferenceEachTime)
{
    TFormMain& form = Form();
    for (int time = 0; time < 2; ++time) {
        auto answer = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))});
        form.ActDisableTelemetryExecute();
        EXPECT_TRUE(answer->Finished());
    }
    EXPECT_EQ(CConfigurationController::GetTelemetryDisabled(), 1);
}

TEST_F(TFormMainFilesTest, OpenFileScreenCancelLeavesTheHomeScreen)
{
    TFormMain& form = Form();
    auto answer = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("btnCancel"))});
    form.btnOpenConfigurationClick();
    EXPECT_TRUE(answer->Finished());
    EXPECT_EQ(form.ScreenState(), 0);
    // The global host form must be released after a cancel, not just hidden.
    EXPECT_EQ(FormAux, nullptr);
}
} // namespace
