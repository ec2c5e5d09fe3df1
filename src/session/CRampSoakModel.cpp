/*
 * Keeps an editable copy of the device's ramp/soak programs between the register cache and the
 * editor. Configure sets the counts and formats and must come before Load, which turns segment
 * durations into running times from the program's start. The edits change a copy of the current
 * program and hand it to Store, which clears changesApplied only on a real difference. Apply turns
 * the times back into durations, checks them all and then writes the cache. The chart of chained
 * programs reads the sequence that BuildProgramSequence left in the program, so that has to run
 * first.
 */
#include "session/CRampSoakModel.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "logic/CComposedRegisters.h"
#include "logic/CConversionResult.h"
#include "logic/CNumberText.h"
#include "logic/COptionLists.h"
#include "logic/CRegisterLookup.h"
#include "logic/CStatementEvaluation.h"
#include "logic/CTextToValue.h"
#include "logic/CValueToText.h"
#include "model/Register.h"
#include "model/RegisterInformation.h"
#include "model/CRegisterValueCache.h"
#include "services/CTranslationController.h"

namespace RL = CRegistersLogicController;

namespace {
constexpr int kExampleStep = 20;
constexpr int kExampleMinutes = 60;
// Load counts a longer duration as 0 when it adds up the times.
constexpr int64_t kLargestDuration = 65535;
// Nine segments of the longest duration the chart lets a drag reach.
constexpr int kLongestProgramHourMinute = 53991;
constexpr int kLongestProgram = 89991;
const QString kSeparator = QStringLiteral(" \u279C ");

void Write(const CRampSoakModel::LogLine& log, const QString& line)
{
    if (log) {
        log(line);
    }
}

/// A count of the description: its text as a number, within 0 and the limit.
int ClampedCount(const QString& text, int limit, const QString& what, const CRampSoakModel::LogLine& log)
{
    // An empty text gives 0 silently, while other text that is no number gives 0 with a log line.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok) {
        if (!text.trimmed().isEmpty()) {
            Write(log, QStringLiteral("Ramp/soak: %1 \"%2\" is not a number; 0 is used").arg(what, text));
        }
        return 0;
    }
    // With a limit of 20, a count of 25 becomes 20 and a count of -1 becomes 0, each with a log
    // line.
    const int clamped = std::clamp(value, 0, limit);
    if (clamped != value) {
        Write(log, QStringLiteral("Ramp/soak: %1 %2 is limited to %3").arg(what).arg(value).arg(clamped));
    }
    return clamped;
}

/// The cached value with "no value" read as 0.
int64_t CachedValue(const QString& id)
{
    // The marker for "no value" must not reach the sums of times or be written back as if it were
    // a real value.
    const int64_t value = RL::GetValue(id);
    return value == RL::NoValue ? 0 : value;
}

/// Whether the current device holds the register (the lookup answers a bare register for any other).
bool Known(const QString& id)
{
    const auto reg = RL::FindRegister(id);
    const auto information = reg ? reg->GetInformation() : nullptr;
    return information && information->GetUniqueIdentifier() == id;
}

/// The display text of a (possibly composed) register as a number; nullopt for an empty text.
std::optional<double> DisplayNumber(const QString& id, const CRampSoakModel::LogLine& log)
{
    if (!Known(id)) {
        return std::nullopt;
    }
    RL::ComposeValue(id);
    const QString text = RL::GetDisplayText(id, false, false).trimmed();
    // An empty text and an unreadable one differ for the caller: nullopt lets Load keep the set
    // point the point already has, while 0.0 replaces it.
    if (text.isEmpty()) {
        return std::nullopt;
    }
    double value = 0;
    if (!CNumberText::TryReadFloat(text, value)) {
        Write(log, QStringLiteral("Ramp/soak: the set point of %1 is not a number (\"%2\"); 0 is used").arg(id, text));
        return 0.0;
    }
    return value;
}

/// Entries of a list up to its first missing one.
template <class T> int LeadingEntries(const SharedList<T>& list)
{
    // A null list counts as 0 entries, and a list of two entries, a null and another entry counts
    // as 2. Callers may therefore dereference each entry below the count without a check.
    int count = 0;
    while (list && count < list->size() && list->at(count)) {
        ++count;
    }
    return count;
}

// A value that has passed the checks of Apply and waits until all the others have passed too.
struct TPendingWrite
{
    QString id;
    int64_t value;
};
} // namespace

void CRampSoakModel::Configure(const RASInformation& ras, const LogLine& log)
{
    m_ras = ras;
    const auto programs = ras.GetPrograms();
    const int listedPrograms = LeadingEntries(programs);
    // This count has to be settled first, as the loop below dereferences that many programs.
    m_totalPrograms = ClampedCount(ras.GetTotalPrograms(), std::min(kMaxPrograms, listedPrograms),
                                   QStringLiteral("the number of programs"), log);
    // All programs share one segment count, so the shortest list decides: lists of 9, 7 and 9
    // segments give a limit of 7.
    int listedSegments = kMaxSegments;
    for (int i = 0; i < m_totalPrograms; ++i) {
        listedSegments = std::min(listedSegments, LeadingEntries(programs->at(i)->GetSegments()));
    }
    m_segmentsByProgram = ClampedCount(ras.GetSegmentsByProgram(), listedSegments,
                                       QStringLiteral("the number of segments"), log);
    // Any other text, an empty one included, selects plain numbers.
    m_hourMinuteMode = ras.GetTimeFormat() == QLatin1String("HOUR");
    m_decimals = 0;
    if (m_totalPrograms > 0 && Known(programs->at(0)->GetStartSP())) {
        int exponent = 0;
        // The decimals of this one register serve the set points of all programs. A failed lookup
        // or a negative exponent leaves them at 0.
        if (RL::GetDecimalExponent(programs->at(0)->GetStartSP(), QStringLiteral("0"), exponent) ==
            RL::kConversionOk) {
            m_decimals = std::max(0, exponent);
        }
    }
    m_timeBase = static_cast<int32_t>(CachedValue(ras.GetTimeBase()));
    m_eventNames.clear();
    // All the slots are emptied, not just the programs in use, so nothing of an earlier
    // configuration remains.
    for (int p = 1; p <= kMaxPrograms; ++p) {
        m_programs[p - 1] = RampSoakProgram{};
    }
    currentProgram = 1;
    selectedPoint = 0;
}

// Fills the programs directly instead of through Store, so loading does not count as a user's
// change.
void CRampSoakModel::Load(const Progress& progress, const LogLine& log)
{
    m_eventNames.clear();
    const auto programs = m_ras.GetPrograms();
    for (int c = 1; c <= m_totalPrograms; ++c) {
        const ProgramInformation& information = *programs->at(c - 1);
        RampSoakProgram& program = m_programs[c - 1];
        program.points[0].time = 0;
        program.points[0].setPoint = DisplayNumber(information.GetStartSP(), log).value_or(0.0);
        // As the device holds it, beyond the programs offered too: shown as 0, it would be written
        // back as 0 by the next apply, though the user never touched it.
        program.nextProgram = static_cast<int32_t>(CachedValue(information.GetNextProgram()));
        const auto segments = information.GetSegments();
        for (int k = 1; k <= m_segmentsByProgram; ++k) {
            const SegmentInformation& segment = *segments->at(k - 1);
            if (progress) {
                // Integer division makes the steps coarse: with 2 programs of 9 segments each
                // segment adds 5, so the first program ends at 45 and the second at 95. Both
                // divisors are at least 1 inside these loops.
                progress((c - 1) * 100 / m_totalPrograms + k * (100 / m_totalPrograms / m_segmentsByProgram));
            }
            const int64_t duration = CachedValue(segment.GetTime());
            // Durations become running times: 30 and 45 put the points at 30 and 75.
            program.points[k].time = program.points[k - 1].time + (duration > kLargestDuration ? 0 : duration);
            // A segment is active only if all before it are. Durations of 30, 0 and 45 leave only
            // segment 1 active, but point 3 still gets time 75, so the 45 is kept for a later
            // apply or for taking the segment into use.
            program.segmentActive[k - 1] = duration > 0 && (k == 1 || program.segmentActive[k - 2]);
            // Shown as the device holds it, whatever its size: a set point shown as 0 would be
            // written back as 0 by the next apply, though the user never touched it.
            if (const auto setPoint = DisplayNumber(segment.GetSP(), log)) {
                program.points[k].setPoint = *setPoint;
            }
            program.points[k].event = static_cast<int32_t>(CachedValue(segment.GetEvent()));
            // The first event register that offers a list of names supplies them for all segments
            // and programs.
            if (m_eventNames.isEmpty() && Known(segment.GetEvent())) {
                const SharedStringList options = RL::GetOptionList(segment.GetEvent(), false);
                if (options) {
                    m_eventNames = *options;
                }
            }
        }
        // Counts the unbroken run of active segments from the start. The bound is tested first, so
        // the index stays inside the array.
        program.lastPoint = 0;
        while (program.lastPoint < m_segmentsByProgram && program.segmentActive[program.lastPoint]) {
            ++program.lastPoint;
        }
    }
}

int CRampSoakModel::CheckProgramTimes() const
{
    const int limit = m_hourMinuteMode ? kLongestProgramHourMinute : kLongestProgram;
    // totalTime is what StoreTotalTime last put there, not a sum made here: a program whose total
    // was never stored has 0 and passes. A total equal to the limit passes as well.
    for (int p = 1; p <= m_totalPrograms; ++p) {
        if (m_programs[p - 1].totalTime > limit) {
            return 0;
        }
    }
    return 60;
}

CRampSoakModel::ApplyResult CRampSoakModel::Apply(TApplyFailure* failure)
{
    TApplyFailure local;
    // Failures can be recorded in one way whether or not the caller wants the details.
    TApplyFailure& fail = failure != nullptr ? *failure : local;
    fail = TApplyFailure{};
    if (CheckProgramTimes() == 0) {
        fail.result = ApplyResult::TooLong;
        return fail.result;
    }
    std::vector<TPendingWrite> writes;
    // Every value is checked before any is written, so a refused value leaves the cache as it was.
    const auto setPoint = [&](const QString& id, double value) {
        if (!Known(id)) {
            fail = {ApplyResult::MissingRegister, id, 0, {}};
            return false;
        }
        int64_t raw = 0;
        QString message;
        // The set point takes the way of a typed text, formatted with the model's decimals and
        // then converted by the register logic, so the limits below are checked on the raw value
        // that would be stored.
        if (RL::TextToValue(id, FormatSetPoint(value), raw, &message) != RL::kConversionOk) {
            fail = {ApplyResult::NotConvertible, id, 0, message};
            return false;
        }
        if (!RL::IsWithinLimits(id, raw)) {
            fail = {ApplyResult::OutOfRange, id, raw, {}};
            return false;
        }
        writes.push_back({id, raw});
        return true;
    };
    // Durations, the next program, events and the time base have limits too (a duration typed as 99:99
    // is 6039 minutes, beyond what a segment register holds).
    const auto plain = [&](const QString& id, int64_t value) {
        if (!Known(id)) {
            fail = {ApplyResult::MissingRegister, id, value, {}};
            return false;
        }
        if (!RL::IsWithinLimits(id, value)) {
            fail = {ApplyResult::OutOfRange, id, value, {}};
            return false;
        }
        writes.push_back({id, value});
        return true;
    };
    const auto programs = m_ras.GetPrograms();
    for (int i = 1; i <= m_totalPrograms; ++i) {
        const ProgramInformation& information = *programs->at(i - 1);
        const RampSoakProgram& program = m_programs[i - 1];
        // The first failing check ends the chain through the short-circuit and has already filled
        // in the failure, so the caller gets the first problem in register order.
        if (!setPoint(information.GetStartSP(), program.points[0].setPoint) ||
            !plain(information.GetNextProgram(), program.nextProgram)) {
            return fail.result;
        }
        const auto segments = information.GetSegments();
        for (int k = 1; k <= m_segmentsByProgram; ++k) {
            const SegmentInformation& segment = *segments->at(k - 1);
            // The duration comes from SegmentDuration rather than from the time difference, so the
            // first unused segment is written as 0. Load relies on that 0 to find where the
            // program ends.
            if (!plain(segment.GetTime(), SegmentDuration(i, k)) || !setPoint(segment.GetSP(), program.points[k].setPoint) ||
                !plain(segment.GetEvent(), program.points[k].event)) {
                return fail.result;
            }
        }
    }
    if (!plain(m_ras.GetTimeBase(), m_timeBase)) {
        return fail.result;
    }
    // From here on nothing is refused. The values go out in the order they were checked, with the
    // time base last.
    for (const TPendingWrite& write : writes) {
        RL::SetValue(write.id, write.value);
    }
    changesApplied = true;
    return ApplyResult::Ok;
}

int CRampSoakModel::EventCount() const
{
    // The names cover the combinations of outputs, so n outputs need 2 to the power n names: 8
    // names mean 3 outputs. Any other number of names offers no outputs.
    switch (m_eventNames.size()) {
    case 2:
        return 1;
    case 4:
        return 2;
    case 8:
        return 3;
    case 16:
        return 4;
    default:
        return 0;
    }
}

const RampSoakProgram& CRampSoakModel::Program(int program) const
{
    // Program numbers start at 1 and are clamped, not refused: 0 gives program 1 and 25 gives
    // program 20, so there is always a program to refer to.
    return m_programs[std::clamp(program, 1, kMaxPrograms) - 1];
}

// Changes made through this reference bypass changesApplied; edits by the user belong in Store.
RampSoakProgram& CRampSoakModel::Mutable(int program) { return m_programs[std::clamp(program, 1, kMaxPrograms) - 1]; }

int CRampSoakModel::TimeOf(int program, int point) const
{
    return static_cast<int>(Program(program).points[std::clamp(point, 0, kMaxSegments)].time);
}

int64_t CRampSoakModel::SegmentDuration(int program, int segment) const
{
    const RampSoakProgram& shown = Program(program);
    if (segment < 1 || segment > kMaxSegments) {
        return 0;
    }
    const double time = shown.points[segment].time;
    // Time 0 marks a segment taken out of use. The one right after the last point counts as 0 even
    // if it holds a time: with lastPoint 1 and times 30, 30 and 75, segment 2 gives 0 and segment
    // 3 still gives 45.
    if (time == 0 || segment == shown.lastPoint + 1) {
        return 0;
    }
    return std::max<int64_t>(0, static_cast<int64_t>(time - shown.points[segment - 1].time));
}

void CRampSoakModel::Store(int program, const RampSoakProgram& changed)
{
    RampSoakProgram& target = Mutable(program);
    // The comparison covers all fields, the sequence and the total time included. Setting a value
    // to what it already was leaves changesApplied alone.
    if (!(target == changed)) {
        target = changed;
        changesApplied = false;
    }
}

void CRampSoakModel::ClearProgramData(int program)
{
    RampSoakProgram cleared;
    // The total is carried over because Store compares it too: resetting it to 0 would by itself
    // count as a change.
    cleared.totalTime = Program(program).totalTime;
    Store(program, cleared);
}

void CRampSoakModel::LoadExampleProgram()
{
    RampSoakProgram program;
    program.totalTime = Current().totalTime;
    const double scale = std::pow(10.0, m_decimals);
    for (int i = 0; i <= kMaxSegments; ++i) {
        // Before the next loop the set points rise evenly: 20, 40, 60, 80 and so on, times the
        // scale, one point every 60 time units.
        program.points[i] = {static_cast<double>(kExampleMinutes * i), (kExampleStep + kExampleStep * i) * scale, 0};
    }
    // Each odd point takes the set point before it, which gives 20, 20, 60, 60, 100, 100: odd
    // segments hold the level and even ones climb by 40, times the scale.
    for (int i = 1; i <= kMaxSegments; i += 2) {
        program.points[i].setPoint = program.points[i - 1].setPoint;
    }
    // Segments the description does not have are not in use.
    for (int k = 1; k <= kMaxSegments; ++k) {
        program.segmentActive[k - 1] = k <= m_segmentsByProgram;
    }
    program.lastPoint = m_segmentsByProgram;
    program.nextProgram = 0;
    Store(currentProgram, program);
    selectedPoint = 1;
}

void CRampSoakModel::SetNextProgram(int value)
{
    // The box offers the programs and, beyond them, the value the device held; the apply checks it
    // against the register's limits.
    if (value < 0 && value != Current().nextProgram) {
        return;
    }
    RampSoakProgram program = Current();
    program.nextProgram = value;
    Store(currentProgram, program);
}

void CRampSoakModel::SetTimeBase(int index)
{
    // The time base lies outside the programs, so Store cannot notice its change and the flag is
    // cleared here.
    if (index != m_timeBase) {
        m_timeBase = index;
        changesApplied = false;
    }
}

// Active segments must form an unbroken run from segment 1. Ticking a segment therefore also takes
// in the unused ones before it and makes it the last, and unticking one drops all after it.
void CRampSoakModel::SetSegmentEnabled(int segment, bool enabled)
{
    if (segment < 1 || segment > m_segmentsByProgram) {
        return;
    }
    RampSoakProgram program = Current();
    auto& points = program.points;
    selectedPoint = segment;
    if (enabled) {
        // Segments taken into use keep a duration they held unused; the one that ended the program
        // and those without a duration last 60 time units.
        const auto before = points;
        // The old times are read from the copy because the loop overwrites them as it goes. With
        // lastPoint 1 and times 30, 30 and 75, ticking segment 3 gives point 2 the default 60 and
        // so time 90, and point 3 its held 45 and so time 135.
        for (int k = program.lastPoint + 1; k <= segment; ++k) {
            const double held = before[k].time - before[k - 1].time;
            const bool ended = k == program.lastPoint + 1;
            points[k].time = points[k - 1].time + (ended || before[k].time == 0 || held <= 0 ? kExampleMinutes : held);
        }
        program.lastPoint = segment;
        for (int k = 1; k <= m_segmentsByProgram; ++k) {
            program.segmentActive[k - 1] = k <= segment;
        }
    } else {
        program.lastPoint = segment - 1;
        // Only the times and the active flags are reset. Set points and events stay and are there
        // again if the segment is ticked later.
        for (int k = segment; k <= m_segmentsByProgram; ++k) {
            program.segmentActive[k - 1] = false;
            points[k].time = 0;
        }
        selectedPoint = segment - 1;
    }
    Store(currentProgram, program);
}

void CRampSoakModel::SetSetPoint(int point, double value)
{
    if (point < 0 || point > kMaxSegments) {
        return;
    }
    // The selection follows the edited point even when the value turns out to be the same.
    selectedPoint = point;
    RampSoakProgram program = Current();
    program.points[point].setPoint = value;
    Store(currentProgram, program);
}

void CRampSoakModel::SetDuration(int segment, int duration)
{
    if (segment < 1 || segment > kMaxSegments) {
        return;
    }
    RampSoakProgram program = Current();
    selectedPoint = segment;
    // The difference to the present duration is added to this point and to the active ones after
    // it: with times 60, 120 and 180, a duration of 90 for segment 2 gives 60, 150 and 210. For a
    // segment past the last point the loop does not run and only the selection changes.
    const double delta =
        std::trunc(duration - (program.points[segment].time - program.points[segment - 1].time));
    for (int k = segment; k <= program.lastPoint; ++k) {
        program.points[k].time += delta;
    }
    Store(currentProgram, program);
}

void CRampSoakModel::SetRate(int segment, double rate)
{
    if (segment < 1 || segment > kMaxSegments) {
        return;
    }
    RampSoakProgram program = Current();
    auto& points = program.points;
    selectedPoint = segment;
    // The rate is scaled by the decimals before it divides the set-point difference. The zero test
    // is made on the float, so a rate too small for one counts as 0.
    const float scaled = static_cast<float>(rate * std::pow(10.0, m_decimals));
    if (scaled != 0) {
        const double duration = std::trunc(points[segment].time - points[segment - 1].time);
        // A rate of the wrong sign still gives the time the rise takes.
        const double wanted =
            std::abs(std::trunc((points[segment].setPoint - points[segment - 1].setPoint) / scaled));
        // The rate changes the time, not the set point: without decimals, a rise from 20 to 80 at
        // a rate of 2 takes 30 time units. The later points then shift by the difference to the
        // old duration and keep their own.
        points[segment].time = points[segment - 1].time + wanted;
        for (int k = segment + 1; k <= program.lastPoint; ++k) {
            points[k].time += wanted - duration;
        }
    } else {
        // A rate of 0 cannot give a time, so the segment keeps its duration and is levelled to the
        // set point before it.
        points[segment].setPoint = points[segment - 1].setPoint;
    }
    Store(currentProgram, program);
}

void CRampSoakModel::SetEventOutput(int point, int output, bool on)
{
    if (point < 1 || point > kMaxSegments || output < 1 || output > kMaxOutputs) {
        return;
    }
    RampSoakProgram program = Current();
    int32_t& event = program.points[point].event;
    // Output 3 has the bit value 4: switching it on turns event 1 into 5, and switching it off
    // turns 5 back into 1.
    const int32_t bit = 1 << (output - 1);
    // Bits above the four outputs are dropped as the event registers hold 16 bits.
    event = on ? (event | bit) : (event & ~bit & 0xFFFF);
    Store(currentProgram, program);
}

void CRampSoakModel::SetEvent(int point, int32_t value)
{
    if (point < 1 || point > kMaxSegments) {
        return;
    }
    RampSoakProgram program = Current();
    // The value is stored as given; Apply checks it against the limits of the event register.
    program.points[point].event = value;
    Store(currentProgram, program);
}

void CRampSoakModel::ReplaceCurrent(const RampSoakProgram& program) { Store(currentProgram, program); }

// Bypasses Store on purpose of the flag: the total is derived from the points, so storing it must
// not mark the program as changed. CheckProgramTimes reads it later.
void CRampSoakModel::StoreTotalTime(int program, int32_t totalTime) { Mutable(program).totalTime = totalTime; }

QString CRampSoakModel::BuildProgramSequence(int program)
{
    RampSoakProgram& p = Mutable(program);
    // The zeros end the chain for TimeSequence, whatever a longer earlier chain left behind. Like
    // the total time, the sequence is written without touching changesApplied.
    p.sequence.fill(0);
    p.sequence[0] = program;
    const int n = p.nextProgram;
    p.sequence[1] = n;
    const QString number = QString::number(program);
    if (n == 0) {
        return number + kSeparator + CTranslationController::GetText(kTextProgramEnds);
    }
    if (n == program) {
        return number + kSeparator + number + kSeparator + CTranslationController::GetText(kTextProgramRepeats);
    }
    QString text = number + kSeparator + QString::number(n);
    int c = n;
    // If program 1 leads to 3, 3 to 5 and 5 to none, the sequence becomes 1, 3, 5, 0. The bound on
    // i keeps the writes inside the sequence array.
    for (int i = 2; i < kMaxPrograms;) {
        // A successor beyond the last program is followed as program 1, while the sequence and the
        // text keep the number as held.
        if (c > kMaxPrograms) {
            c = 1;
        }
        // A cycle that does not pass through the program itself.
        if (std::find(p.sequence.begin() + 1, p.sequence.begin() + std::max(1, i - 1), c) !=
            p.sequence.begin() + std::max(1, i - 1)) {
            break;
        }
        const int m = Program(c).nextProgram;
        p.sequence[i] = m;
        ++i;
        if (m == 0) {
            text += kSeparator + CTranslationController::GetText(kTextProgramEnds);
            break;
        }
        if (m == program) {
            text += kSeparator + number + kSeparator + CTranslationController::GetText(kTextProgramRepeats);
            break;
        }
        text += kSeparator + QString::number(m);
        c = m;
    }
    return text;
}

QList<CRampSoakModel::TSequencePoint> CRampSoakModel::TimeSequence(int program) const
{
    QList<TSequencePoint> points;
    const auto append = [&](int p, double offset) {
        const RampSoakProgram& shown = Program(p);
        for (int i = 0; i <= shown.lastPoint; ++i) {
            points.append({std::trunc(shown.points[i].time + offset), shown.points[i].setPoint, p, i});
        }
        // Returns where this program ends, which is the offset of the next one: after a program
        // ending at 120, points at 0 and 60 appear at 120 and 180.
        return offset + shown.points[shown.lastPoint].time;
    };
    double end = append(program, 0);
    const RampSoakProgram& first = Program(program);
    if (first.nextProgram == 0 || first.nextProgram == program) {
        return points;
    }
    // Reads the stored sequence, so a successor changed since the last BuildProgramSequence is not
    // followed yet.
    for (int o = 1; o < m_totalPrograms; ++o) {
        const int q = first.sequence[o];
        // Only a program that directly follows itself counts as a repeat here. In a longer cycle a
        // program can appear again, until the sequence or the number of programs ends the loop.
        if (q <= 0 || q == program || q == first.sequence[o - 1] || q > kMaxPrograms) {
            break;
        }
        end = append(q, end);
    }
    return points;
}

QString CRampSoakModel::FormatSetPoint(double value) const { return CNumberText::FormatFixed(value, m_decimals); }

QString CRampSoakModel::FormatHourMinute(int value)
{
    const int hours = value / 60;
    const int minutes = value % 60;
    const auto twoDigits = [](int v) {
        return v < 0 ? QStringLiteral("-") + QString::number(-v).rightJustified(2, QLatin1Char('0'))
                     : QString::number(v).rightJustified(2, QLatin1Char('0'));
    };
    // The padding never shortens: 90 gives "01:30" and 6005 gives "100:05".
    return twoDigits(hours) + QLatin1Char(':') + twoDigits(minutes);
}

QString CRampSoakModel::FormatDurationField(int value)
{
    // The field has two digits of hours: 100:00 and more would lose a digit in it.
    constexpr int kFieldHours = 99;
    constexpr int kFieldMinutes = 99;
    // The range is 6000 to 6039, so the minutes run from 60 to 99 and need no padding: 6005 gives
    // "99:65". From 6040 on the plain format is used, with three digits of hours.
    if (value >= (kFieldHours + 1) * 60 && value <= kFieldHours * 60 + kFieldMinutes) {
        return QStringLiteral("%1:%2").arg(kFieldHours).arg(value - kFieldHours * 60);
    }
    return FormatHourMinute(value);
}

QString CRampSoakModel::FormatTime(int value) const
{
    return m_hourMinuteMode ? FormatHourMinute(value) : QString::number(value);
}

QString CRampSoakModel::GetEventName(int value) const
{
    // An event value without a name gives an empty text.
    return value >= 0 && value < m_eventNames.size() ? m_eventNames.at(value) : QString();
}

std::optional<double> CRampSoakModel::Rate(int program, int segment) const
{
    if (segment < 1 || segment > kMaxSegments) {
        return std::nullopt;
    }
    const auto& points = Program(program).points;
    // A point at time 0 ends no segment (a segment taken out of use): its duration is 0, as the table
    // shows it and as it is written, whatever the time of the point before.
    const double duration =
        points[segment].time == 0 ? 0 : std::abs(points[segment].time - points[segment - 1].time);
    if (duration == 0) {
        return std::nullopt;
    }
    const double rate = (points[segment].setPoint - points[segment - 1].setPoint) / duration;
    // Rounds to a whole number, but a fraction of one half still goes toward zero: 1.5 gives 1,
    // 1.7 gives 2 and -1.7 gives -2.
    return std::trunc(rate + (rate < 0 ? -0.4 : 0.4));
}

TSetPointAxis SetPointAxis(double low, double high, int maxTicks)
{
    maxTicks = std::max(maxTicks, 2);
    if (high < low) {
        std::swap(low, high);
    }
    // Equal ends would give a span of 0, for which the logarithm has no finite value, so the span
    // is at least 1.
    const double span = std::max(high - low, 1.0);
    const double magnitude = std::pow(10.0, std::floor(std::log10(span / (maxTicks - 1))));
    // Tries steps of 1, 2 and 5 times a growing power of ten and takes the first that fits. For 20
    // to 100 with 6 labels it starts at 10, which needs 11 labels, then 20 needs 7, and 50 fits
    // with 4 labels from 0 to 150.
    for (double scale = magnitude;; scale *= 10) {
        for (const double factor : {1.0, 2.0, 5.0}) {
            // A step below 1 would put labels on fractions.
            const double step = std::max(factor * scale, 1.0);
            // A point on a label at the edge would sit on the plot's border: a little room first.
            const double first = std::floor((low - step / 10) / step) * step;
            const double last = std::ceil((high + step / 10) / step) * step;
            const int ticks = static_cast<int>(std::lround((last - first) / step)) + 1;
            if (ticks <= maxTicks) {
                return {first, last, ticks};
            }
        }
    }
}
