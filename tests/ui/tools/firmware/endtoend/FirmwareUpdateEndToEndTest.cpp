// The firmware-update screen with the real second-generation library against a simulated controller
// (bootloader peer on a pseudo-terminal), opened as a user opens it: from the configuration screen of the
// main window, and stand-alone with Ctrl+Shift+F12, where the screen identifies the device on the port
// it lists; a run broken off by an unplug, then the device found again by the refresh; and a version
// from the online list of a loopback update server. The model is described with a rack, so the second
// generation and .cbin files are taken.

#include <memory>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include "BootPeer.h"
#include "ControllerBootFamily.h"
#include "DescriptionDevice.h"
#include "FirmwareFileGenerator.h"
#include "model/CRegisterValueCache.h"
#include "model/readers/CDescriptionsController.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "services/IniFile.h"
#include "services/MemoryPasswordStore.h"
#include "support/DialogAnswer.h"
#include "support/UpdateServer.h"
#include "support/ZipArchive.h"
#include "ui/dialogs/TFormAux.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/main/TFormMain.h"
#include "ui/tools/TFrameFirmwareUpdate.h"
#include "ui/tools/firmware/FirmwareWindowSupport.h"

namespace {
namespace FG = FirmwareFileGenerator;
namespace TS = TestSupport;

constexpr double kTimeScale = 0.01;
constexpr int kTimeoutMs = 120000;
constexpr uint16_t kBootloaderId = 0x0200;
constexpr uint16_t kNewVersion = 305;
const QString kFileName = QStringLiteral("Q40M12_v305.cbin");

class FirmwareUpdateEndToEndTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The library reads its environment once per process.
        static QTemporaryDir folder;
        s_folder = &folder;
        qputenv(BREMIT_ENV_SERIAL_PORTS, (PortLink(1) + QLatin1Char(':') + PortLink(2)).toLocal8Bit());
        qputenv(BREMIT_ENV_TIME_SCALE, QByteArray::number(kTimeScale));
        WriteDescriptions();
    }

    /// The shipped Q40M12 description with a rack of eight slots, alone in a folder.
    static void WriteDescriptions()
    {
        const QString target = s_folder->filePath(QStringLiteral("descriptors"));
        QDir().mkpath(target);
        QFile kdd(QStringLiteral(ORVALIS_SHIPPED_DESCRIPTORS "/Q40M12.kdd"));
        ASSERT_TRUE(kdd.open(QIODevice::ReadOnly));
        QByteArray text = kdd.readAll();
        const int about = text.indexOf("</About>");
        ASSERT_GT(about, 0);
        text.insert(about + 8, "\n  <RackDimensions><Rows>4</Rows><Columns>2</Columns></RackDimensions>");
        QFile out(target + QStringLiteral("/Q40M12.kdd"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
        out.close();
        QFile::remove(target + QStringLiteral("/Q40M12.kid")); // written by an earlier repeat
        ASSERT_TRUE(QFile::copy(QStringLiteral(ORVALIS_SHIPPED_DESCRIPTORS "/Q40M12.kid"),
                                target + QStringLiteral("/Q40M12.kid")));
    }

    static QString PortLink(int number) { return s_folder->filePath(QStringLiteral("port%1").arg(number)); }

    void SetUp() override
    {
        CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
        CConfigurationController::ResetState();
        CConfigurationController::SetPasswordStore(std::make_shared<MemoryPasswordStore>());
        CConfigurationController::SetDataRoot(m_user.path() + QStringLiteral("/appdata"));
        CConfigurationController::SetDocumentsRoot(m_user.path() + QStringLiteral("/documents"));
        CRegistersLogicController::ClearValues();
        QDir().mkpath(CConfigurationController::GetUserDataFolder());
        IniFile ini(CConfigurationController::GetPreferencesFileName());
        ini.WriteInteger(QStringLiteral("PREFERENCES"), QStringLiteral("MESSAGECLOUD"), 1);
        ASSERT_TRUE(ini.UpdateFile());
        DescriptionDevice::InstallProgramReaders();
        CDeviceDescriptionController::SetDescriptorsFolder(s_folder->filePath(QStringLiteral("descriptors")));
        TFrameConfigurationScreen::RegisterFactory();
        TFrameFirmwareUpdate::SetLibraryFolder(QStringLiteral(ORVALIS_BIN_DIR));

        firmwareFolder = m_user.path() + QStringLiteral("/firmware");
        QDir().mkpath(firmwareFolder);
        payload = FG::Payload(300, 9);
        ASSERT_TRUE(
            FG::WriteFile(QDir(firmwareFolder).filePath(kFileName),
                          FG::MakeControllerCbin({payload, kBootloaderId, kNewVersion, FG::CbinForm::Good})));

        StartPeer();
        ASSERT_TRUE(peer);

        form = FirmwareWindowSupport::StartWindowOnLine(PortLink(1), kTimeoutMs);
        ASSERT_TRUE(form);
    }

    void TearDown() override
    {
        form.reset();
        peer.reset();
        FirmwareWindowSupport::ResetProgramState();
    }

    /// The simulated controller, running its application, on the first port (again: plugged in).
    void StartPeer()
    {
        ControllerPeerSettings settings;
        settings.newVersion = kNewVersion;
        family = std::make_unique<ControllerBootFamily>(settings);
        BootPeerOptions options;
        options.link = PortLink(1);
        options.otherLink = PortLink(2);
        options.timeScale = kTimeScale;
        options.restartDelayMs = 20;
        QString error;
        peer = BootPeer::Start(*family, options, &error);
        EXPECT_TRUE(peer) << error.toStdString();
    }

    /// Picks the offered file and runs the update; waits for its end. The confirmation is answered and the
    /// success box closed (counted in `successes`) whenever they are the active modal window.
    void RunWithFile(TFrameFirmwareUpdate* frame, const QString& fileName)
    {
        const auto items = frame->LbFirmwares->findItems(fileName, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << "offered: " << frame->LbFirmwares->count();
        frame->LbFirmwares->setCurrentItem(items.first());
        ASSERT_TRUE(frame->ButtonAplicarFirmware->isEnabled());
        // The watcher answers the run's dialogs, whichever comes.
        const TestSupport::ScopedOwnDialogAnswers ownAnswers;
        QTimer watcher;
        watcher.setInterval(20);
        QObject::connect(&watcher, &QTimer::timeout, [this] {
            QWidget* top = QApplication::activeModalWidget();
            if (top == nullptr || !top->isVisible()) {
                return;
            }
            if (top->objectName() == QLatin1String("FirmwareConfirmation")) {
                if (auto* yes = top->findChild<QPushButton*>(QStringLiteral("ButtonPositive"))) {
                    yes->click();
                }
            } else if (top->objectName() == QLatin1String("FirmwareUpdated")) {
                ++successes;
                static_cast<QDialog*>(top)->accept();
            }
        });
        watcher.start();
        QPointer<TFrameFirmwareUpdate> guard(frame);
        const int before = successes;
        frame->ButtonAplicarFirmware->click();
        // A success closes the host (and the screen with it) before its box is shown.
        ASSERT_TRUE(QTest::qWaitFor([&] { return successes > before || (guard && !guard->IsRunning()); },
                                    kTimeoutMs));
    }

    /// Inside the modal host: the screen is checked, the file picked and Apply clicked.
    TS::DialogStep PickAndApply(bool standAlone)
    {
        return TS::Inspect([this, standAlone](QWidget* host) {
            auto* frame = host->findChild<TFrameFirmwareUpdate*>();
            ASSERT_NE(frame, nullptr);
            EXPECT_EQ(frame->cbPorta->isVisible(), standAlone);
            EXPECT_TRUE(frame->IsBound());
            if (standAlone) {
                EXPECT_EQ(frame->LabelModelo->text(), QStringLiteral("Q40M12"))
                    << "the device was identified";
            }
            frame->ChooseFolder(firmwareFolder); // as the folder button does once a folder is chosen
            // For the open device the rack's own entry lists its files apart from its modules'.
            QListWidget* files = standAlone ? frame->LbFirmwares : frame->LbFirmwareModules;
            const auto items = files->findItems(kFileName, Qt::MatchExactly);
            if (items.size() != 1) {
                ADD_FAILURE() << "offered: " << files->count();
                TFormAux::CloseAuxForm();
                return;
            }
            files->setCurrentItem(items.first());
            ASSERT_TRUE(frame->ButtonAplicarFirmware->isEnabled());
            frame->ButtonAplicarFirmware->click();
        });
    }

    void ExpectUpdated()
    {
        EXPECT_EQ(family->ReceivedImage(), payload);
        EXPECT_EQ(family->AppVersion(), kNewVersion);
        EXPECT_FALSE(family->InBootloader());
    }

    static QTemporaryDir* s_folder;
    QTemporaryDir m_user;
    QString firmwareFolder;
    QByteArray payload;
    std::unique_ptr<ControllerBootFamily> family;
    std::unique_ptr<BootPeer> peer;
    std::unique_ptr<TFormMain> form;
    FirmwareWindowSupport::RunDialogAnswers answers;
    int successes = 0;
};

QTemporaryDir* FirmwareUpdateEndToEndTest::s_folder = nullptr;

TEST_F(FirmwareUpdateEndToEndTest, UpdatesTheOpenDeviceFromTheConfigurationScreen)
{
    std::shared_ptr<Device> described;
    // Held for the loop: the list is made anew on each call.
    const SharedList<Device> devices = CDescriptionsController::GetDeviceList();
    for (const auto& device : std::as_const(*devices)) {
        if (device->GetAbout().GetProductName() == QLatin1String("Q40M12")) {
            described = device;
        }
    }
    ASSERT_TRUE(described);
    ASSERT_TRUE(described->HasRack());
    ASSERT_EQ(CConfigurationController::SetCurrentDevice(*described), CConfigurationController::kConfigOk);
    for (const auto& reg : std::as_const(*described->GetDeviceRegisters().GetRegisters())) {
        bool ok = false;
        const qint64 value = reg->GetInformation()->GetDefaultValue().toLongLong(&ok);
        if (ok) {
            CRegistersLogicController::SetValue(reg->GetInformation()->GetUniqueIdentifier(), value);
        }
    }
    // Opened as after reading the device: the tool bar may offer its firmware update.
    form->ShowConfigurationScreen(false, true, 1, QString());
    ASSERT_NE(form->ConfigurationScreen(), nullptr);
    ASSERT_EQ(form->ConfigurationScreen()->GetFirmwareUpdateAllowed(), 1);
    auto host = TS::AnswerNextDialog({PickAndApply(false)}, kTimeoutMs);
    answers.Start();
    form->btnFirmwareUpdateClick(); // returns when the host closes
    EXPECT_TRUE(host->Finished());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.successTitle.isEmpty(); }, kTimeoutMs))
        << answers.failure.toStdString();
    EXPECT_EQ(answers.successTitle, CTranslationController::GetText(1388));
    ExpectUpdated();
    EXPECT_EQ(FormAux, nullptr);
}

TEST_F(FirmwareUpdateEndToEndTest, UpdatesAStandAloneDeviceFoundOnThePortItListed)
{
    auto host = TS::AnswerNextDialog({PickAndApply(true)}, kTimeoutMs);
    answers.Start();
    form->ActFirmwareUpdateExecute(); // returns when the host closes
    EXPECT_TRUE(host->Finished());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.successTitle.isEmpty(); }, kTimeoutMs))
        << answers.failure.toStdString();
    ExpectUpdated();
}
TEST_F(FirmwareUpdateEndToEndTest, ADeviceUnpluggedWhileWritingIsFoundByTheRefreshAndUpdated)
{
    // The device stops answering in the middle of the image, and is unplugged.
    peer->SetFault({BootFault::NoAnswer, -1,
                    ControllerBootFamily::kCommandBase + ControllerBootFamily::kCommandCheck, -1, -1});
    auto host = TS::AnswerNextDialog(
        {TS::Inspect([&](QWidget* window) {
            QPointer<TFrameFirmwareUpdate> frame = window->findChild<TFrameFirmwareUpdate*>();
            ASSERT_TRUE(frame);
            frame->ChooseFolder(firmwareFolder);
            RunWithFile(frame, kFileName);
            ASSERT_TRUE(frame);
            ASSERT_EQ(frame->LabelFirmwareUpdateResult->text(), CTranslationController::GetText(1399) +
                                                                    QLatin1Char(' ') +
                                                                    CTranslationController::GetText(3654));
            peer.reset();

            // Plugged in again: the refresh finds it on its port, and the update goes through.
            StartPeer();
            frame->btnRefreshClick();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !frame->IsRunning(); }, kTimeoutMs));
            ASSERT_EQ(frame->cbPorta->count(), 1);
            EXPECT_EQ(frame->LabelModelo->text(), QStringLiteral("Q40M12")) << "the device was identified";
            frame->ChooseFolder(firmwareFolder);
            EXPECT_TRUE(frame->LabelFirmwareUpdateResult->text().isEmpty()) << "the failure before is gone";
            RunWithFile(frame, kFileName);
            EXPECT_EQ(successes, 1);
        })},
        kTimeoutMs);
    form->ActFirmwareUpdateExecute(); // returns when the host closes
    EXPECT_TRUE(host->Finished());
    ExpectUpdated();
}

TEST_F(FirmwareUpdateEndToEndTest, ADeviceLeftInItsBootloaderIsSaidToRunNoFirmwareWhenTheScreenOpensAgain)
{
    // A run broken off in the middle of the image leaves the device in its bootloader; the screen is
    // closed, as when the program ended, and opened again.
    peer->SetFault({BootFault::NoAnswer, -1,
                    ControllerBootFamily::kCommandBase + ControllerBootFamily::kCommandCheck, -1, -1});
    auto broken = TS::AnswerNextDialog({TS::Inspect([&](QWidget* window) {
                                           QPointer<TFrameFirmwareUpdate> frame =
                                               window->findChild<TFrameFirmwareUpdate*>();
                                           ASSERT_TRUE(frame);
                                           frame->ChooseFolder(firmwareFolder);
                                           RunWithFile(frame, kFileName);
                                           ASSERT_TRUE(frame);
                                           frame->btnCancelClick();
                                       })},
                                       kTimeoutMs);
    form->ActFirmwareUpdateExecute();
    EXPECT_TRUE(broken->Finished());
    ASSERT_EQ(successes, 0);
    ASSERT_TRUE(family->InBootloader());
    peer->SetFault({});

    QString version;
    QString state;
    auto again = TS::AnswerNextDialog({TS::Inspect([&](QWidget* window) {
                                          QPointer<TFrameFirmwareUpdate> frame =
                                              window->findChild<TFrameFirmwareUpdate*>();
                                          ASSERT_TRUE(frame);
                                          EXPECT_EQ(frame->LabelModelo->text().toStdString(), "Q40M12");
                                          version = frame->LabelFirmware->text();
                                          frame->ChooseFolder(firmwareFolder);
                                          state = frame->LabelFirmwareUpdateResult->text();
                                          RunWithFile(frame, kFileName);
                                      })},
                                      kTimeoutMs);
    form->ActFirmwareUpdateExecute(); // returns when the host closes
    EXPECT_TRUE(again->Finished());
    EXPECT_EQ(version.toStdString(), "") << "the bootloader's version is not the firmware's";
    EXPECT_EQ(state.toStdString(), CTranslationController::GetText(3683).toStdString());
    EXPECT_EQ(successes, 1);
    ExpectUpdated();
}

TEST_F(FirmwareUpdateEndToEndTest, ADeviceThatStopsAnsweringWhileErasingIsSaidToBeLeftWithoutItsFirmware)
{
    peer->SetFault({BootFault::NoAnswer, -1,
                    ControllerBootFamily::kCommandBase + ControllerBootFamily::kCommandErase, -1, -1});
    QString shown;
    auto host = TS::AnswerNextDialog({TS::Inspect([&](QWidget* window) {
                                         QPointer<TFrameFirmwareUpdate> frame =
                                             window->findChild<TFrameFirmwareUpdate*>();
                                         ASSERT_TRUE(frame);
                                         frame->ChooseFolder(firmwareFolder);
                                         RunWithFile(frame, kFileName);
                                         ASSERT_TRUE(frame);
                                         shown = frame->LabelFirmwareUpdateResult->text();
                                         frame->btnCancelClick();
                                     })},
                                     kTimeoutMs);
    form->ActFirmwareUpdateExecute(); // returns when the host closes
    EXPECT_TRUE(host->Finished());
    EXPECT_EQ(shown, CTranslationController::GetText(1400) + QLatin1Char(' ') +
                         CTranslationController::GetText(3654));
    EXPECT_EQ(successes, 0);
}

TEST_F(FirmwareUpdateEndToEndTest, AnOnlineVersionIsFlashedUnderTheNameItHasInItsArchive)
{
    UpdateServer server;
    const QByteArray image =
        FG::MakeControllerCbin({payload, kBootloaderId, kNewVersion, FG::CbinForm::Good});
    server.Put(QStringLiteral("fw/Q40M12_v305.zip"), TS::ZipArchive(kFileName, image));
    const QByteArray address = server.BaseUrl().toUtf8() + "fw/Q40M12_v305.zip";
    server.Put(QStringLiteral("96/InfoSistema.json"),
               "{\"Versoes\":[{\"Id\":1,\"Versao\":\"3.05\",\"Data\":\"2026-12-01\",\"Arquivo\":"
               "\"Q40M12_v305.zip\",\"Url\":\"" +
                   address + "\"}]}");
    auto host = TS::AnswerNextDialog(
        {TS::Inspect([&](QWidget* window) {
            QPointer<TFrameFirmwareUpdate> frame = window->findChild<TFrameFirmwareUpdate*>();
            ASSERT_TRUE(frame);
            ASSERT_EQ(frame->LabelModelo->text(), QStringLiteral("Q40M12"));
            frame->SetUpdateServer(server.BaseUrl());
            frame->ButtonOnlineFirmwaresClick();
            // The list names the file as the archive with ".hex"; the archive holds the ".cbin" image.
            RunWithFile(frame, QStringLiteral("Q40M12_v305.hex"));
            EXPECT_EQ(successes, 1) << (frame ? frame->LabelFirmwareUpdateResult->text().toStdString() : "");
        })},
        kTimeoutMs);
    form->ActFirmwareUpdateExecute(); // returns when the host closes
    EXPECT_TRUE(host->Finished());
    ExpectUpdated();
}
} // namespace
