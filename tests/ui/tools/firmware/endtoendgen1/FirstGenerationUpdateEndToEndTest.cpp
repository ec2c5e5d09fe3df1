// The firmware-update screen with the real first-generation library against a simulated Marlox Connect
// on a pseudo-terminal: the device answers the program's reads of its description while its
// application runs, and on the library's restart command becomes its serial bootloader on the same
// port. Opened as a user opens it: from the configuration screen after reading the device, and
// stand-alone with Ctrl+Shift+F12, where the screen identifies the device on the port it lists.

#include <memory>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include "BootPeer.h"
#include "DescriptionDevice.h"
#include "FirmwareFileGenerator.h"
#include "LoggerBootFamily.h"
#include "LoggerPeerPresets.h"
#include "comm/CCommunicationOperations.h"
#include "model/CRegisterValueCache.h"
#include "model/readers/CDescriptionsController.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "services/IniFile.h"
#include "services/MemoryPasswordStore.h"
#include "support/DialogAnswer.h"
#include "ui/tools/firmware/FirmwareWindowSupport.h"
#include "ui/dialogs/TFormAux.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/main/TFormMain.h"
#include "ui/tools/TFrameFirmwareUpdate.h"

namespace {
namespace FG = FirmwareFileGenerator;
namespace TS = TestSupport;

// The I/O module's 5 s wait for its application, a tenth of it here, leaves the peer time to hang up
// and come back (its hang-up is not scaled).
constexpr double kTimeScale = 0.1;
constexpr int kPeerDownTimeMs = 2000;
constexpr int kTimeoutMs = 120000;
// A release of the same series as the description's 112: the screen matches that description to it.
constexpr uint16_t kNewVersion = 113;
const QString kModel = QStringLiteral("Marlox Connect");
const QString kFileName = QStringLiteral("Marlox Connect_v113.cbin");

class FirstGenerationUpdateEndToEndTest : public ::testing::Test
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

    /// A Marlox Connect described with the shipped KC480's registers and interface, alone in a folder.
    static void WriteDescriptions()
    {
        const QString target = s_folder->filePath(QStringLiteral("descriptors"));
        QDir().mkpath(target);
        const auto derive = [&](const QString& from, const QString& to) {
            QFile in(QStringLiteral(ORVALIS_SHIPPED_DESCRIPTORS "/") + from);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            QByteArray text = in.readAll();
            ASSERT_TRUE(text.contains("<DeviceIdentifier>480</DeviceIdentifier>"));
            text.replace("<DeviceIdentifier>480</DeviceIdentifier>",
                         "<DeviceIdentifier>768</DeviceIdentifier>");
            text.replace("<ProductName>KC480</ProductName>",
                         "<ProductName>" + kModel.toUtf8() + "</ProductName>");
            QFile out(QDir(target).filePath(to));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(text);
        };
        derive(QStringLiteral("KC480.kdd"), QStringLiteral("MarloxConnect.kdd"));
        derive(QStringLiteral("KC480.kid"), QStringLiteral("MarloxConnect.kid"));
    }

    static QString PortLink(int number) { return s_folder->filePath(QStringLiteral("port%1").arg(number)); }
    static QString DescriptionPath()
    {
        return s_folder->filePath(QStringLiteral("descriptors/MarloxConnect.kdd"));
    }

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

        // The peer as `bootpeer --family marlox-connect --description …` starts it.
        LoggerPeerSettings settings;
        ASSERT_TRUE(LoggerPeerPresets::ForFamily(QStringLiteral("marlox-connect"), &settings));
        QString error;
        ASSERT_TRUE(LoggerPeerPresets::ServeDescription(DescriptionPath(), &settings, &error))
            << error.toStdString();
        oldVersion = settings.appVersion;
        peerSettings = settings;
        StartPeer();
        ASSERT_TRUE(peer);

        CDeviceDescriptionController::SetDescriptorsFolder(s_folder->filePath(QStringLiteral("descriptors")));
        TFrameConfigurationScreen::RegisterFactory();
        TFrameFirmwareUpdate::SetLibraryFolder(QStringLiteral(ORVALIS_BIN_DIR));

        firmwareFolder = m_user.path() + QStringLiteral("/firmware");
        QDir().mkpath(firmwareFolder);
        payload = FG::Payload(1000, 4);
        ASSERT_TRUE(FG::WriteFile(QDir(firmwareFolder).filePath(kFileName),
                                  FG::MakeCbin({payload, settings.bootloaderId, kNewVersion})));
        // An image of the USB models with the model's name: the library does not take it for this device.
        ASSERT_TRUE(
            FG::WriteFile(QDir(firmwareFolder).filePath(QStringLiteral("Marlox Connect_v120.hex")),
                          FG::MakeHex({FG::Payload(64, 1), 0x3800, 16, {'Z', 0, 0x3E2A, 0x0810, 400, 120}})));

        form = FirmwareWindowSupport::StartWindowOnLine(PortLink(1), kTimeoutMs);
        ASSERT_TRUE(form);
    }

    /// The simulated module on the first port, as `peerSettings` describe it (again: plugged in anew).
    void StartPeer()
    {
        peer.reset();
        family = std::make_unique<LoggerBootFamily>(peerSettings);
        BootPeerOptions options;
        options.link = PortLink(1);
        options.otherLink = PortLink(2);
        options.timeScale = kTimeScale;
        options.downTimeMs = kPeerDownTimeMs;
        options.restartDelayMs = 20;
        QString error;
        peer = BootPeer::Start(*family, options, &error);
        EXPECT_TRUE(peer) << error.toStdString();
    }

    void TearDown() override
    {
        form.reset();
        peer.reset();
        FirmwareWindowSupport::ResetProgramState();
    }

    /// Inside the modal host: the screen is checked, the file picked and Apply clicked.
    TS::DialogStep PickAndApply(bool standAlone)
    {
        return TS::Inspect([this, standAlone](QWidget* host) {
            auto* frame = host->findChild<TFrameFirmwareUpdate*>();
            ASSERT_NE(frame, nullptr);
            EXPECT_EQ(frame->cbPorta->isVisible(), standAlone);
            EXPECT_TRUE(frame->IsBound());
            EXPECT_EQ(frame->LabelModelo->text(), kModel);
            frame->ChooseFolder(firmwareFolder); // as the folder button does once a folder is chosen
            QStringList offered;
            for (int i = 0; i < frame->LbFirmwares->count(); ++i) {
                offered.append(frame->LbFirmwares->item(i)->text());
            }
            ASSERT_EQ(offered, QStringList{kFileName}) << offered.join(QLatin1Char(',')).toStdString();
            frame->LbFirmwares->setCurrentRow(0);
            ASSERT_TRUE(frame->ButtonAplicarFirmware->isEnabled());
            frame->ButtonAplicarFirmware->click();
        });
    }

    /// `restarts`: into the bootloader and back into the application, or only back when the device
    /// was in its bootloader already.
    void ExpectUpdated(int restarts = 2)
    {
        EXPECT_EQ(family->ReceivedPayload(), payload);
        EXPECT_EQ(family->AppVersion(), kNewVersion);
        EXPECT_FALSE(family->InBootloader());
        EXPECT_EQ(peer->Restarts(), restarts);
        // Read on the line as the firmware screen reads it when opened again: the restarted
        // application reports the version it now runs in its firmware-version register too.
        const QString versionRegister = DescribedDevice()->GetDeviceRegisters()
                                            .GetIdentificationRegisters()
                                            .GetFirmwareVersionRegister();
        ASSERT_FALSE(versionRegister.isEmpty());
        TRegisterList versionList = MakeSharedList<RegisterIdentification>();
        versionList->append(std::make_shared<RegisterIdentification>(versionRegister));
        ASSERT_EQ(CCommunicationController::ReadRegisterList(versionList, 0, 0xFFFF, false),
                  CCommunicationController::kResultOk);
        EXPECT_EQ(CRegistersLogicController::GetReadValue(versionRegister), kNewVersion);
    }

    static std::shared_ptr<Device> DescribedDevice()
    {
        // Held for the loop: the list is made anew on each call.
        const SharedList<Device> devices = CDescriptionsController::GetDeviceList();
        for (const auto& device : std::as_const(*devices)) {
            if (device->GetAbout().GetProductName() == kModel) {
                return device;
            }
        }
        return nullptr;
    }

    static QTemporaryDir* s_folder;
    QTemporaryDir m_user;
    QString firmwareFolder;
    QByteArray payload;
    uint16_t oldVersion = 0;
    LoggerPeerSettings peerSettings;
    std::unique_ptr<LoggerBootFamily> family;
    std::unique_ptr<BootPeer> peer;
    std::unique_ptr<TFormMain> form;
    FirmwareWindowSupport::RunDialogAnswers answers;
};

QTemporaryDir* FirstGenerationUpdateEndToEndTest::s_folder = nullptr;

TEST_F(FirstGenerationUpdateEndToEndTest, UpdatesTheDeviceReadOntoTheConfigurationScreen)
{
    const std::shared_ptr<Device> described = DescribedDevice();
    ASSERT_TRUE(described);
    ASSERT_FALSE(described->HasRack());
    ASSERT_EQ(CConfigurationController::SetCurrentDevice(*described), CConfigurationController::kConfigOk);
    // Read from the running application, as after a click on the device's tile.
    form->ShowConfigurationScreen(false, false, 1, QString());
    ASSERT_NE(form->ConfigurationScreen(), nullptr);
    EXPECT_GT(peer->Requests().size(), 1) << "the device was not read";
    EXPECT_EQ(family->AppVersion(), oldVersion);
    ASSERT_EQ(form->ConfigurationScreen()->GetFirmwareUpdateAllowed(), 1);

    auto host = TS::AnswerNextDialog({PickAndApply(false)}, kTimeoutMs);
    answers.Start();
    form->btnFirmwareUpdateClick(); // returns when the host closes
    EXPECT_TRUE(host->Finished());
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.succeeded; }, kTimeoutMs))
        << answers.failure.toStdString();
    EXPECT_EQ(answers.successText, CTranslationController::GetText(1389));
    ExpectUpdated();
    EXPECT_EQ(FormAux, nullptr);
}

TEST_F(FirstGenerationUpdateEndToEndTest, UpdatesAStandAloneDeviceFoundOnThePortItListed)
{
    auto host = TS::AnswerNextDialog({PickAndApply(true)}, kTimeoutMs);
    answers.Start();
    form->ActFirmwareUpdateExecute(); // returns when the host closes
    EXPECT_TRUE(host->Finished());
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.succeeded; }, kTimeoutMs))
        << answers.failure.toStdString();
    EXPECT_EQ(answers.successText, CTranslationController::GetText(1389));
    ExpectUpdated();

    // Opened again, the screen shows the version the device reports, not its description's.
    QString shown;
    auto again = TS::AnswerNextDialog({TS::Inspect([&shown](QWidget* host) {
                                           auto* frame = host->findChild<TFrameFirmwareUpdate*>();
                                           ASSERT_NE(frame, nullptr);
                                           shown = frame->LabelFirmware->text();
                                       }),
                                       TS::CloseWindow()},
                                      kTimeoutMs);
    form->ActFirmwareUpdateExecute();
    EXPECT_TRUE(again->Finished());
    EXPECT_EQ(shown, QString::number(kNewVersion));
}

// A device that an update left in its bootloader (the program ended in the middle of one, or the
// device stopped answering) answers the identification from its bootloader: no application runs and
// the version it reports is the bootloader's. The stand-alone screen says so, offers the model's
// firmware and updates it, whatever series the bootloader's version would name.
struct LeftInBootloaderCase
{
    const char* name;
    uint16_t bootloaderVersion;
};

class LeftInBootloaderTest : public FirstGenerationUpdateEndToEndTest,
                             public ::testing::WithParamInterface<LeftInBootloaderCase>
{
};

TEST_P(LeftInBootloaderTest, IsFoundSaidToRunNoFirmwareAndUpdatedAgain)
{
    peerSettings.startInBootloader = true;
    peerSettings.bootloaderVersion = GetParam().bootloaderVersion;
    StartPeer();
    ASSERT_TRUE(peer);
    ASSERT_TRUE(family->InBootloader());
    QString model;
    QString version;
    QString state;
    QString stateAfterFolder;
    QStringList offered;
    auto host = TS::AnswerNextDialog(
        {TS::Inspect([&](QWidget* window) {
            auto* frame = window->findChild<TFrameFirmwareUpdate*>();
            ASSERT_NE(frame, nullptr);
            model = frame->LabelModelo->text();
            version = frame->LabelFirmware->text();
            state = frame->LabelFirmwareUpdateResult->text();
            frame->ChooseFolder(firmwareFolder); // as the folder button does once a folder is chosen
            stateAfterFolder = frame->LabelFirmwareUpdateResult->text();
            for (int i = 0; i < frame->LbFirmwares->count(); ++i) {
                offered.append(frame->LbFirmwares->item(i)->text());
            }
            if (offered != QStringList{kFileName}) {
                TFormAux::CloseAuxForm();
                return;
            }
            frame->LbFirmwares->setCurrentRow(0);
            answers.Start(); // the state is shown in red: the watcher would take it for a failed run
            frame->ButtonAplicarFirmware->click();
        })},
        kTimeoutMs);
    form->ActFirmwareUpdateExecute(); // returns when the host closes
    EXPECT_TRUE(host->Finished());
    EXPECT_EQ(model.toStdString(), kModel.toStdString());
    EXPECT_EQ(version.toStdString(), "") << "no firmware runs: the bootloader's version is not the firmware's";
    const std::string inBootloader = CTranslationController::GetText(3683).toStdString();
    EXPECT_EQ(state.toStdString(), inBootloader);
    EXPECT_EQ(stateAfterFolder.toStdString(), inBootloader) << "the device's state stays told";
    ASSERT_EQ(offered.join(QLatin1Char(',')).toStdString(), kFileName.toStdString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.succeeded; }, kTimeoutMs))
        << answers.failure.toStdString();
    ExpectUpdated(1);
}

const LeftInBootloaderCase kLeftInBootloaderCases[] = {
    // 110 names the description's own series (112): before, taken for the firmware's version.
    {"BootloaderVersionOfTheDescriptionsSeries", 110},
    // 250 names none: before, no description was found and nothing offered.
    {"BootloaderVersionOfNoSeries", 250},
};

INSTANTIATE_TEST_SUITE_P(, LeftInBootloaderTest, ::testing::ValuesIn(kLeftInBootloaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A step that fails once the device is in its bootloader, before its memory is touched or after the
// whole image is written, leaves it there: the result line says so beside the step's failure, and the
// update can be run again from the same screen.
struct StaysInBootloaderCase
{
    const char* name;
    int subCommand; // the bootloader sub-command left unanswered
    int failureText;
};

class StaysInBootloaderTest : public FirstGenerationUpdateEndToEndTest,
                              public ::testing::WithParamInterface<StaysInBootloaderCase>
{
};

TEST_P(StaysInBootloaderTest, IsSaidBesideTheFailedStepAndTheUpdateRunsAgain)
{
    const StaysInBootloaderCase& row = GetParam();
    peer->SetFault({BootFault::NoAnswer, -1, row.subCommand, -1, -1});
    QString failed;
    QString stateOpenedAgain;
    bool inBootloaderAfterFailure = false;
    auto host = TS::AnswerNextDialog(
        {TS::Inspect([&](QWidget* window) {
            QPointer<TFrameFirmwareUpdate> frame = window->findChild<TFrameFirmwareUpdate*>();
            ASSERT_TRUE(frame);
            frame->ChooseFolder(firmwareFolder);
            frame->LbFirmwares->setCurrentRow(0);
            ASSERT_TRUE(frame->ButtonAplicarFirmware->isEnabled());
            // Only the confirmation is answered: the failed run leaves the screen open.
            const TestSupport::ScopedOwnDialogAnswers ownAnswers;
            QTimer confirm;
            confirm.setInterval(20);
            QObject::connect(&confirm, &QTimer::timeout, [] {
                QWidget* top = QApplication::activeModalWidget();
                if (top != nullptr && top->objectName() == QLatin1String("FirmwareConfirmation")) {
                    if (auto* yes = top->findChild<QPushButton*>(QStringLiteral("ButtonPositive"))) {
                        yes->click();
                    }
                }
            });
            confirm.start();
            frame->ButtonAplicarFirmware->click();
            ASSERT_TRUE(QTest::qWaitFor([&] { return frame && !frame->IsRunning(); }, kTimeoutMs));
            failed = frame->LabelFirmwareUpdateResult->text();
            inBootloaderAfterFailure = family->InBootloader();
            frame->btnCancelClick();
        })},
        kTimeoutMs);
    form->ActFirmwareUpdateExecute(); // returns when the host closes
    EXPECT_TRUE(host->Finished());
    EXPECT_EQ(failed.toStdString(), (CTranslationController::GetText(row.failureText) + QLatin1Char(' ') +
                                     CTranslationController::GetText(3684))
                                        .toStdString());
    ASSERT_TRUE(inBootloaderAfterFailure);

    // Opened again, the screen finds it in its bootloader and updates it.
    peer->SetFault({});
    auto again = TS::AnswerNextDialog({TS::Inspect([&](QWidget* window) {
                                          auto* frame = window->findChild<TFrameFirmwareUpdate*>();
                                          ASSERT_NE(frame, nullptr);
                                          stateOpenedAgain = frame->LabelFirmwareUpdateResult->text();
                                          frame->ChooseFolder(firmwareFolder);
                                          frame->LbFirmwares->setCurrentRow(0);
                                          ASSERT_TRUE(frame->ButtonAplicarFirmware->isEnabled());
                                          answers.Start();
                                          frame->ButtonAplicarFirmware->click();
                                      })},
                                      kTimeoutMs);
    form->ActFirmwareUpdateExecute();
    EXPECT_TRUE(again->Finished());
    EXPECT_EQ(stateOpenedAgain.toStdString(), CTranslationController::GetText(3683).toStdString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.succeeded; }, kTimeoutMs))
        << answers.failure.toStdString();
    EXPECT_EQ(family->ReceivedPayload(), payload);
    EXPECT_EQ(family->AppVersion(), kNewVersion);
    EXPECT_FALSE(family->InBootloader());
}

const StaysInBootloaderCase kStaysInBootloaderCases[] = {
    {"PreparingTheBootloader", LoggerBootFamily::kSubBootloaderId, 1401},
    {"EndingTheTransfer", LoggerBootFamily::kSubFinish, 1398},
};

INSTANTIATE_TEST_SUITE_P(, StaysInBootloaderTest, ::testing::ValuesIn(kStaysInBootloaderCases),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
