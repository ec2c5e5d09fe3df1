#include "session/CMonitoringCycle.h"

#include <algorithm>
#include <exception>

#include <QtCore/QLoggingCategory>

#include "logic/CConstraintChecks.h"
#include "logic/CRegisterLookup.h"
#include "model/CRegisterValueCache.h"
#include "services/CConfigurationController.h"

Q_LOGGING_CATEGORY(lcMonitoringCycle, "orvalis.session.CMonitoringCycle")

namespace {
namespace CC = CCommunicationController;
namespace RL = CRegistersLogicController;
constexpr int kLastAddress = 65535;
} // namespace

int CCommunicationReader::ReadRegisterList(const SharedList<RegisterIdentification>& registers,
                                           int firstAddress, int lastAddress, bool fourthArgument)
{
    return CC::ReadRegisterList(registers, firstAddress, lastAddress, fourthArgument);
}

int CCommunicationReader::ReadCoils(int firstAddress, int count, CC::TBitTarget target)
{
    return CC::ReadCoils(firstAddress, count, target);
}

int CCommunicationReader::ReadDiscreteInputs(int firstAddress, int count, CC::TBitTarget target)
{
    return CC::ReadDiscreteInputs(firstAddress, count, target);
}

CMonitoringCycle::CMonitoringCycle(CMonitoringReader& reader, CMonitoringPlan::TPlan plan,
                                   TDescription description, CMonitoringDisplay& display, THandOver handOver)
    : m_reader(reader)
    , m_plan(std::move(plan))
    , m_description(std::move(description))
    , m_display(display)
    , m_handOver(std::move(handOver))
{
}

SharedList<RegisterIdentification>
CMonitoringCycle::FilterDisplayable(const SharedList<RegisterIdentification>& list)
{
    auto shown = MakeSharedList<RegisterIdentification>();
    if (!list) {
        return shown;
    }
    for (const auto& entry : std::as_const(*list)) {
        if (entry && RL::IsDisplayable(entry->GetUniqueIdentifier())) {
            shown->append(entry);
        }
    }
    return shown;
}

void CMonitoringCycle::ReadRegisters(const SharedList<RegisterIdentification>& list)
{
    if (!list || list->isEmpty() || m_stopRequested) {
        return;
    }
    // A failed read shows as missing values in this step's display, whether the registers are dynamic
    // or not: a value read in an earlier cycle is not what a device that stopped answering holds now.
    if (m_reader.ReadRegisterList(list, 0, kLastAddress, true) != CC::kResultOk) {
        for (const auto& entry : std::as_const(*list)) {
            if (entry) {
                RL::SetValue(entry->GetUniqueIdentifier(), RL::NoValue);
            }
        }
    }
}

SharedList<RegisterIdentification> CMonitoringCycle::ReadStep(const SharedList<RegisterIdentification>& list)
{
    const SharedList<RegisterIdentification> shown = FilterDisplayable(list);
    ReadRegisters(shown);
    if (!m_stopRequested) {
        ReadRegisters(RL::GetCompositionRegisters(shown));
    }
    return shown;
}

bool CMonitoringCycle::HandOver(const std::function<void()>& step)
{
    if (m_stopRequested) {
        return false;
    }
    // Checked again on the main thread: a hand-over that arrives after the stop is dropped.
    return m_handOver([this, &step] {
        if (!m_stopRequested) {
            step();
        }
    });
}

void CMonitoringCycle::Run()
{
    if (m_stopRequested) {
        return;
    }
    const MonitoringScreen monitoring = m_description();
    if (!m_plan.hasRack) {
        ReadDecimalPlaces(monitoring);
    }
    // A step that fails ends that step only; the cycle goes on with the next.
    const auto guarded = [](const char* step, const std::function<void()>& run) {
        try {
            run();
        } catch (const std::exception& error) {
            qCWarning(lcMonitoringCycle) << step << "step failed:" << error.what();
        } catch (...) {
            qCWarning(lcMonitoringCycle) << step << "step failed";
        }
    };
    guarded("information", [&] { InformationStep(monitoring); });
    guarded("chart", [&] { ChartStep(monitoring); });
    guarded("inputs and outputs", [&] { IoStep(); });
    guarded("status", [&] { StatusStep(false, monitoring.GetListStatus()); });
    guarded("advanced status", [&] { StatusStep(true, monitoring.GetListAdvancedStatus()); });
}

void CMonitoringCycle::ReadDecimalPlaces(const MonitoringScreen& monitoring)
{
    const QString name = monitoring.GetRegisterDecimalPlaces();
    if (name.isEmpty() || m_stopRequested) {
        return;
    }
    auto list = MakeSharedList<RegisterIdentification>();
    list->append(std::make_shared<RegisterIdentification>(name));
    (void)m_reader.ReadRegisterList(list, 0, kLastAddress, false);
}

void CMonitoringCycle::InformationStep(const MonitoringScreen& monitoring)
{
    if (m_stopRequested) {
        return;
    }
    // Read for every device: the lines show dynamic values, cleared after each display, and a rack
    // head's values read when it was opened would be gone from the second cycle on.
    const SharedList<RegisterIdentification> shown = ReadStep(monitoring.GetDiagnosticInfoRegisters());
    if (HandOver([this, &shown] { m_display.ShowInformation(shown); })) {
        CConfigurationController::SetMonitoringDone(true);
    }
}

void CMonitoringCycle::ChartStep(const MonitoringScreen& monitoring)
{
    if (m_stopRequested) {
        return;
    }
    const SharedList<RegisterIdentification> chart = monitoring.GetChartRegisters();
    const SharedStringList units = monitoring.GetChartUnits();
    auto chartSlots = MakeSharedList<RegisterIdentification>();
    QStringList slotUnits;
    auto read = MakeSharedList<RegisterIdentification>();
    const int count =
        chart ? std::min<int>(static_cast<int>(chart->size()), CMonitoringPlan::kChartSlots) : 0;
    for (int i = 0; i < count; ++i) {
        const auto& entry = chart->at(i);
        const bool shown = entry && RL::IsDisplayable(entry->GetUniqueIdentifier());
        chartSlots->append(shown ? entry : nullptr);
        slotUnits.append(units && i < units->size() ? units->at(i) : QString());
        if (shown) {
            read->append(entry);
        }
    }
    ReadRegisters(read);
    if (!m_stopRequested) {
        ReadRegisters(RL::GetCompositionRegisters(read));
    }
    HandOver([this, &chartSlots, &slotUnits] { m_display.ShowChart(chartSlots, slotUnits); });
}

void CMonitoringCycle::IoStep()
{
    if (!m_plan.hasIo) {
        return;
    }
    if (m_stopRequested) {
        return;
    }
    if (m_plan.coilCount > 0) {
        (void)m_reader.ReadCoils(0, static_cast<int>(m_plan.coilCount), {0, 0});
    }
    if (m_stopRequested) {
        return;
    }
    if (m_plan.diCount > 0) {
        (void)m_reader.ReadDiscreteInputs(0, static_cast<int>(m_plan.diCount), {0, 0});
    }
    for (const CMonitoringPlan::TIoPoint& point : m_plan.ioPoints) {
        if (point.slotNumber == 0) {
            continue;
        }
        if (m_stopRequested) {
            return;
        }
        const CC::TBitTarget target{point.slotNumber, point.channel};
        (void)(point.coil ? m_reader.ReadCoils(point.address, 1, target)
                          : m_reader.ReadDiscreteInputs(point.address, 1, target));
    }
    HandOver([this] { m_display.ShowIo(); });
}

void CMonitoringCycle::StatusStep(bool advanced, const SharedList<DiagStatus>& groups)
{
    if (!groups) {
        return;
    }
    int index = 0;
    for (const auto& group : std::as_const(*groups)) {
        if (m_stopRequested) {
            return;
        }
        const int position = index++;
        if (!group) {
            continue;
        }
        const SharedList<RegisterIdentification> shown = ReadStep(group->GetRegisters());
        if (shown->isEmpty()) {
            continue; // nothing displayable: the column is left as it is
        }
        const int ledColor = group->GetLedColor();
        const int representation = group->GetRepresentation();
        HandOver([&] { m_display.ShowStatus(advanced, position, shown, ledColor, representation); });
    }
}
