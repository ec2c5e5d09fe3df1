// The ramp/soak programs of the open configuration as the editor holds them: up to 20 programs of a
// start point and up to 9 segments, loaded from the value cache and written back into it. No widget:
// the editor screen draws and edits this model. Main thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include "model/RASInformation.h"

/// One point of a program's profile: point 0 is the start, point k the end of segment k.
struct RampSoakPoint
{
    double time = 0;     // from the program's start, in the unit of the duration registers
    double setPoint = 0; // display units (decimals applied)
    int32_t event = 0;   // event of the segment ending here; bit k is output A(k+1)

    bool operator==(const RampSoakPoint&) const = default;
};

struct RampSoakProgram
{
    std::array<RampSoakPoint, 10> points{};
    int32_t lastPoint = 0;   // number of active segments (index of the last point in use)
    int32_t nextProgram = 0; // 1 to 20, 0 for none
    std::array<int32_t, 20> sequence{}; // last chain computed by BuildProgramSequence; 0 ends it
    std::array<bool, 9> segmentActive{};
    int32_t totalTime = 0; // time of the last point, stored when the program chart draws it

    bool operator==(const RampSoakProgram&) const = default;
};

/// A set-point axis: whole, round labels (1, 2 or 5 times a power of ten apart), both ends on a label.
struct TSetPointAxis
{
    double low = 0;
    double high = 1;
    int tickCount = 2; // labels, both ends included
};
/// The axis that holds every value from low to high with room (a tenth of a step at least) between the
/// values and the plot's edges, in at most maxTicks labels.
TSetPointAxis SetPointAxis(double low, double high, int maxTicks);

class CRampSoakModel
{
public:
    static constexpr int kMaxPrograms = 20;
    static constexpr int kMaxSegments = 9;
    static constexpr int kMaxOutputs = 4;
    static constexpr int kMaxDurationHourMinute = 5999;
    static constexpr int kMaxDuration = 9999;
    /// The longest duration an hh:mm field of two hour digits shows (typed as 99:99).
    static constexpr int kLongestDurationField = 99 * 60 + 99;

    static constexpr int kTextProgramEnds = 1424;
    static constexpr int kTextProgramRepeats = 1425;

    enum class ApplyResult
    {
        Ok,
        TooLong,         // a drawn program is longer than nine segments of the longest duration
        OutOfRange,      // a value outside its register's limits
        NotConvertible,  // a set point its register cannot store
        MissingRegister, // the description names a register it does not hold
    };
    struct TApplyFailure
    {
        ApplyResult result = ApplyResult::Ok;
        QString registerId;
        int64_t rawValue = 0;
        QString message; // the register logic's reason, for NotConvertible
    };

    using LogLine = std::function<void(const QString&)>;
    using Progress = std::function<void(int percent)>;

    /// Takes the RAS section: counts clamped to the arrays and to the section's lists (each clamp
    /// logged), the time format, the decimals of program 1's start set point, the time base index read
    /// from its register. Empties every program.
    void Configure(const RASInformation& ras, const LogLine& log = {});

    /// Loads every program from the value cache (the display texts of the set points).
    void Load(const Progress& progress = {}, const LogLine& log = {});
    /// Checks every value to be written; only when all pass are they written (programs, then the
    /// time base). changesApplied on success.
    ApplyResult Apply(TApplyFailure* failure = nullptr);
    /// 0 when a drawn program is too long, else 60.
    int CheckProgramTimes() const;

    // What the screen shows.
    int TotalPrograms() const { return m_totalPrograms; }
    int SegmentsByProgram() const { return m_segmentsByProgram; }
    bool HourMinuteMode() const { return m_hourMinuteMode; }
    int Decimals() const { return m_decimals; }
    const QStringList& EventNames() const { return m_eventNames; }
    /// Event outputs offered: 1 to 4 for 2, 4, 8 or 16 event names, else 0.
    int EventCount() const;
    int MaxDuration() const { return m_hourMinuteMode ? kMaxDurationHourMinute : kMaxDuration; }
    const RASInformation& Ras() const { return m_ras; }

    const RampSoakProgram& Program(int program) const;
    const RampSoakProgram& Current() const { return Program(currentProgram); }
    /// Time of point i of the program truncated to an integer.
    int TimeOf(int program, int point) const;
    /// The duration of a segment as the apply writes it: the first unused segment ends the program and
    /// lasts nothing; later unused ones keep what they held; never negative.
    int64_t SegmentDuration(int program, int segment) const;

    int currentProgram = 1;
    int selectedPoint = 0;
    /// False after any change of the programs or the time base not yet applied.
    bool changesApplied = true;

    // Changes; each that changes something clears changesApplied.
    void ClearProgramData(int program);
    void ResetProgram() { ClearProgramData(currentProgram); }
    void LoadExampleProgram();
    void SetNextProgram(int value);
    void SetTimeBase(int index);
    int TimeBase() const { return m_timeBase; }
    /// The row check box of segment k (1-based) ticked or unticked.
    void SetSegmentEnabled(int segment, bool enabled);
    void SetSetPoint(int point, double value);
    /// Duration of segment k; the later active points keep their own durations.
    void SetDuration(int segment, int duration);
    /// The rate typed for segment k in display units per time unit; 0 makes the segment a soak.
    void SetRate(int segment, double rate);
    /// Output n (1 to 4) of the event of point k switched on or off.
    void SetEventOutput(int point, int output, bool on);
    void SetEvent(int point, int32_t value);
    /// The model after a drag of the current program (see CRampSoakDrag).
    void ReplaceCurrent(const RampSoakProgram& program);
    void StoreTotalTime(int program, int32_t totalTime);

    /// The program's successor chain into its sequence, as text ("1 ➜ 3 ➜ 5").
    QString BuildProgramSequence(int program);

    /// One point of the time-sequence chart: the program and its chained programs one after the other.
    struct TSequencePoint
    {
        double time;
        double setPoint;
        int program;
        int point;
    };
    /// The program's points, then those of the programs of its last computed sequence, each shifted by
    /// the end of the one before; the chain stops at a 0, at the program itself or at a repeat.
    QList<TSequencePoint> TimeSequence(int program) const;

    QString FormatSetPoint(double value) const;
    static QString FormatHourMinute(int value);
    /// A segment duration as its hh:mm field shows it: as FormatHourMinute, but 6000 to 6039 minutes
    /// (typed as 99:60 to 99:99) as "99:" and the minutes past 99 hours, so that a duration refused
    /// later still shows as typed and reads back unchanged.
    static QString FormatDurationField(int value);
    QString GetEventName(int value) const;
    /// The rate of segment k shown in the table; none for a segment of zero duration, as one out of use.
    std::optional<double> Rate(int program, int segment) const;
    /// Duration text of a time in the editor's format (hours:minutes or a number).
    QString FormatTime(int value) const;

private:
    RampSoakProgram& Mutable(int program);
    /// Replaces a program, clearing changesApplied when it differs.
    void Store(int program, const RampSoakProgram& changed);

    RASInformation m_ras;
    std::array<RampSoakProgram, kMaxPrograms> m_programs{};
    int m_totalPrograms = 0;
    int m_segmentsByProgram = 0;
    bool m_hourMinuteMode = false;
    int m_decimals = 0;
    int m_timeBase = 0;
    QStringList m_eventNames;
};
