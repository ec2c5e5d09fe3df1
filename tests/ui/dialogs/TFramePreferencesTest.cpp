/*
 * Drives the preferences frame as a user would and checks what reaches the settings held in
 * memory, the preferences file and the password store. The fixture seeds a known file and
 * password, and its helper shows the frame in a modal host, plays scripted presses and typing, and
 * returns once the host has closed. Tests set extra state before the frame is constructed, because
 * the constructor already settles the work folder. Two tests build the frame without a host, since
 * they need only a signal or the folder error.
 */
#include "ui/dialogs/TFramePreferences.h"

#include <QtCore/QFile>
#include <QtCore/QLocale>
#include <QtCore/QScopeGuard>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

#include "DialogsFixture.h"
#include "services/QtTranslations.h"
#include "ui/dialogs/TFormAux.h"

namespace CC = CConfigurationController;

namespace {
class TFramePreferencesTest : public DialogsFixture
{
protected:
    void SetUp() override
    {
        DialogsFixture::SetUp();
        // QFile creates no directories, so the folder has to exist before the file can be opened
        // for writing.
        ASSERT_TRUE(QDir().mkpath(CC::GetUserDataFolder()));
        QFile ini(CC::GetPreferencesFileName());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // The tests measure against these values: a press on the save-files box turns AUTOSAVE
        // from 0 to 1, and one on the update box turns UPDATE from 1 to 0. UNKNOWN_KEY shows
        // whether a rewrite keeps entries it does not know.
        ini.write(
            "[PREFERENCES]\nAUTOWRITE=2\nAUTOSAVE=0\nLANGUAGE=1\nUPDATE=1\nFIRMWARE_UPDATE_FAST_MODE=0\n"
            "FIRMWARE_UPDATE_VALIDATION=0\nUNKNOWN_KEY=kept\n");
        // Closing flushes the buffered text; the load on the next line could otherwise read an
        // incomplete file.
        ini.close();
        ASSERT_EQ(CC::LoadPreferences(), CC::kConfigOk);
        CC::SetPassword(QStringLiteral("1357"));
    }

    /// Opens the frame in the host as the options action does; `steps` answer the host.
    std::shared_ptr<const TestSupport::DialogAnswer> Open(std::vector<TestSupport::DialogStep> steps,
                                                          QList<QString>* events = nullptr)
    {
        TFormAux host(nullptr);
        // The global points at a local object, so it must be null again before this function
        // returns; the check after exec() guards that.
        FormAux = &host;
        auto* frame = new TFramePreferences(nullptr);
        // EXPECT rather than ASSERT: a fatal assertion needs a void function, and this one returns
        // the answer.
        EXPECT_TRUE(frame->FolderError().isEmpty()) << frame->FolderError().toStdString();
        if (events != nullptr) {
            // Both handlers append to one list, so the order of the two signals can be checked as
            // well as their content.
            QObject::connect(
                frame, &TFramePreferences::WebUpdateLanguageChanged,
                [events](const QString& language) { events->append(QStringLiteral("web ") + language); });
            QObject::connect(frame, &TFramePreferences::TranslateCaptionsRequested, [events] {
                // Records whether the host was still registered at the moment of the signal, not
                // after the dialog.
                events->append(QStringLiteral("captions, host open: ") +
                               QString::number(FormAux != nullptr ? 1 : 0));
            });
        }
        host.HostFrame(frame);
        // Armed before exec(), which blocks until the host closes.
        auto answer = TestSupport::AnswerNextDialog(std::move(steps));
        host.exec();
        EXPECT_EQ(FormAux, nullptr);
        return answer;
    }

    // Gives an empty array when the file cannot be opened, so a missing file and an empty one look
    // alike.
    static QByteArray IniText()
    {
        QFile file(CC::GetPreferencesFileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(TFramePreferencesTest, ApplyWritesEveryPreferenceToDefaultIniAndKeepsThePasswordOut)
{
    // Applying French changes the default locale of the whole process; without this, later tests
    // would run in French.
    const auto englishAgain = qScopeGuard([] { QtTranslations::Install(1); });
    bool folderHidden = false;
    bool folderShown = false;
    bool validationEnabled = false;
    QList<QString> events;
    const auto answer = Open(
        {
            TestSupport::Inspect([&](QWidget* host) {
                folderHidden = !host->findChild<QWidget*>(QStringLiteral("DirectoryEdit"))->isVisible();
            }),
            TestSupport::Press(QStringLiteral("cbSaveFiles")),
            TestSupport::Inspect([&](QWidget* host) {
                folderShown = host->findChild<QWidget*>(QStringLiteral("DirectoryEdit"))->isVisible();
                // Index 3 is French, hence "web FR" and fr_FR below.
                host->findChild<QComboBox*>(QStringLiteral("cbLanguage"))->setCurrentIndex(3);
            }),
            TestSupport::Press(QStringLiteral("cbEnableFirmwareUpdateFastMode")),
            TestSupport::Press(QStringLiteral("cbEnableFirmwareUpdateValidation")),
            TestSupport::Inspect([&](QWidget* host) {
                // Read after fast mode was switched on; the next test finds this box disabled once
                // fast mode is off.
                validationEnabled =
                    host->findChild<QCheckBox*>(QStringLiteral("cbEnableFirmwareUpdateValidation"))
                        ->isEnabled();
            }),
            TestSupport::Type(QStringLiteral("24680"), QStringLiteral("edtPassword")),
            TestSupport::Press(QStringLiteral("btnApply")),
        },
        &events);
    EXPECT_TRUE(answer->Finished());
    EXPECT_TRUE(folderHidden);
    EXPECT_TRUE(folderShown);
    EXPECT_TRUE(validationEnabled);
    EXPECT_EQ(events, (QList<QString>{QStringLiteral("web FR"), QStringLiteral("captions, host open: 1")}));
    // Qt's own dialogs follow the chosen language from now on.
    EXPECT_EQ(QLocale().name(), QStringLiteral("fr_FR"));

    const QByteArray ini = IniText();
    EXPECT_FALSE(ini.contains("24680"));
    EXPECT_TRUE(ini.contains("UNKNOWN_KEY=kept"));
    const QString folder = CC::GetDefaultWorkFolder();
    // Reset, store, load, in this order: the getters below then show what was persisted, not what
    // the dialog left in memory.
    CC::ResetState();
    CC::SetPasswordStore(m_store);
    ASSERT_EQ(CC::LoadPreferences(), CC::kConfigOk);
    EXPECT_EQ(CC::GetAutoWrite(), 2); // the hidden group stores back what it loaded
    EXPECT_EQ(CC::GetAutoSave(), 1);
    EXPECT_EQ(CC::GetLanguage(), 3);
    EXPECT_EQ(CC::GetUpdate(), 1);
    EXPECT_EQ(CC::GetFirmwareUpdateFastMode(), 1);
    EXPECT_EQ(CC::GetFirmwareUpdateValidation(), 1);
    EXPECT_EQ(CC::GetDirectory(), folder); // a missing folder became the documents subfolder
    EXPECT_EQ(CC::GetPassword(), QStringLiteral("24680"));
}

TEST_F(TFramePreferencesTest, UncheckingFastModeStoresValidationOffAndAnEmptyPasswordStoresTheDefault)
{
    // Set to 1 over the loaded 0, so that the single press below unchecks the box.
    CC::SetFirmwareUpdateFastMode(1);
    CC::SetFirmwareUpdateValidation(1);
    // Starts as the opposite of the expected result, so the check fails if the inspection never
    // runs.
    bool validationEnabled = true;
    Open({
        TestSupport::Press(QStringLiteral("cbEnableFirmwareUpdateFastMode")),
        TestSupport::Inspect([&](QWidget* host) {
            validationEnabled =
                host->findChild<QCheckBox*>(QStringLiteral("cbEnableFirmwareUpdateValidation"))->isEnabled();
        }),
        TestSupport::Type(QString(), QStringLiteral("edtPassword")),
        TestSupport::Press(QStringLiteral("btnApply")),
    });
    EXPECT_FALSE(validationEnabled);
    EXPECT_EQ(CC::GetFirmwareUpdateFastMode(), 0);
    // The validation box was not pressed: its 1 became 0 through fast mode alone.
    EXPECT_EQ(CC::GetFirmwareUpdateValidation(), 0);
    EXPECT_EQ(CC::GetPassword(), CC::GetDefaultDevicePassword());
}

TEST_F(TFramePreferencesTest, CancelStoresNothingButTheUpdateBoxAndTheFolderRepairTakeEffectAtOnce)
{
    CC::SetDirectory(ScratchPath(QStringLiteral("deleted")));
    const QByteArray before = IniText();
    Open({
        TestSupport::Press(QStringLiteral("cbUpdate")),
        TestSupport::Type(QStringLiteral("1111"), QStringLiteral("edtPassword")),
        TestSupport::Press(QStringLiteral("btnCancel")),
    });
    EXPECT_EQ(IniText(), before);
    // Changed in memory from 1 to 0 although the file compared above is unchanged.
    EXPECT_EQ(CC::GetUpdate(), 0);
    EXPECT_EQ(CC::GetPassword(), QStringLiteral("1357"));
    EXPECT_EQ(CC::GetDirectory(), CC::GetDefaultWorkFolder()); // replaced when the screen opened
}

TEST_F(TFramePreferencesTest, TheUpdateButtonAsksForACheckThatAlwaysAnswers)
{
    TFramePreferences frame(nullptr);
    QSignalSpy asked(&frame, &TFramePreferences::CheckForNewVersionRequested);
    frame.findChild<QAbstractButton*>(QStringLiteral("btnUpdate"))->click();
    ASSERT_EQ(asked.size(), 1);
    // The first index picks the emission, the second its argument.
    EXPECT_TRUE(asked.at(0).at(0).toBool());
}

TEST_F(TFramePreferencesTest, AFolderThatCannotBeCreatedIsReported)
{
    CC::SetDirectory(ScratchPath(QStringLiteral("deleted")));
    // The parents of this root are absent too, and the frame is expected to report that rather
    // than build the whole chain.
    CC::SetDocumentsRoot(ScratchPath(QStringLiteral("documents/absent/deeper")));
    // Not opened through the helper, which expects an empty folder error.
    TFramePreferences frame(nullptr);
    EXPECT_EQ(frame.FolderError(),
              QStringLiteral("The folder %1 could not be created.").arg(CC::GetDefaultWorkFolder()));
}

TEST_F(TFramePreferencesTest, WebUpdateLanguagesByIndex)
{
    EXPECT_EQ(TFramePreferences::WebUpdateLanguage(0), QStringLiteral("BR"));
    EXPECT_EQ(TFramePreferences::WebUpdateLanguage(1), QStringLiteral("ENG"));
    EXPECT_EQ(TFramePreferences::WebUpdateLanguage(2), QStringLiteral("ES"));
    EXPECT_EQ(TFramePreferences::WebUpdateLanguage(3), QStringLiteral("FR"));
    // One past the last language gives an empty text, not a fallback language.
    EXPECT_EQ(TFramePreferences::WebUpdateLanguage(4), QString());
}
} // namespace
