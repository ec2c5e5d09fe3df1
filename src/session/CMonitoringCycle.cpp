/*
 * Polls the device for one round of the monitoring screen and hands each result to the display.
 * Run walks the steps in order; each filters its registers, reads them through the injected reader
 * and passes a display call to the hand-over. The outcome of each read goes through NoteRead, and
 * the first silent one makes the remaining steps fill in missing values without asking the device.
 * Values travel through the shared register store, not through the display calls, which mostly
 * carry identifications. The stop flag is atomic because it may be set from another thread during
 * a read.
 */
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
// With a first address of 0 this spans the whole 16-bit address range, so no register of a list is
// left out by its address.
constexpr int kLastAddress = 65535;
// CMonitoringPlan::PointName builds names from the same two prefixes; a change here without one
// there would leave points looking up names that no read fills.
const QString kCoilPrefix = QStringLiteral("COIL_");
const QString kDiscreteInputPrefix = QStringLiteral("DISCRETE_INPUT_");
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

// The reader and the display are kept by reference and must outlive the cycle; the plan and the
// callbacks are its own.
CMonitoringCycle::CMonitoringCycle(CMonitoringReader& reader, CMonitoringPlan::TPlan plan,
                                   TDescription description, CMonitoringDisplay& display, THandOver handOver)
    : m_reader(reader)
    , m_plan(std::move(plan))
    , m_description(std::move(description))
    , m_display(display)
    , m_handOver(std::move(handOver))
{
}

// The result is never null, even for a null list, so callers may test isEmpty directly. Null
// entries are dropped.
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

// Ask this right after the read it concerns, since LastRequestAnswered speaks of the latest
// request. A connection that could not be opened counts as silence whatever that call says.
bool CCommunicationReader::WentUnanswered(int result) const
{
    // A refused request is an answer: the device is there and says no to that one.
    return result != CC::kResultOk && (result == CC::kOpenCommError || !CC::LastRequestAnswered());
}

// Updates two states of different lifetime: m_unansweredStep belongs to one cycle and is reset by
// Run, while m_deviceAnswering lasts across cycles, so the display hears only of changes. Three
// silent cycles in a row give one ShowDeviceAnswering(false), and the next answered read gives one
// true.
bool CMonitoringCycle::NoteRead(int result)
{
    const bool answered = result == CC::kResultOk || !m_reader.WentUnanswered(result);
    if (!answered && m_unansweredStep < 0) {
        m_unansweredStep = m_step;
    }
    if (answered != m_deviceAnswering) {
        m_deviceAnswering = answered;
        HandOver([this, answered] { m_display.ShowDeviceAnswering(answered); });
    }
    return answered;
}

// Reads a list, or marks it missing when the device has already been silent in this cycle. A stop
// leaves the stored values as they are.
void CMonitoringCycle::ReadRegisters(const SharedList<RegisterIdentification>& list)
{
    if (!list || list->isEmpty() || m_stopRequested) {
        return;
    }
    int result = CC::kSingleReadError; // not asked: the device did not answer earlier in this cycle
    if (m_unansweredStep < 0) {
        result = m_reader.ReadRegisterList(list, 0, kLastAddress, true);
        if (m_stopRequested) {
            return; // given up for the stop: it says nothing of the device
        }
        (void)NoteRead(result);
    }
    // A failed read shows as missing values in this step's display, whether the registers are dynamic
    // or not: a value read in an earlier cycle is not what a device that stopped answering holds now.
    if (result != CC::kResultOk) {
        // A refusal also lands here: it leaves the device marked as answering, but the values of
        // the whole list become missing.
        for (const auto& entry : std::as_const(*list)) {
            if (entry) {
                RL::SetValue(entry->GetUniqueIdentifier(), RL::NoValue);
            }
        }
    }
}

// The components are read after the registers they belong to. If the first read goes unanswered,
// the second call marks the components missing without another request, so one silence costs one
// wait.
SharedList<RegisterIdentification> CMonitoringCycle::ReadStep(const SharedList<RegisterIdentification>& list)
{
    const SharedList<RegisterIdentification> shown = FilterDisplayable(list);
    ReadRegisters(shown);
    if (!m_stopRequested) {
        ReadRegisters(RL::GetCompositionRegisters(shown));
    }
    return shown;
}

// The step is captured by reference and the steps themselves refer to locals of their callers, so
// the hand-over must finish with it before returning; queuing it for later would leave dangling
// references.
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
    m_unansweredStep = -1;
    m_step = 0;
    // A silence in this read is noted under step 0, so all the display steps that follow show
    // missing values and there is nothing earlier to repeat.
    if (!m_plan.hasRack) {
        ReadDecimalPlaces(monitoring);
    }
    RunSteps(monitoring, 0, kSteps);
    // What the steps before the silence showed was read from a device that has stopped answering since:
    // shown again as missing, without asking it.
    if (m_unansweredStep > 0) {
        // If the inputs and outputs step (2) met the silence, steps 0 and 1 run again.
        // m_unansweredStep is still set, so ReadRegisters only stores missing values for them.
        RunSteps(monitoring, 0, m_unansweredStep);
    }
}

void CMonitoringCycle::RunSteps(const MonitoringScreen& monitoring, int firstStep, int endStep)
{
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
    // The loop counts in the member, not in a local, because NoteRead takes the step under way
    // from it.
    for (m_step = firstStep; m_step < endStep && !m_stopRequested; ++m_step) {
        switch (m_step) {
        case kInformationStep:
            guarded("information", [&] { InformationStep(monitoring); });
            break;
        case kChartStep:
            guarded("chart", [&] { ChartStep(monitoring); });
            break;
        case kIoStep:
            guarded("inputs and outputs", [&] { IoStep(); });
            break;
        case kStatusStep:
            guarded("status", [&] { StatusStep(false, monitoring.GetListStatus()); });
            break;
        default:
            guarded("advanced status", [&] { StatusStep(true, monitoring.GetListAdvancedStatus()); });
            break;
        }
    }
}

// A failure here is only noted for the answering state; unlike ReadRegisters, this method stores
// no missing value itself.
void CMonitoringCycle::ReadDecimalPlaces(const MonitoringScreen& monitoring)
{
    const QString name = monitoring.GetRegisterDecimalPlaces();
    if (name.isEmpty() || m_stopRequested) {
        return;
    }
    auto list = MakeSharedList<RegisterIdentification>();
    list->append(std::make_shared<RegisterIdentification>(name));
    const int result = m_reader.ReadRegisterList(list, 0, kLastAddress, false);
    if (!m_stopRequested) {
        (void)NoteRead(result);
    }
}

void CMonitoringCycle::InformationStep(const MonitoringScreen& monitoring)
{
    if (m_stopRequested) {
        return;
    }
    // Read for every device: the lines show dynamic values, cleared after each display, and a rack
    // head's values read when it was opened would be gone from the second cycle on.
    const SharedList<RegisterIdentification> shown = ReadStep(monitoring.GetDiagnosticInfoRegisters());
    // When a stop was already requested HandOver returns false, and monitoring is not marked as
    // done.
    if (HandOver([this, &shown] { m_display.ShowInformation(shown); })) {
        CConfigurationController::SetMonitoringDone(true);
    }
}

// Keeps two lists: chartSlots holds a null for a hidden register so that positions stay fixed,
// while read holds only those to ask for. Registers A, B, C with B hidden give the slots A, null,
// C and a read of A and C.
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
        // A unit is added for hidden slots too, and an empty one when the unit list is shorter, so
        // both lists keep the same length and index.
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

// The rack's own bits are read in up to two blocks from address 0 under slot 0, and module bits
// one by one at the address the plan gives them.
void CMonitoringCycle::IoStep()
{
    if (!m_plan.hasIo) {
        return;
    }
    // Each read stores its bits; one not asked, or not answered, leaves none under their names.
    const auto readBits = [this](bool coil, int address, int count, CC::TBitTarget target) {
        if (m_unansweredStep < 0) {
            const int result = coil ? m_reader.ReadCoils(address, count, target)
                                    : m_reader.ReadDiscreteInputs(address, count, target);
            if (m_stopRequested || NoteRead(result)) {
                return;
            }
        }
        const QString prefix = coil ? kCoilPrefix : kDiscreteInputPrefix;
        for (int i = 0; i < count; ++i) {
            RL::SetReadValue(CC::BitRegisterName(prefix, target.slotNumber, target.firstChannel + i),
                             RL::NoValue);
        }
    };
    if (m_stopRequested) {
        return;
    }
    if (m_plan.coilCount > 0) {
        readBits(true, 0, static_cast<int>(m_plan.coilCount), {0, 0});
    }
    if (m_stopRequested) {
        return;
    }
    if (m_plan.diCount > 0) {
        readBits(false, 0, static_cast<int>(m_plan.diCount), {0, 0});
    }
    for (const CMonitoringPlan::TIoPoint& point : m_plan.ioPoints) {
        // Points of slot 0 are already covered by the two block reads above.
        if (point.slotNumber == 0) {
            continue;
        }
        if (m_stopRequested) {
            return;
        }
        readBits(point.coil, point.address, 1, {point.slotNumber, point.channel});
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
        // Null groups use up a position as well, so in a list of group, null, group the last is
        // shown at position 2 and not 1.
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
