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
};

/// The reader of the program: the communication operations on the current connection.
class CCommunicationReader final : public CMonitoringReader
{
public:
    int ReadRegisterList(const SharedList<RegisterIdentification>& registers, int firstAddress,
                         int lastAddress, bool fourthArgument) override;
    int ReadCoils(int firstAddress, int count, CCommunicationController::TBitTarget target) override;
    int ReadDiscreteInputs(int firstAddress, int count, CCommunicationController::TBitTarget target) override;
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

    /// One cycle; returns early once a stop is requested.
    void Run();
    /// Thread-safe; a cycle under way ends at its next step boundary.
    void RequestStop() { m_stopRequested = true; }
    bool IsStopRequested() const { return m_stopRequested; }

    /// The items of the list whose register is displayable now, in order (a new list).
    static SharedList<RegisterIdentification>
    FilterDisplayable(const SharedList<RegisterIdentification>& list);

private:
    void ReadRegisters(const SharedList<RegisterIdentification>& list);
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
};
