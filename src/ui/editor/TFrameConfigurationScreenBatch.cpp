// The configuration screen's batch send: the set-up frame in the pop-up host, and the dialogs and
// device operations that the batch's decisions ask for.

#include <functional>
#include <memory>

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QProgressBar>

#include "comm/CCommunicationController.h"
#include "comm/CCommunicationOperations.h"
#include "model/CRegisterValueCache.h"
#include "model/readers/CDescriptionsController.h"
#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "session/CBatchSend.h"
#include "session/CSessionPassword.h"
#include "ui/dialogs/TDialog.h"
#include "ui/dialogs/TFormAux.h"
#include "ui/dialogs/TPasswordBatch.h"
#include "ui/editor/TFrameBatchConfiguration.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/editor/TFrameFavoriteConfiguration.h"
#include "ui/main/TFormMain.h"
#include "ui/pages/CEditApplication.h"
#include "ui/pages/CSendList.h"
#include "ui/pages/TFrameListConfiguration.h"

namespace {
// The two numbers are used differently: the first goes to CountUsage when the user confirms the
// batch, the second is an index into usageCounters, raised by CountWritten.
constexpr int kUsageSendBatch = 18;
constexpr int kUsageDevicesWritten = 99;
// Numbers of translated texts, passed to GetText or to a dialog's SetTextIds.
constexpr int kTextLabelAddress = 9;
constexpr int kTextBatchCaption = 28;
constexpr int kTextAskAddress = 214;
constexpr int kTextNextDevice = 246;
constexpr int kTextWritingAddress = 247;
constexpr int kTextStarting = 258;
constexpr int kTextClosing = 276;
constexpr int kAllAddressesLast = 65535;
// The variant of an offline configuration whose devices sit on one RS485 line: each needs its address.
const QString kBusVariantMark = QStringLiteral("485");

// The communication calls take lists, so a single register is wrapped in a list of one.
TRegisterList OneRegister(const QString& id)
{
    TRegisterList list = MakeSharedList<RegisterIdentification>();
    list->append(std::make_shared<RegisterIdentification>(id));
    return list;
}
} // namespace

// Carries out what CBatchSend decides: it talks to the device, asks the user and drives the
// screen, while the sequence stays with the batch. State is kept between calls: TakeValues stores
// the configuration to send, and BeginWrite puts it to use and installs the password that
// CloseSessions takes away again. TakeValues therefore has to come before BeginWrite, and
// CloseSessions belongs after a BeginWrite that returned true.
class TFrameConfigurationScreen::BatchSide : public CBatchSend::TSide
{
public:
    // Screen and page are held by reference and must outlive this object. In SendToDevices the
    // page is created first, so it is destroyed last.
    BatchSide(TFrameConfigurationScreen& screen, TFrameListConfiguration& page)
        : m_screen(screen)
        , m_page(page)
        , m_device(CConfigurationController::GetCurrentDevice())
    {
    }

    std::optional<TInfoIndentification> Identify() override
    {
        TInfoIndentification info;
        // The lambda fills a local variable by reference, which works because Communicate returns
        // the result of the call, so info is complete when the code is compared. A result other
        // than kResultOk gives no identification.
        if (Communicate([&] { return CCommunicationController::IdentifyDevice(&info); }) !=
            CCommunicationController::kResultOk) {
            return std::nullopt;
        }
        return info;
    }

    std::optional<int> ReadDeviceIdentifierRegister() override
    {
        const QString id =
            m_device.GetDeviceRegisters().GetIdentificationRegisters().GetDeviceIdentifierRegister();
        // An empty identifier ends the test before any communication: a device without this
        // register gives the same empty answer as a failed read.
        if (id.isEmpty() || Communicate([&] {
                                return CCommunicationController::ReadRegisterList(OneRegister(id), 0,
                                                                                  kAllAddressesLast, false);
                            }) != CCommunicationController::kResultOk) {
            return std::nullopt;
        }
        // Keeps the low 16 bits of the wider cached value: 0x12345 becomes 0x2345, and -1 becomes
        // 65535.
        return static_cast<int>(CRegistersLogicController::GetReadValue(id) & 0xFFFF);
    }

    std::optional<int16_t> ReadPasswordRegister() override
    {
        int16_t value = 0;
        if (Communicate([&] { return CCommunicationController::ReadPasswordRegister(&value); }) != 1) {
            return std::nullopt;
        }
        return value;
    }

    void Pause(int ms) override
    {
        (void)Communicate([ms] {
            // The sleep is passed to the communication worker like a device call, and its result
            // of 0 carries no meaning.
            QThread::msleep(static_cast<unsigned long>(ms));
            return 0;
        });
    }

    void Start() override
    {
        // The busy state is dropped and pending events are run before it is set again with the new
        // text; BeginWrite changes its text in the same way.
        m_screen.SetBusy(false, QString());
        QCoreApplication::processEvents();
        m_screen.SetBusy(true, CTranslationController::GetText(kTextStarting));
    }

    // Captures what the batch will send, before any device is written. The bus address is taken
    // out of the list before the values are saved, so registers and values match one to one; the
    // address itself is remembered separately.
    void TakeValues() override
    {
        // The bus address is written alone, after the rest (CBatchSend::Writing).
        const QString address = AddressRegister();
        m_registers = CSendList::CollectRegistersToSend(m_device, true);
        (void)CSendList::TakeBusAddress(m_device, m_registers);
        m_values = m_screen.SaveRegisterValues(m_registers);
        // A device without an address register and a register without a value both end as NoValue,
        // and so as an empty m_configuredAddress. An address of 0 is still a value and is kept.
        const int64_t configured = address.isEmpty() ? CRegistersLogicController::NoValue
                                                     : CRegistersLogicController::GetValue(address);
        m_configuredAddress = configured == CRegistersLogicController::NoValue
                                  ? std::nullopt
                                  : std::optional<int>(static_cast<int>(configured));
    }

    // Empty until TakeValues has run.
    std::optional<int> ConfiguredBusAddress() override { return m_configuredAddress; }

    // Returns the text as typed, with no check or conversion here, so the caller has to deal with
    // input that is not a number. Any ending other than the positive button gives no address.
    std::optional<QString> AskAddress(int proposed) override
    {
        TDialog prompt(&m_screen, false, 1, 0);
        prompt.SetTextIds(kTextBatchCaption, kTextAskAddress, kTextLabelAddress);
        // The proposed address is there to be read and changed.
        prompt.SetInputShown(true);
        prompt.SetInputText(QString::number(proposed));
        if (prompt.exec() != TDialog::kResultPositive) {
            return std::nullopt;
        }
        return prompt.GetInputText();
    }

    // Apply needs the dialog's own result. Skipping is recognised by the result or by the dialog's
    // Skipped state, and whatever remains, such as closing the window, counts as Cancel.
    CBatchSend::PasswordAnswer AskPassword(const QString& devicePassword) override
    {
        TPasswordBatch prompt(&m_screen, devicePassword);
        const int result = prompt.exec();
        if (result == TPasswordBatch::kResultApply) {
            return CBatchSend::PasswordAnswer::Apply;
        }
        return result == TPasswordBatch::kResultSkip || prompt.Skipped() ? CBatchSend::PasswordAnswer::Skip
                                                                         : CBatchSend::PasswordAnswer::Cancel;
    }

    // Prepares one device: busy display, register values, validation, then the password. On false
    // no password has been installed, but the wait cursor, busy text and progress bar are already
    // on; EndWrite is what removes them.
    bool BeginWrite(int address, const QString& password) override
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QCoreApplication::processEvents();
        const QString busy = CTranslationController::GetText(kTextWritingAddress) + QLatin1Char(' ') +
                             QString::number(address) + QStringLiteral("...");
        m_screen.SetBusy(false, QString());
        QCoreApplication::processEvents();
        m_screen.SetBusy(true, busy);
        ShowProgress(true);
        m_screen.RestoreRegisterValues(m_registers, m_values);
        if (m_device.HasRack()) {
            m_registers = CEditApplication::GetWritableRegisters(m_registers);
        }
        // Everything this device would be sent is checked before its first write, its sessions
        // included: a refusal of the configuration or of a module's block leaves the device untouched.
        if (const CEditApplication::TValidation validation = m_page.ValidateSend(m_registers); !validation.ok) {
            // The mnemonic goes along with the message so that the user can tell which parameter
            // was refused.
            m_screen.ShowMessage(validation.message, validation.mnemonic);
            return false;
        }
        // The password that passed the check is the one every session of this device opens with.
        m_previousAccepted = m_screen.acceptedPassword;
        // Replaces the screen's accepted password for this device; the earlier one was saved just
        // before and returns in CloseSessions. Swapping the two lines would lose it.
        m_screen.acceptedPassword = password;
        m_sessionPassword = std::make_unique<CSessionPassword>(password);
        m_sessionPassword->KeepDevicePassword(m_registers, m_screen.IsOfflineScreen());
        // Comes after the password is installed, and after the validation, so a refused
        // configuration does not reach this write.
        if (!m_device.HasRack()) {
            m_page.WriteSingleWriteRegisters(m_registers, true);
        }
        return true;
    }

    // Zero means that the sessions are open. Another code is logged and handed on unchanged for
    // the batch to judge.
    int OpenSessions() override
    {
        const int result = m_screen.OpenModuleSessions();
        if (result != 0) {
            m_screen.LogLine(QStringLiteral("Session not open!"));
        }
        return result;
    }

    bool WriteConfiguration() override
    {
        // A failure to keep program names is reported on its own and does not alter the result,
        // which is that of WriteRegisters alone.
        const bool written = m_page.WriteRegisters(m_registers, false, true);
        if (const QString namesNotKept = m_page.TakeProgramNamesFailure(); !namesNotKept.isEmpty()) {
            m_screen.ShowMessage(namesNotKept, QString());
        }
        return written;
    }

    int WriteBusAddress(int address) override
    {
        const QString id = AddressRegister();
        // The written address is this device's alone: the next device's configuration carries the
        // configuration's own address, or a device that takes it at once would move in mid-write.
        const int64_t configured = CRegistersLogicController::GetValue(id);
        const int64_t read = CRegistersLogicController::GetReadValue(id);
        // With 1 configured and 5 meant for this device, 5 is sent and both cached values are put
        // back afterwards. That happens whatever the result, so a failed write leaves no trace in
        // the cache either.
        const int result = Communicate([&] {
            return CCommunicationController::WriteRegistersWithSession(OneRegister(id), {address}, true);
        });
        CRegistersLogicController::SetReadValue(id, read);
        CRegistersLogicController::SetValue(id, configured);
        return result;
    }

    // With a bus address, closing goes through the variant that is told the address just written.
    // The session password is dropped and the previous accepted password restored after the
    // sessions are closed, so closing still runs with this device's password in place.
    void CloseSessions(std::optional<int> busAddress) override
    {
        (void)(busAddress ? m_screen.CloseModuleSessionsAfterAddress(*busAddress)
                          : m_screen.CloseModuleSessions());
        m_sessionPassword.reset();
        m_screen.acceptedPassword = m_previousAccepted;
    }

    void EndWrite() override
    {
        QCoreApplication::processEvents();
        m_screen.SetBusy(false, QString());
        ShowProgress(false);
        // Qt keeps override cursors on a stack, and one restore removes one entry. The loop
        // empties the stack, so cursors set elsewhere during the write go too.
        while (QApplication::overrideCursor() != nullptr) {
            QApplication::restoreOverrideCursor();
        }
        QCoreApplication::processEvents();
    }

    void CountWritten(bool first) override
    {
        // The parameter summary is made for the first device alone, as the batch sends one
        // configuration; the counter below rises with every call.
        if (first) {
            m_screen.SummarizeParameters(
                static_cast<int16_t>(m_device.GetIdentification().GetDeviceIdentifier()), true, 0,
                CDescriptionsController::GetInterfaceStructure(m_device));
            // With a rack, each plugged module gets a summary under its own slot, while the device
            // itself was summarised above with slot 0.
            if (m_screen.hasRack) {
                for (const CRegisterPresence::TPluggedModule& module : m_screen.PluggedModules()) {
                    m_screen.SummarizeParameters(
                        static_cast<int16_t>(module.description.GetIdentification().GetDeviceIdentifier()),
                        false, module.slot,
                        CDescriptionsController::GetInterfaceStructure(module.description));
                }
            }
        }
        ++m_screen.usageCounters[kUsageDevicesWritten];
    }

    void ShowMessage(int textNumber) override
    {
        // The text goes to the log as well as to the user, so the log still tells why a batch
        // stopped after the message is closed.
        const QString text = CTranslationController::GetText(textNumber);
        m_screen.LogLine(text);
        m_screen.ShowMessage(text, QString());
    }

    void ShowResultCode(int code) override { (void)m_screen.ShowResultMessage(static_cast<unsigned>(code)); }

    bool WaitForNextDevice() override
    {
        // Its confirming button serves the media where no port comes and goes (TCP, Bluetooth LE, an
        // RS485 adapter that stays plugged in); a USB device swapped on the port confirms by itself.
        TDialog next(&m_screen, false, 1, 1);
        next.SetTextIds(kTextBatchCaption, kTextNextDevice, 0);
        // Started before exec, which does not return until the dialog ends; later it could no
        // longer notice a swapped device.
        next.timerUSB->start();
        // Only a confirmation goes on: a dialog ended otherwise (the program asked to end) ends the batch.
        return next.exec() == TDialog::kResultPositive;
    }

    // Ends the batch on the screen and, when statistics are on and something was written, queues
    // the usage counters. The busy state and progress bar are cleared in either case.
    void Finish() override
    {
        if (m_statistics && m_screen.writtenToDevice) {
            if (m_screen.mainForm) {
                m_screen.mainForm->SetOverlayText(CTranslationController::GetText(kTextClosing));
                // Lets the overlay text appear before the usage is queued.
                QCoreApplication::processEvents();
                m_screen.mainForm->QueueDeviceUsage(
                    static_cast<int16_t>(m_device.GetIdentification().GetDeviceIdentifier()),
                    m_screen.usageCounters);
            }
            // Cleared even without a main form, so the same writes are not queued again by a later
            // Finish.
            m_screen.writtenToDevice = false;
        }
        m_screen.SetBusy(false, QString());
        ShowProgress(false);
    }

    // Has to be called before the batch runs, because statistics are off by default and Finish
    // reads the flag at the end.
    void SetStatistics(bool on) { m_statistics = on; }

private:
    // The single way from this class to the communication worker. Callers pass references to their
    // locals, which relies on the call being finished when this returns.
    int Communicate(const std::function<int()>& call) { return m_screen.communicationWorker.Result(call); }

    // May be empty; TakeValues then treats the configuration as having no address.
    QString AddressRegister() const
    {
        return m_device.GetDeviceRegisters().GetCommunicationRegisters().GetAddress();
    }

    void ShowProgress(bool on)
    {
        if (m_screen.mainForm) {
            m_screen.mainForm->ProgressBar()->setVisible(on);
        }
        // Reset on both start and stop, so the next device's progress begins from zero.
        m_screen.tickCount = 0;
        if (on) {
            m_screen.TimerProgresso->start();
        } else {
            m_screen.TimerProgresso->stop();
        }
    }

    TFrameConfigurationScreen& m_screen;
    TFrameListConfiguration& m_page;
    Device m_device;
    SharedList<RegisterIdentification> m_registers = MakeSharedList<RegisterIdentification>();
    // The values belonging to m_registers as TakeValues saved them, in the same order.
    std::vector<int64_t> m_values;
    std::optional<int> m_configuredAddress;
    // Lives from a successful BeginWrite to CloseSessions, so one device's password does not carry
    // over to the next.
    std::unique_ptr<CSessionPassword> m_sessionPassword;
    QString m_previousAccepted;
    bool m_statistics = false;
};

bool TFrameConfigurationScreen::ShowBatchConfiguration()
{
    batchShown = true;
    if (FormAux == nullptr) {
        return false;
    }
    // The options are shown just for an offline configuration whose variant text contains the
    // mark: "RS485" offline shows them, and the same text online hides them.
    const bool optionsHidden = !offline || !hardwareVariantText.contains(kBusVariantMark);
    if (activeConfigPage == kFavoritesPage && favoritesPage != nullptr) {
        // The batch takes the cache: the values shown on the favourite's tab are stored first.
        favoritesPage->CommitActiveFavorite();
        // Makes SendToDevices create a list page of its own for this batch.
        currentListPage = nullptr;
    }
    auto* frame =
        new TFrameBatchConfiguration(this, CConfigurationController::GetCurrentDevice(), optionsHidden);
    // Runs later, when the user confirms. The pop-up is hidden first because SendToDevices opens
    // dialogs of its own and does not return until the batch has ended.
    frame->SetSendToDevices([this](const TFrameBatchConfiguration::TBatchChoice& choice) {
        if (mainForm) {
            mainForm->CountUsage(kUsageSendBatch);
        }
        HideAuxForm();
        SendToDevices(choice.mode, choice.passwordCheck, choice.password, choice.addresses);
    });
    FormAux->HostFrame(frame);
    return true;
}

// Gathers the arguments and the configured device's identity, then runs the whole batch before
// returning. How it ended is both returned and kept in lastBatchEnd.
CBatchSend::End TFrameConfigurationScreen::SendToDevices(int mode, bool validatePassword,
                                                         const QString& password,
                                                         const QList<uint8_t>& addresses)
{
    const Device device = CConfigurationController::GetCurrentDevice();
    // Without a list page of its own the batch writes through one that lives for the batch only.
    std::unique_ptr<TFrameListConfiguration> ownPage;
    TFrameListConfiguration* page = currentListPage;
    if (page == nullptr) {
        // Declared before side, which refers to it, so it is destroyed after side. The page stays
        // hidden and serves just for validating and writing, with its log lines passed on to this
        // screen.
        ownPage = std::make_unique<TFrameListConfiguration>(this, deviceFamily);
        ownPage->hide();
        ownPage->interfaceScreen = CurrentInterfaceScreen();
        ownPage->noRefill = true;
        ownPage->SetConfigurationScreen(this);
        ownPage->SetLogSink([this](const QString& line) { LogLine(line); });
        page = ownPage.get();
    }
    CBatchSend::TArguments arguments;
    arguments.mode = mode;
    arguments.validatePassword = validatePassword;
    arguments.password = password;
    arguments.addresses = addresses;
    // Both conditions must hold: feedback 1 with telemetry disabled 1 still leaves statistics off.
    arguments.statistics =
        CConfigurationController::GetFeedback() == 1 && CConfigurationController::GetTelemetryDisabled() == 0;
    // Describes the device the configuration was made for, so the batch has something to compare
    // connected devices with.
    CBatchSend::TConfigured configured;
    configured.deviceIdentifier = device.GetIdentification().GetDeviceIdentifier();
    configured.firmwareVersion = device.GetIdentification().GetFirmwareVersion();
    configured.hasRack = device.HasRack();

    BatchSide side(*this, *page);
    side.SetStatistics(arguments.statistics);
    CBatchSend batch(arguments, configured, side);
    lastBatchEnd = batch.Run();
    return lastBatchEnd;
}
