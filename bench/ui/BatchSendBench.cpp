// A batch send of the sample controller's configuration to three simulated devices in turn over
// loopback Modbus TCP, every dialog answered at once (the next device is behind the line when the
// between-devices dialog is confirmed). Counters per batch: the waits the batch itself makes (the rack
// pause before each device of a rack model, the pause after each register written alone) and the wire
// time of its requests and replies on a 100 Mbit/s network, to set beside the measured time.

#include <memory>
#include <vector>

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

#include <benchmark/benchmark.h>

#include "BenchApplication.h"
#include "DescriptionDevice.h"
#include "DeviceSimulator.h"
#include "SimLink.h"
#include "comm/CCommunicationController.h"
#include "comm/CCommunicationOperations.h"
#include "model/CRegisterValueCache.h"
#include "model/readers/CDescriptionsController.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "services/CConfigurationController.h"
#include "services/MemoryPasswordStore.h"
#include "session/CBatchSend.h"
#include "ui/dialogs/TDialog.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/pages/CSendList.h"

namespace CC = CCommunicationController;

namespace {
// Serves one build of the sample device from three simulators, reads it once over TCP and then
// times whole batch sends through the configuration screen. A zero-interval timer answers the
// dialogs from inside their event loops, so the send call runs to its end without a user. The
// timer and the benchmark loop share the link, which has one simulator on the line at a time, so
// every iteration starts by putting the first one back. The traffic counters are cleared after the
// set-up read and averaged over the iterations.
constexpr int kDevices = 3;
constexpr uint16_t kPassword = 4711;
// Enters the part_waits_ms counter alone and sets no pause itself, so that counter holds only
// while the batch pauses this long.
constexpr int kSingleWritePauseMs = 10;
// 100,000 bits a millisecond: 12,500 bytes take 1 ms.
constexpr double kNetworkBitsPerMs = 100e6 / 1000.0;

// Returns null when the catalogue has no KC480, which the caller turns into a skipped benchmark.
std::shared_ptr<Device> SampleController()
{
    DescriptionDevice::InstallProgramReaders();
    // Empty loaders replace any set earlier in the process. The loaders and the folder have to be
    // in place before BuildCatalogue runs.
    CDescriptionsController::SetDeviceLoader({});
    CDescriptionsController::SetInterfaceLoader({});
    CDeviceDescriptionController::SetDescriptorsFolder(QStringLiteral(ORVALIS_SHIPPED_DESCRIPTORS));
    CDescriptionsController::BuildCatalogue();
    const SharedList<Device> devices = CDescriptionsController::GetDeviceList();
    for (const auto& device : std::as_const(*devices)) {
        if (device->GetAbout().GetProductName() == QStringLiteral("KC480")) {
            return device;
        }
    }
    return nullptr;
}

/// Answers the batch's dialogs as soon as they are shown: the between-devices dialog puts the next
/// device behind the line and confirms, and ends the batch after the last device.
class TInstantOperator
{
public:
    // An interval of 0 fires on every turn of the event loop, also the nested one of a modal
    // dialog, so answers come while SendToDevices has not yet returned. The link and the
    // simulators are not owned and must outlive this object.
    TInstantOperator(SimLink& link, std::vector<DeviceSimulator*> devices)
        : m_link(link)
        , m_devices(std::move(devices))
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Answer(); });
        m_timer.start();
    }

    // Has to run before each batch: the previous one leaves the last device on the line and m_next
    // at the end of the list. It does not reset unexpectedMessage, so one stray message marks the
    // whole run.
    void Restart()
    {
        m_next = 1;
        m_link.SwapDevices({m_devices.front()});
    }

    bool unexpectedMessage = false;

private:
    void Answer()
    {
        // Null when no modal window is open or when it is not a TDialog; that tick then does
        // nothing.
        auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            return;
        }
        auto* negative = dialog->findChild<QPushButton*>(QStringLiteral("ButtonNegative"));
        auto* positive = dialog->findChild<QPushButton*>(QStringLiteral("ButtonPositive"));
        if (negative == nullptr || !negative->isVisible()) {
            unexpectedMessage = true; // a message: the batch did not go as planned
            positive->click();
            return;
        }
        // With three devices the first dialog brings in index 1, the second index 2, and the third
        // finds 3 < 3 false and cancels. The swap comes before the click because the click lets
        // the batch go on to the next device.
        if (m_next < static_cast<int>(m_devices.size())) {
            m_link.SwapDevices({m_devices.at(static_cast<size_t>(m_next++))});
            positive->click();
        } else {
            negative->click();
        }
    }

    SimLink& m_link;
    std::vector<DeviceSimulator*> m_devices;
    QTimer m_timer;
    int m_next = 1;
};

void BM_BatchOfThreeDevicesOverTcp(benchmark::State& state)
{
    EnsureApplication();
    CConfigurationController::SetPasswordStore(std::make_shared<MemoryPasswordStore>());
    CConfigurationController::SetFeedback(0);
    const std::shared_ptr<Device> device = SampleController();
    if (!device) {
        state.SkipWithError("the sample controller is not in the catalogue");
        return;
    }
    DescriptionDevice::TOptions options;
    options.password = kPassword;
    DescriptionDevice::TServedDevice built;
    QString error;
    if (!DescriptionDevice::Build(*device, options, &built, &error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    // Owns the simulators, while the link and the operator hold plain pointers to them. Being
    // declared first, it is destroyed after both.
    std::vector<std::unique_ptr<DeviceSimulator>> simulators;
    std::vector<DeviceSimulator*> devices;
    for (int k = 0; k < kDevices; ++k) {
        simulators.push_back(std::make_unique<DeviceSimulator>(1));
        DescriptionDevice::Serve(*simulators.back(), built);
        devices.push_back(simulators.back().get());
    }
    const auto link = SimLink::Start(devices, SimLink::Medium::ModbusTcp, 0, &error);
    if (!link) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    link->SwapDevices({devices.front()});
    ParametersCommunication parameters;
    parameters.Address = 1;
    parameters.Timeout = 500;
    parameters.ProtocolType = CC::kProtocolTcp;
    parameters.IpUrlAnsi = "127.0.0.1";
    parameters.TcpPort = link->Port();
    CConfigurationController::SetCommunicationParameters(parameters);
    CConfigurationController::SetPassword(QString());
    (void)CConfigurationController::SetCurrentDevice(*device);
    // Emptied first, so no value of an earlier device is left among those read below.
    CRegistersLogicController::ClearValues();
    TRegisterList all = MakeSharedList<RegisterIdentification>();
    for (const auto& reg : std::as_const(*device->GetDeviceRegisters().GetRegisters())) {
        all->append(std::make_shared<RegisterIdentification>(reg->GetInformation()->GetUniqueIdentifier()));
    }
    if (CC::ReadRegisterList(all, 0, 65535, false) != CC::kResultOk) {
        state.SkipWithError("the sample device could not be read");
        return;
    }
    TFrameConfigurationScreen screen(nullptr, QStringList(), false);
    TInstantOperator person(*link, devices);
    const int singleWrites = static_cast<int>(
        CSendList::SingleWriteRegisters(*device, CSendList::CollectRegistersToSend(*device, true)).size());
    // The set-up read was counted too; without this its requests and bytes would be spread over
    // the batches.
    for (DeviceSimulator* simulator : devices) {
        simulator->ClearRequests();
    }
    for (auto _ : state) {
        person.Restart();
        const CBatchSend::End end =
            screen.SendToDevices(CBatchSend::kModeAutoSet, true, CBatchSend::PasswordText(kPassword), {});
        // NextCancelled is the good end here, because the operator declines the dialog after the
        // last device.
        if (end != CBatchSend::End::NextCancelled || person.unexpectedMessage) {
            state.SkipWithError("the batch did not write the three devices");
            break;
        }
    }
    // The simulators add up over all iterations, so 1,000 requests in 5 iterations count as 200
    // for each batch.
    const double iterations = static_cast<double>(state.iterations());
    double transactions = 0;
    double bytes = 0;
    for (DeviceSimulator* simulator : devices) {
        transactions += simulator->RequestCount() / iterations;
        bytes += static_cast<double>(simulator->RequestBytes() + simulator->ReplyBytes()) / iterations;
    }
    const int rackPauses = device->HasRack() ? kDevices * CBatchSend::kRackPauseMs : 0;
    state.counters["devices"] = kDevices;
    state.counters["transactions"] = transactions;
    // With 4 single writes and no rack this is 3 * 4 * 10 = 120 ms.
    state.counters["part_waits_ms"] = rackPauses + kDevices * singleWrites * kSingleWritePauseMs;
    state.counters["wire_ms"] = bytes * 8.0 / kNetworkBitsPerMs;
    // Closes the client's side while the link and the simulators still exist; they go when the
    // function returns.
    CC::CloseTcp();
}

BENCHMARK(BM_BatchOfThreeDevicesOverTcp)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace
