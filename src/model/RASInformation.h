// The ramp/soak programs (RAS) and rate programs (RTS) of an interface description. Both sets have
// the same shape and differ in their segments, so one template serves both and the segment type
// keeps a rate segment out of a ramp/soak program. Plain value types: copies share their lists;
// built on the loader thread, read-only afterwards.
#pragma once

#include <utility>

#include <QtCore/QString>

#include "model/SharedList.h"

class Statement;

/// One ramp/soak segment: register identifiers of its duration, set point and event.
class SegmentInformation
{
public:
    SegmentInformation() = default;
    SegmentInformation(QString time, QString sp, QString event);

    QString GetTime() const { return m_time; }
    QString GetSP() const { return m_sp; }
    QString GetEvent() const { return m_event; }

private:
    QString m_time;
    QString m_sp;
    QString m_event;
};

/// One rate segment: register identifiers of its time, set point, event, rate and the previous
/// segment's time, and the statements applied for it.
class RateInformation
{
public:
    RateInformation();
    RateInformation(QString time, QString sp, QString event, QString rate, QString previousTime,
                    QString regApplySetValueList, SharedList<Statement> setValueList);

    QString GetTime() const { return m_time; }
    QString GetSP() const { return m_sp; }
    QString GetEvent() const { return m_event; }
    QString GetRate() const { return m_rate; }
    QString GetPreviousTime() const { return m_previousTime; }
    QString GetRegApplySetValueList() const { return m_regApplySetValueList; }
    SharedList<Statement> GetSetValueList() const { return m_setValueList; }

private:
    QString m_time;
    QString m_sp;
    QString m_event;
    QString m_rate;
    QString m_previousTime;
    QString m_regApplySetValueList;
    SharedList<Statement> m_setValueList;
};

/// One program: register identifiers of its start set point and of the program it chains to, and
/// its segments in order.
template <class TSegment> class BasicProgramInformation
{
public:
    BasicProgramInformation()
        : m_segments(MakeSharedList<TSegment>())
    {
    }
    BasicProgramInformation(QString startSP, QString nextProgram, SharedList<TSegment> segments)
        : m_startSP(std::move(startSP))
        , m_nextProgram(std::move(nextProgram))
        , m_segments(std::move(segments))
    {
    }

    QString GetStartSP() const { return m_startSP; }
    QString GetNextProgram() const { return m_nextProgram; }
    SharedList<TSegment> GetSegments() const { return m_segments; }

private:
    QString m_startSP;
    QString m_nextProgram;
    SharedList<TSegment> m_segments;
};

/// A set of programs. TotalPrograms and SegmentsByProgram are decimal texts as the file gives them;
/// TimeFormat "HOUR" selects hours and minutes for segment times.
template <class TSegment> class BasicRASInformation
{
public:
    using Program = BasicProgramInformation<TSegment>;

    BasicRASInformation()
        : m_programs(MakeSharedList<Program>())
    {
    }
    BasicRASInformation(QString totalPrograms, QString segmentsByProgram, QString timeBase,
                        QString timeFormat, SharedList<Program> programs)
        : m_totalPrograms(std::move(totalPrograms))
        , m_segmentsByProgram(std::move(segmentsByProgram))
        , m_timeBase(std::move(timeBase))
        , m_timeFormat(std::move(timeFormat))
        , m_programs(std::move(programs))
    {
    }

    QString GetTotalPrograms() const { return m_totalPrograms; }
    QString GetSegmentsByProgram() const { return m_segmentsByProgram; }
    /// Register that holds the time base.
    QString GetTimeBase() const { return m_timeBase; }
    QString GetTimeFormat() const { return m_timeFormat; }
    /// The programs in program order.
    SharedList<Program> GetPrograms() const { return m_programs; }

private:
    QString m_totalPrograms;
    QString m_segmentsByProgram;
    QString m_timeBase;
    QString m_timeFormat;
    SharedList<Program> m_programs;
};

using ProgramInformation = BasicProgramInformation<SegmentInformation>;
using RateProgramInformation = BasicProgramInformation<RateInformation>;
/// The ramp/soak programs.
using RASInformation = BasicRASInformation<SegmentInformation>;
/// The rate programs.
using RTSInformation = BasicRASInformation<RateInformation>;

extern template class BasicProgramInformation<SegmentInformation>;
extern template class BasicProgramInformation<RateInformation>;
extern template class BasicRASInformation<SegmentInformation>;
extern template class BasicRASInformation<RateInformation>;
