// One monitoring cycle against the simulated device over loopback TCP and a pseudo-terminal: which
// requests go on the wire for a device without a rack and for a rack head with modules, in which
// order the displays come, and that a stop request ends the cycle at its next step.

#include "session/CMonitoringCycle.h"

#include <algorithm>

#include <QtCore/QMap>

#include <gtest/gtest.h>

#include "ServedDevice.h"
#include "comm/CModBus.h"
#include "comm/CModBusTCP.h"
#include "comm/ModbusFrame.h"
#include "logic/CNumberText.h"
#include "logic/CRegisterLookup.h"
#include "model/CRegisterValueCache.h"
#include "model/readers/CDescriptionsController.h"
#include "services/CConfigurationController.h"
#include "services/ParametersCommunication.h"
#include "session/CModuleRack.h"
#include "session/CMonitoringView.h"

namespace RL = CRegistersLogicController;
using namespace ServedDescription;

namespace {
// The lists are read register by register: one request per register.
constexpr qsizetype kNoRackRequests = 1 + 3 + 3 + 2 + 4;
// Two information registers, two chart registers, the bits (below), three status registers.
constexpr qsizetype kRackRequests = 2 + 2 + (1 + 4) + (1 + 8) + 3;
/// The displays a cycle asked for, in order.
class TRecordingDisplay final : public CMonitoringDisplay
{
public:
    void ShowInformation(const SharedList<RegisterIdentification>& shown) override
    {
        steps << QStringLiteral("information");
        information = CMonitoringView::BuildInformationTexts(shown, information, {});
        if (onInformation) {
            onInformation();
        }
    }
    void ShowChart(const SharedList<RegisterIdentification>& chartSlots, const QStringList&) override
    {
        steps << QStringLiteral("chart");
        slotCount = chartSlots ? static_cast<int>(chartSlots->size()) : 0;
        chartTexts.clear();
        for (const auto& entry : std::as_const(*chartSlots)) {
            if (entry) {
                chartTexts << CMonitoringView::TakeChartValue(entry->GetUniqueIdentifier()).text;
            }
        }
        if (onChart) {
            onChart();
        }
    }
    void ShowIo() override
    {
        steps << QStringLiteral("io");
        ioValues.clear();
        for (const char* name : {"COIL_0_0", "DISCRETE_INPUT_0_0", "COIL_5_0", "DISCRETE_INPUT_3_0"}) {
            ioValues << RL::GetValue(QString::fromLatin1(name));
        }
    }
    void ShowDeviceAnswering(bool answering) override
    {
        steps << (answering ? QStringLiteral("answering") : QStringLiteral("not answering"));
    }
    void ShowStatus(bool advanced, int group, const SharedList<RegisterIdentification>& shown,
                    int ledColor, int representation) override
    {
        steps << QStringLiteral("%1%2")
                     .arg(advanced ? QStringLiteral("advanced") : QStringLiteral("status"))
                     .arg(group);
        for (const auto& entry : std::as_const(*shown)) {
            const QString id = entry->GetUniqueIdentifier();
            statusTexts[id] = CMonitoringView::StatusRow(id, representation, ledColor).text;
        }
    }
    QStringList steps;
    QMap<QString, QString> statusTexts; // what each status row showed last
    QStringList information;
    int slotCount = -1;
    QStringList chartTexts;      // the value text of each shown chart slot, last chart step
    QList<int64_t> ioValues;     // cached bits of the head and of each module, last I/O step
    std::function<void()> onInformation;
    std::function<void()> onChart;
};

struct TRequest
{
    int function;
    int address;
    int count;
};

/// The function, first address and count of each request the device received.
QList<TRequest> Decode(const QList<QByteArray>& requests, SimLink::Medium medium)
{
    QList<TRequest> decoded;
    // A Modbus TCP frame starts with the six bytes of its header before the unit.
    const int header = medium == SimLink::Medium::Pty ? 0 : 6;
    for (const QByteArray& frame : requests) {
        const QByteArray adu = frame.mid(header);
        const auto byte = [&adu](int i) { return static_cast<uint8_t>(adu.at(i)); };
        // Unit, function, address, count (RTU frames carry their CRC after).
        if (adu.size() >= 6) {
            decoded.append({byte(1), byte(2) << 8 | byte(3), byte(4) << 8 | byte(5)});
        }
    }
    return decoded;
}

int CountFunction(const QList<TRequest>& requests, int function)
{
    return static_cast<int>(std::count_if(requests.begin(), requests.end(),
                                          [function](const TRequest& r) { return r.function == function; }));
}

bool Covers(const QList<TRequest>& requests, int address)
{
    return std::any_of(requests.begin(), requests.end(), [address](const TRequest& r) {
        const bool registerRead =
            r.function != ModbusFrame::kReadCoils && r.function != ModbusFrame::kReadDiscreteInputs;
        return registerRead && address >= r.address && address < r.address + r.count;
    });
}

std::shared_ptr<Device> Entry(const QString& name)
{
    for (const auto& device : std::as_const(*Catalogue())) {
        if (device->GetAbout().GetProductName() == name) {
            return device;
        }
    }
    return nullptr;
}

int Address(const QString& id) { return RL::FindRegister(id)->GetInformation()->GetAddress(); }

/// A served description made the current device, and a cycle over it with the program's reader.
class CycleFixture : public ::testing::Test
{
protected:
    virtual SimLink::Medium LinkMedium() const = 0;

    void TearDown() override
    {
        if (m_device) {
            m_device->GetDeviceRegisters().RemoveModuleRegisters();
        }
        RL::ClearValues();
        CConfigurationController::ResetState();
    }

    void Open(const QString& name, const QList<ServedDevice::TModule>& modules, uint32_t hardwareSet,
              const QString& file = QString())
    {
        ASSERT_TRUE(m_served.Start(Shipped(file.isEmpty() ? name + QStringLiteral(".kdd") : file), LinkMedium(),
                                   modules));
        // The cycle takes the monitoring screen from the program's interface catalogue.
        UseShippedCatalogue();
        m_device = Entry(name);
        ASSERT_TRUE(m_device);
        ASSERT_EQ(CConfigurationController::SetCurrentDevice(*m_device), CConfigurationController::kConfigOk);
        CSlots rack;
        TModuleMap map;
        if (m_device->HasRack()) {
            (void)CModuleRack::LoadCompatibleModules(*m_device, Catalogue(), rack, map, {});
            ASSERT_EQ(CModuleRack::ReadExternalModules(*m_device, map, rack, {}), CModuleRack::kModulesRead);
        }
        m_cycle = std::make_unique<CMonitoringCycle>(
            m_reader, CMonitoringPlan::Build(*m_device, rack, map, hardwareSet),
            [] {
                return CDescriptionsController::GetInterfaceStructure(
                           CConfigurationController::GetCurrentDevice())
                    .GetMonitoring();
            },
            m_display,
            [](const std::function<void()>& step) {
                step();
                return true;
            });
    }

    /// The requests of one cycle (after one to settle the connection).
    QList<TRequest> OneCycle()
    {
        m_cycle->Run();
        m_served.simulator.ClearRequests();
        m_display.steps.clear();
        m_cycle->Run();
        return Decode(m_served.simulator.Requests(), LinkMedium());
    }

    ServedDevice m_served;
    std::shared_ptr<Device> m_device;
    CCommunicationReader m_reader;
    TRecordingDisplay m_display;
    std::unique_ptr<CMonitoringCycle> m_cycle;
};

class MonitoringCycleTest : public CycleFixture, public ::testing::WithParamInterface<SimLink::Medium>
{
protected:
    SimLink::Medium LinkMedium() const override { return GetParam(); }
};

TEST_P(MonitoringCycleTest, WithoutARackEveryListIsReadAndNoBitIs)
{
    Open(QStringLiteral("KC480"), {}, 0xFFFFFF);
    const QList<TRequest> requests = OneCycle();
    EXPECT_EQ(m_display.steps,
              (QStringList{QStringLiteral("information"), QStringLiteral("chart"), QStringLiteral("status0"),
                           QStringLiteral("status1"), QStringLiteral("advanced0"),
                           QStringLiteral("advanced1"), QStringLiteral("advanced2")}));
    EXPECT_EQ(CountFunction(requests, ModbusFrame::kReadCoils), 0);
    EXPECT_EQ(CountFunction(requests, ModbusFrame::kReadDiscreteInputs), 0);
    for (const char* id : {"HR_INPUT_DPPO", "HR_PROG_RUN", "HR_ERROR", "HR_PV", "HR_SP", "HR_MV",
                           "HR_ALM_STATUS_A1", "HR_ALM_STATUS_A2", "HR_OUT_STATUS"}) {
        EXPECT_TRUE(Covers(requests, Address(QString::fromLatin1(id)))) << id;
    }
    // The decimal places, three information registers, three chart registers, two alarm lamps and four
    // advanced rows.
    EXPECT_EQ(requests.size(), kNoRackRequests);
}

TEST_P(MonitoringCycleTest, ARackHeadReadsItsInformationItsBitsAndEachModuleChannel)
{
    Open(QStringLiteral("KR800"),
         {{3, Shipped(QStringLiteral("KM8DI.kdd"))}, {5, Shipped(QStringLiteral("KM4RO.kdd"))}}, 0x0303);
    // Every point the cycle reads answers (a point the device lacks would be asked again).
    RegisterMap map = m_served.simulator.Registers();
    map.SetHolding(static_cast<uint16_t>(Address(QStringLiteral("HR_MODULE_COUNT"))), 2);
    map.SetHolding(static_cast<uint16_t>(Address(QStringLiteral("HR_ERROR"))), 0x1A);
    for (const uint16_t address : {0, 1, 50, 51, 52, 53}) {
        map.SetCoil(address, true);
    }
    for (const uint16_t address : {0, 1, 30, 31, 32, 33, 34, 35, 36, 37}) {
        map.SetDiscreteInput(address, false);
    }
    m_served.simulator.SetRegisters(map);
    const QList<TRequest> requests = OneCycle();
    EXPECT_EQ(m_display.steps, (QStringList{QStringLiteral("information"), QStringLiteral("chart"),
                                            QStringLiteral("io"), QStringLiteral("status0"),
                                            QStringLiteral("status1"), QStringLiteral("advanced0")}));
    // The head's two coils in one request, then one per KM4RO coil channel; likewise the inputs.
    EXPECT_EQ(CountFunction(requests, ModbusFrame::kReadCoils), 1 + 4);
    EXPECT_EQ(CountFunction(requests, ModbusFrame::kReadDiscreteInputs), 1 + 8);
    EXPECT_TRUE(Covers(requests, Address(QStringLiteral("HR_MODULE_COUNT"))));
    EXPECT_EQ(requests.size(), kRackRequests);
    // The dynamic lines are cleared after each display: what the second cycle shows it read itself.
    EXPECT_EQ(m_display.information.value(0), QStringLiteral("Modules fitted: 2"));
    EXPECT_TRUE(m_display.information.value(1).startsWith(QStringLiteral("Rack error code: ")));
    EXPECT_TRUE(m_display.information.value(1).endsWith(QStringLiteral("1A"))) << m_display.information.value(1).toStdString();
}

TEST_P(MonitoringCycleTest, AStopRequestEndsTheCycleAtItsNextStep)
{
    Open(QStringLiteral("KC480"), {}, 0);
    // The stop arrives while the first display step is shown.
    m_display.onInformation = [this] {
        m_cycle->RequestStop();
        m_served.simulator.ClearRequests();
    };
    m_cycle->Run();
    EXPECT_EQ(m_served.simulator.RequestCount(), 0);
    EXPECT_EQ(m_display.steps, QStringList{QStringLiteral("information")});
    m_cycle->Run();
    EXPECT_EQ(m_served.simulator.RequestCount(), 0);
}

TEST_P(MonitoringCycleTest, ADeviceThatStopsAnsweringShowsNoneOfTheValuesItHeldAndItsOwnOnceBack)
{
    // The logger's information and status registers are not dynamic: nothing clears them after a display.
    Open(QStringLiteral("KL400"), {}, 0, QStringLiteral("KL400_KDD.json"));
    ParametersCommunication parameters = CConfigurationController::GetCommunicationParameters();
    parameters.Timeout = 100; // a dead device costs every request its whole reply wait
    CConfigurationController::SetCommunicationParameters(parameters);
    const auto seed = [this](int logCount, int status) {
        RegisterMap map = m_served.simulator.Registers();
        map.SetHolding(static_cast<uint16_t>(Address(QStringLiteral("HR_LOG_COUNT"))), logCount);
        map.SetHolding(static_cast<uint16_t>(Address(QStringLiteral("HR_STATUS"))), status);
        m_served.simulator.SetRegisters(map);
    };
    seed(321, 0x1234);
    m_cycle->Run();
    ASSERT_TRUE(m_display.information.value(1).endsWith(QStringLiteral(": 321")))
        << m_display.information.value(1).toStdString();
    ASSERT_EQ(m_display.statusTexts.value(QStringLiteral("HR_STATUS")), QStringLiteral("0x1234"));

    m_served.simulator.SetFault({SimFault::NoReply});
    m_cycle->Run();
    EXPECT_FALSE(m_display.information.value(1).contains(QStringLiteral("321")))
        << m_display.information.value(1).toStdString();
    EXPECT_EQ(m_display.statusTexts.value(QStringLiteral("HR_STATUS")), QString());
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_LOG_COUNT")), RL::NoValue);

    seed(322, 0x0042);
    m_served.simulator.SetFault({});
    m_cycle->Run();
    EXPECT_TRUE(m_display.information.value(1).endsWith(QStringLiteral(": 322")))
        << m_display.information.value(1).toStdString();
    EXPECT_EQ(m_display.statusTexts.value(QStringLiteral("HR_STATUS")), QStringLiteral("0x0042"));
}

/// A rack head whose every monitored point answers, polled with a short reply time-out.
class RackFixture : public CycleFixture
{
protected:
    static constexpr uint16_t kChannel0 = 417;
    static constexpr uint16_t kChannel1 = 418;

    void OpenRack()
    {
        Open(QStringLiteral("KR800"),
             {{3, Shipped(QStringLiteral("KM8DI.kdd"))}, {5, Shipped(QStringLiteral("KM4RO.kdd"))}}, 0x0303);
        RegisterMap map = m_served.simulator.Registers();
        map.SetHolding(static_cast<uint16_t>(Address(QStringLiteral("HR_MODULE_COUNT"))), 2);
        map.SetHolding(static_cast<uint16_t>(Address(QStringLiteral("HR_CH0_VALUE"))), kChannel0);
        map.SetHolding(static_cast<uint16_t>(Address(QStringLiteral("HR_CH1_VALUE"))), kChannel1);
        for (const uint16_t address : {0, 1, 50, 51, 52, 53}) {
            map.SetCoil(address, true);
        }
        for (const uint16_t address : {0, 1, 30, 31, 32, 33, 34, 35, 36, 37}) {
            map.SetDiscreteInput(address, true);
        }
        m_served.simulator.SetRegisters(map);
        ParametersCommunication parameters = CConfigurationController::GetCommunicationParameters();
        parameters.Timeout = 100; // a silent device costs every attempt its whole reply wait
        CConfigurationController::SetCommunicationParameters(parameters);
    }

    /// What the device holds is on show: the information line, both chart values and the bits.
    void ExpectDeviceValuesShown()
    {
        EXPECT_EQ(m_display.information.value(0), QStringLiteral("Modules fitted: 2"));
        // The head shows its inputs with one decimal place.
        EXPECT_EQ(m_display.chartTexts,
                  (QStringList{CNumberText::FormatGeneral(41.7), CNumberText::FormatGeneral(41.8)}));
        EXPECT_EQ(m_display.ioValues, (QList<int64_t>{1, 1, 1, 1}));
    }

    /// Nothing the device held is on show any more.
    void ExpectNothingShown()
    {
        EXPECT_EQ(m_display.information.value(0), QStringLiteral("Modules fitted: "));
        EXPECT_EQ(m_display.chartTexts.size(), 2);
        for (const QString& text : std::as_const(m_display.chartTexts)) {
            EXPECT_FALSE(CMonitoringView::ChartNumber(text)) << text.toStdString();
        }
        EXPECT_EQ(m_display.ioValues, QList<int64_t>(4, RL::NoValue));
        EXPECT_EQ(m_display.statusTexts.value(QStringLiteral("HR_DO_STATUS")), QString());
    }

    /// Attempts one request makes before it is given up.
    int Attempts() const
    {
        return LinkMedium() == SimLink::Medium::Pty ? CModBus::kAttempts : CModBusTCP::kAttempts;
    }
};


struct TSilenceCase
{
    const char* name;
    bool afterTheChart; // silent from the first read after the chart was shown, else from the cycle's start
    QStringList steps;  // the displays of the cycle in which the device falls silent
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TSilenceCase& row, std::ostream* os) { *os << row.name; }

const TSilenceCase kSilenceCases[] = {
    {"FromTheStartOfACycle", false,
     {QStringLiteral("not answering"), QStringLiteral("information"), QStringLiteral("chart"),
      QStringLiteral("io"), QStringLiteral("status0"), QStringLiteral("status1"), QStringLiteral("advanced0")}},
    // The steps shown before the silence are shown again, as missing.
    {"AfterTheChart", true,
     {QStringLiteral("information"), QStringLiteral("chart"), QStringLiteral("not answering"),
      QStringLiteral("io"), QStringLiteral("status0"), QStringLiteral("status1"), QStringLiteral("advanced0"),
      QStringLiteral("information"), QStringLiteral("chart")}},
};

/// A case of the table on each medium, the rack read once with the device's values.
template <typename TCase>
class RackCaseTest : public RackFixture,
                     public ::testing::WithParamInterface<std::tuple<TCase, SimLink::Medium>>
{
protected:
    SimLink::Medium LinkMedium() const override { return std::get<1>(this->GetParam()); }
    const TCase& Case() const { return std::get<0>(this->GetParam()); }

    void OpenAndReadRack()
    {
        OpenRack();
        m_cycle->Run();
        ExpectDeviceValuesShown();
    }
};

/// Every case of the table on Modbus TCP and on a serial line.
template <typename TCase, size_t N>
auto OnEachMedium(const TCase (&cases)[N])
{
    return ::testing::Combine(::testing::ValuesIn(cases),
                              ::testing::Values(SimLink::Medium::ModbusTcp, SimLink::Medium::Pty));
}

template <typename TTest>
std::string CaseOnMedium(const ::testing::TestParamInfo<typename TTest::ParamType>& row)
{
    return std::string(std::get<0>(row.param).name) + MediumName(std::get<1>(row.param));
}

using SilentRackTest = RackCaseTest<TSilenceCase>;

TEST_P(SilentRackTest, ASilentDeviceCostsOneReadShowsNothingItHeldAndIsToldUntilItAnswers)
{
    const TSilenceCase& silence = Case();
    ASSERT_NO_FATAL_FAILURE(OpenAndReadRack());

    const auto fallSilent = [this] {
        m_served.simulator.SetFault({SimFault::NoReply});
        m_served.simulator.ClearRequests();
    };
    if (silence.afterTheChart) {
        m_display.onChart = [this, fallSilent] {
            m_display.onChart = nullptr;
            fallSilent();
        };
    } else {
        fallSilent();
    }
    m_display.steps.clear();
    m_cycle->Run();
    // The first read went unanswered: the user is told, and every step shows at once what is missing.
    EXPECT_EQ(m_display.steps, silence.steps);
    EXPECT_EQ(m_served.simulator.RequestCount(), Attempts());
    ExpectNothingShown();
    EXPECT_FALSE(m_cycle->IsDeviceAnswering());

    m_served.simulator.SetFault({});
    m_display.steps.clear();
    m_cycle->Run();
    EXPECT_EQ(m_display.steps.value(0), QStringLiteral("answering"));
    EXPECT_EQ(m_display.steps.count(QStringLiteral("answering")), 1);
    ExpectDeviceValuesShown();
}

INSTANTIATE_TEST_SUITE_P(Silences, SilentRackTest, OnEachMedium(kSilenceCases), CaseOnMedium<SilentRackTest>);

struct TFailureCase
{
    const char* name;
    SimFaultPlan fault;
    bool toldNotAnswering;
};

void PrintTo(const TFailureCase& row, std::ostream* os) { *os << row.name; }

// The reply time-out is 100 ms: a reply after 60 ms is slow but in time.
const TFailureCase kFailureCases[] = {
    {"NoReply", {SimFault::NoReply}, true},
    {"Chatter", {SimFault::Chatter, -1, 300}, true},
    {"Refusal", {SimFault::Exception, -1, 0, 2}, false},
    {"SlowReply", {SimFault::LateReply, -1, 60}, false},
};

using DeviceFailureTest = RackCaseTest<TFailureCase>;

// Only a device that gives no answer is said not to answer and is asked nothing more in that cycle; one
// that refuses or answers late is asked for every step.
TEST_P(DeviceFailureTest, OnlyADeviceThatGivesNoAnswerIsToldNotAnswering)
{
    const TFailureCase& failure = Case();
    ASSERT_NO_FATAL_FAILURE(OpenAndReadRack());

    m_served.simulator.SetFault(failure.fault);
    m_served.simulator.ClearRequests();
    m_display.steps.clear();
    m_cycle->Run();
    const QList<TRequest> requests = Decode(m_served.simulator.Requests(), LinkMedium());
    EXPECT_EQ(m_display.steps.contains(QStringLiteral("not answering")), failure.toldNotAnswering);
    EXPECT_EQ(Covers(requests, Address(QStringLiteral("HR_ERROR"))) &&
                  Covers(requests, Address(QStringLiteral("HR_DO_STATUS"))),
              !failure.toldNotAnswering);
    if (failure.fault.kind == SimFault::LateReply) {
        ExpectDeviceValuesShown();
    } else {
        ExpectNothingShown();
    }

    // Back to a device that answers at once; "answering" is told only after "not answering". A serial
    // line may still carry what the device sent for the requests of the failed cycle (a chattering
    // device's bytes, late replies to repeated requests): a few cycles may pass before one is clean.
    constexpr int kCyclesToRecover = 5;
    m_served.simulator.SetFault({});
    for (int cycle = 0; cycle < kCyclesToRecover; ++cycle) {
        m_display.steps.clear();
        m_cycle->Run();
        if (m_cycle->IsDeviceAnswering()) {
            break;
        }
    }
    EXPECT_TRUE(m_cycle->IsDeviceAnswering());
    EXPECT_EQ(m_display.steps.contains(QStringLiteral("answering")), failure.toldNotAnswering);
    ExpectDeviceValuesShown();
}

INSTANTIATE_TEST_SUITE_P(Failures, DeviceFailureTest, OnEachMedium(kFailureCases), CaseOnMedium<DeviceFailureTest>);

INSTANTIATE_TEST_SUITE_P(Media, MonitoringCycleTest,
                         ::testing::Values(SimLink::Medium::ModbusTcp, SimLink::Medium::Pty),
                         [](const auto& row) { return MediumName(row.param); });
} // namespace
