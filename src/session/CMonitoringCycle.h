// One polling cycle of the monitoring screen, in the fixed order of its steps: decimal places,
// information lines, chart, inputs and outputs, status groups, advanced status groups. Each step
// reads through the injected reader, then hands its display to the screen and waits for it. A stop
// request is obeyed at every step boundary; a read under way completes first. Runs on the worker.
#pragma once

#include <atomic>
#include <functional>

#include <QtCore/QString>
#include <QtCore/QStringList>

#include "comm/CCommunicationOperations.h"
#include "model/MonitoringScreen.h"
#include "session/CMonitoringPlan.h"

/// The device reads a cycle makes; the program's reader goes through the communication operations.
class CMonitoringReader
{
public:
    CMonitoringReader() = default;
    CMonitoringReader(const CMonitoringReader&) = delete;
    CMonitoringReader& operator=(const CMonitoringReader&) = delete;
    virtual ~CMonitoringReader() = default;

    virtual int ReadRegisterList(const SharedList<RegisterIdentification>& registers, int firstAddress,
                                 int lastAddress, bool fourthArgument) = 0;
    virtual int ReadCoils(int firstAddress, int count, CCommunicationController::TBitTarget target) = 0;
    virtual int ReadDiscreteInputs(int firstAddress, int count,
                                   CCommunicationController::TBitTarget target) = 0;
    /// Whether the read that just ended with `result` got no answer from the device at all (as against
    /// an answer that refused it). Any failure counts unless the reader can tell.
    virtual bool WentUnanswered(int result) const { return result != CCommunicationController::kResultOk; }
};

/// The reader of the program: the communication operations on the current connection.
class CCommunicationReader final : public CMonitoringReader
{
public:
    int ReadRegisterList(const SharedList<RegisterIdentification>& registers, int firstAddress,
                         int lastAddress, bool fourthArgument) override;
    int ReadCoils(int firstAddress, int count, CCommunicationController::TBitTarget target) override;
    int ReadDiscreteInputs(int firstAddress, int count, CCommunicationController::TBitTarget target) override;
    bool WentUnanswered(int result) const override;
};

/// What the screen shows after a step; called on the main thread through the hand-over.
class CMonitoringDisplay
{
public:
    CMonitoringDisplay() = default;
    CMonitoringDisplay(const CMonitoringDisplay&) = delete;
    CMonitoringDisplay& operator=(const CMonitoringDisplay&) = delete;
    virtual ~CMonitoringDisplay() = default;

    /// The displayable information registers just read.
    virtual void ShowInformation(const SharedList<RegisterIdentification>& shown) = 0;
    /// One entry per chart slot (the first four chart registers): the register when displayable now,
    /// else null; the unit entry of each slot's register.
    virtual void ShowChart(const SharedList<RegisterIdentification>& chartSlots,
                           const QStringList& units) = 0;
    virtual void ShowIo() = 0;
    /// A status group's displayable registers just read; `advanced` picks the page.
    virtual void ShowStatus(bool advanced, int group, const SharedList<RegisterIdentification>& shown,
                            int ledColor, int representation) = 0;
    /// The device stopped answering (false) or answers again (true); told once at each change.
    virtual void ShowDeviceAnswering(bool answering) = 0;
};

class CMonitoringCycle
{
public:
    /// Runs a display step on the main thread and waits for it; false when it did not run.
    using THandOver = std::function<bool(const std::function<void()>& step)>;
    /// The monitoring description of the current device, taken afresh each cycle.
    using TDescription = std::function<MonitoringScreen()>;

    CMonitoringCycle(CMonitoringReader& reader, CMonitoringPlan::TPlan plan, TDescription description,
                     CMonitoringDisplay& display, THandOver handOver);

    /// One cycle; returns early once a stop is requested. Once a read goes unanswered, the cycle reads
    /// nothing more: every step shows its values as missing at once, those shown earlier in the cycle
    /// too, and the next cycle asks the device again.
    void Run();
    /// False from a read the device did not answer until one it answers.
    bool IsDeviceAnswering() const { return m_deviceAnswering; }
    /// Thread-safe; a cycle under way ends at its next step boundary.
    void RequestStop() { m_stopRequested = true; }
    bool IsStopRequested() const { return m_stopRequested; }

    /// The items of the list whose register is displayable now, in order (a new list).
    static SharedList<RegisterIdentification>
    FilterDisplayable(const SharedList<RegisterIdentification>& list);

private:
    enum TStep
    {
        kInformationStep,
        kChartStep,
        kIoStep,
        kStatusStep,
        kAdvancedStatusStep,
        kSteps,
    };

    void ReadRegisters(const SharedList<RegisterIdentification>& list);
    /// Notes how a read ended; true when the device answered it.
    bool NoteRead(int result);
    /// The display steps of the cycle, in order.
    void RunSteps(const MonitoringScreen& monitoring, int firstStep, int endStep);
    /// Filters the list and reads the displayable registers and their components; the displayable list.
    SharedList<RegisterIdentification> ReadStep(const SharedList<RegisterIdentification>& list);
    bool HandOver(const std::function<void()>& step);
    void ReadDecimalPlaces(const MonitoringScreen& monitoring);
    void InformationStep(const MonitoringScreen& monitoring);
    void ChartStep(const MonitoringScreen& monitoring);
    void IoStep();
    void StatusStep(bool advanced, const SharedList<DiagStatus>& groups);

    CMonitoringReader& m_reader;
    const CMonitoringPlan::TPlan m_plan;
    const TDescription m_description;
    CMonitoringDisplay& m_display;
    const THandOver m_handOver;
    std::atomic<bool> m_stopRequested{false};
    /// The step under way, and the first step of this cycle whose read went unanswered (-1: none).
    int m_step = 0;
    int m_unansweredStep = -1;
    bool m_deviceAnswering = true;
};
