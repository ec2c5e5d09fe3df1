/*
 * Condenses a device's or module's configuration into a fixed-length row of numbers. Summarize
 * walks the description's diagnostics in a fixed order (registers, value checks, address checks,
 * ramp/soak numbers, rack marker) and hands each result to a writer that fills places from the
 * front. A number's meaning therefore lies in its position alone, and changing the order or the
 * length of a section shifts what follows it. The cache has to hold the configuration beforehand,
 * as nothing here reads the device.
 */
#include "session/CParameterSummary.h"

#include <algorithm>

#include "logic/CComposedRegisters.h"
#include "logic/CConstraintChecks.h"
#include "logic/CConversionResult.h"
#include "logic/CRegisterLookup.h"
#include "logic/CTextToValue.h"
#include "logic/CValueToText.h"
#include "model/CRegisterValueCache.h"
#include "services/CTranslationController.h"

namespace CParameterSummary {
namespace {
namespace RL = CRegistersLogicController;

constexpr int64_t kRackMarker = 2;

// A register without a value is neither chained nor in use: the record counts what was configured.
bool HoldsPositive(const QString& identifier)
{
    const int64_t value = RL::GetValue(identifier);
    return value != RL::NoValue && value > 0;
}

// Unlike HoldsPositive, a negative value counts here too.
bool HoldsNonZero(const QString& identifier)
{
    const int64_t value = RL::GetValue(identifier);
    return value != RL::NoValue && value != 0;
}

int64_t RegisterNumber(const QString& baseName, const TSummaryContext& context)
{
    RL::ComposeValueUnsigned(baseName);
    const QString name =
        context.slot > 0 ? baseName + QStringLiteral("_EXT_MOD_") + QString::number(context.slot) : baseName;
    // The password's own value does not enter the record, just 0 for the default and 1 for a
    // changed one. This has to come before the reads below, which would return the value itself.
    if (!context.passwordRegister.isEmpty() && name == context.passwordRegister) {
        return context.defaultPassword ? 0 : 1;
    }
    if (RL::IsDynamic(name)) {
        // The number of the text in the base language, so that records of all languages compare.
        const QString text = CTranslationController::TranslateToBaseLanguage(
            CTranslationController::Translate(RL::GetDisplayText(name, false, false)));
        int64_t value = 0;
        // If the text does not convert, the cached value below is used instead, as for a register
        // that is not dynamic.
        if (RL::TextToValue(name, text, value) == RL::kConversionOk) {
            return value;
        }
    }
    return RL::GetValue(name);
}

// True as soon as one register holds one of the listed values. The comparison uses the low 32 bits
// as a signed number, and a missing list counts as no match.
bool MatchesAny(const TrueOrFalse& check)
{
    const auto registers = check.GetRegisters();
    const auto values = check.GetValues();
    if (!registers || !values) {
        return false;
    }
    for (const auto& entry : std::as_const(*registers)) {
        const auto low = static_cast<int32_t>(RL::GetValue(entry->GetUniqueIdentifier()));
        if (values->contains(low)) {
            return true;
        }
    }
    return false;
}

// Gives the address of the first register, in list order, that holds the wanted value, so the
// order matters if several do. The result is 0 if none matches, which a match at address 0 would
// give as well.
int64_t AddressHolding(const ParameterName& check)
{
    const auto registers = check.GetRegisters();
    if (!registers) {
        return 0;
    }
    for (const auto& entry : std::as_const(*registers)) {
        const QString id = entry->GetUniqueIdentifier();
        if (static_cast<int32_t>(RL::GetValue(id)) == check.GetValue()) {
            return RL::FindRegister(id)->GetInformation()->GetAddress();
        }
    }
    return 0;
}

// Fills the record from the front; places not written stay 0.
class RecordWriter
{
public:
    void Append(int64_t number)
    {
        // Numbers beyond the record's end are dropped, but the position still advances, so a long
        // description cannot write past the array. A rack marker that falls there is dropped too.
        if (m_next < m_record.size()) {
            m_record[m_next] = number;
        }
        ++m_next;
    }
    void Skip() { ++m_next; }
    const Record& Result() const { return m_record; }

private:
    Record m_record{};
    size_t m_next = 0;
};
} // namespace

std::array<int64_t, 6> RampSoakNumbers(const RASInformation& programs)
{
    // Text that is not a number converts to 0, so the loops then do not run and no program counts
    // as in use.
    const int total = programs.GetTotalPrograms().trimmed().toInt();
    const int segmentsPerProgram = programs.GetSegmentsByProgram().trimmed().toInt();
    int64_t chained = 0;
    int64_t inUse = 0;
    int64_t segmentsInUse = 0;
    int64_t most = 0;
    // Starts at the highest possible count so that min can lower it. If no program is in use, this
    // start value is what gets reported.
    int64_t fewest = segmentsPerProgram;
    const auto list = programs.GetPrograms();
    // Bounded by both the stated total and the list's real length, since the two come from
    // separate parts of the description.
    for (int p = 0; list && p < total && p < list->size(); ++p) {
        const ProgramInformation& program = *list->at(p);
        if (HoldsNonZero(program.GetNextProgram())) {
            ++chained;
        }
        int64_t used = 0;
        const auto segments = program.GetSegments();
        for (int s = 0; segments && s < segmentsPerProgram && s < segments->size(); ++s) {
            if (HoldsPositive(segments->at(s)->GetTime())) {
                ++used;
            }
        }
        // A program without timed segments is left out here, otherwise it would pull the fewest
        // down to 0.
        if (used > 0) {
            ++inUse;
            fewest = std::min(fewest, used);
        }
        segmentsInUse += used;
        most = std::max(most, used);
    }
    // The factor 100 keeps two decimals in an integer, with the rest cut off. Programs using 3, 5
    // and 0 segments give 2 in use, fewest 3, most 5 and average 8 * 100 / 2 = 400; 7 segments
    // over 3 programs give 233.
    const int64_t average = inUse > 0 ? segmentsInUse * 100 / inUse : 0;
    return {RL::GetValue(programs.GetTimeBase()), chained, inUse, fewest, most, average};
}

Record Summarize(const DiagInfo& diagnostics, const RASInformation& programs, const TSummaryContext& context)
{
    RecordWriter record;
    if (const auto registers = diagnostics.GetRegisters()) {
        for (const auto& entry : std::as_const(*registers)) {
            record.Append(RegisterNumber(entry->GetUniqueIdentifier(), context));
        }
    }
    if (const auto checks = diagnostics.GetCheckTrueOrFalse()) {
        for (const auto& check : std::as_const(*checks)) {
            record.Append(MatchesAny(*check) ? 1 : 0);
        }
    }
    if (const auto checks = diagnostics.GetCheckParameterName()) {
        for (const auto& check : std::as_const(*checks)) {
            record.Append(AddressHolding(*check));
        }
    }
    // Decided by whether the total is given at all: a total of "0" still writes the six numbers.
    const bool rampSoak = !programs.GetTotalPrograms().isEmpty();
    if (rampSoak) {
        for (const int64_t number : RampSoakNumbers(programs)) {
            record.Append(number);
        }
    }
    if (context.hasRack) {
        // Without ramp/soak numbers one place stays 0 before the marker.
        if (!rampSoak) {
            record.Skip();
        }
        record.Append(kRackMarker);
    }
    return record.Result();
}
} // namespace CParameterSummary
