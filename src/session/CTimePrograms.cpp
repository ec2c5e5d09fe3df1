/*
 * Converts the steps of a time program between register values and the texts a user edits, and
 * checks, stores or clears them. ReadProgramSteps builds step records from the value cache,
 * CheckStep tests edited texts without keeping any value, and StoreProgram converts the texts
 * again and writes them. Times are held in seconds and shown in minutes; rates and set points go
 * through their registers' own formats. The cache is the shared state: even DisplayTextOfValue
 * writes to it for a moment, so these calls must not interleave with other users of the cache.
 */
#include "session/CTimePrograms.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "logic/CAfterRules.h"
#include "logic/CNumberText.h"
#include "logic/CRegisterLookup.h"
#include "logic/CStatementEvaluation.h"
#include "logic/CTextToValue.h"
#include "logic/CValueToText.h"
#include "model/CRegisterValueCache.h"
#include "model/Register.h"
#include "model/Rules.h"
#include "model/SpecialDependency.h"
#include "services/CTranslationController.h"

namespace CTimePrograms {
namespace {
constexpr QChar kRefusedKey = QChar(7);
constexpr int kSecondsPerMinute = 60;

// A text without the placeholders comes back unchanged.
QString Message(int textId, const QString& parameter, const QString& value)
{
    QString text = CTranslationController::GetText(textId);
    text.replace(QStringLiteral("[PARAM]"), parameter);
    text.replace(QStringLiteral("[VALUE]"), value);
    return text;
}

/// The raw value of a rate or set-point text in its register's own format; false when it reads as no
/// value or does not convert.
bool RawValueOf(const QString& uniqueIdentifier, const QString& text, int64_t& value)
{
    // Rates and set points are numbers; a sign or letters alone are not (the conversion would pass them).
    double number = 0;
    if (!CNumberText::TryReadFloat(text, number)) {
        return false;
    }
    // 0 is the conversion's success result.
    if (CRegistersLogicController::TextToValue(uniqueIdentifier, text, value) != 0) {
        return false;
    }
    // NoValue is the cache's mark for a register without a value, so it may not pass as a
    // converted number.
    return value != CRegistersLogicController::NoValue;
}

/// The display text of the register; one without a value shows 0, as its time does.
QString ShownValue(const QString& uniqueIdentifier)
{
    if (CRegistersLogicController::GetValue(uniqueIdentifier) == CRegistersLogicController::NoValue) {
        return QStringLiteral("0");
    }
    return CRegistersLogicController::GetDisplayText(uniqueIdentifier, false, false);
}

// Keeps the NoValue mark from being taken for a real time or event number.
int64_t CachedOrZero(const QString& uniqueIdentifier)
{
    const int64_t value = CRegistersLogicController::GetValue(uniqueIdentifier);
    return value == CRegistersLogicController::NoValue ? 0 : value;
}
} // namespace

QChar FilterStepKey(QChar key, const QString& text, bool allowMinus, QChar decimalSeparator)
{
    // Codes 3, 22 and 8 are the control characters for copy, paste and backspace. The limit of 128
    // is needed because isDigit also accepts digits of other scripts.
    if ((key.isDigit() && key.unicode() < 128) || key == QChar(3) || key == QChar(22) || key == QChar(8)) {
        return key;
    }
    // The whole field text is searched, not the part around the cursor, so a second separator is
    // refused wherever it is typed.
    if (key == decimalSeparator && !text.contains(decimalSeparator)) {
        return key;
    }
    // The position is not tested: the minus passes anywhere in the text as long as there is none
    // yet.
    if (allowMinus && key == QLatin1Char('-') && !text.contains(QLatin1Char('-'))) {
        return key;
    }
    return kRefusedKey;
}

// 90 seconds give 1.5 in the user's locale.
QString TimeText(int64_t seconds)
{
    if (seconds == CRegistersLogicController::NoValue) {
        return QStringLiteral("0");
    }
    return CNumberText::FormatGeneral(static_cast<double>(seconds) / kSecondsPerMinute);
}

QString TimeFieldText(int64_t seconds, int length)
{
    if (seconds == CRegistersLogicController::NoValue) {
        return QStringLiteral("0");
    }
    const double minutes = static_cast<double>(seconds) / kSecondsPerMinute;
    QString text;
    // Tries fewer decimal places until the text fits. For 20 seconds and a length of 6, five
    // places give 0.33333 with 7 characters, four give 0.3333, which fits. When even the whole
    // minutes are too long, the loop ends and the longer text is returned: 60000 seconds at length
    // 3 give 1000.
    for (int places = std::max(length - 1, 0); places >= 0; --places) {
        text = QString::number(minutes, 'f', places);
        // Only decimals lose their trailing zeros; without this test 10 minutes would turn into 1.
        if (text.contains(QLatin1Char('.'))) {
            while (text.endsWith(QLatin1Char('0'))) {
                text.chop(1);
            }
            if (text.endsWith(QLatin1Char('.'))) {
                text.chop(1);
            }
        }
        if (text.size() <= length) {
            break;
        }
    }
    // The locale's separator goes in last, because the trimming above looks for the point that
    // QString::number writes.
    return text.replace(QLatin1Char('.'), CNumberText::DecimalSeparator());
}

bool SecondsOfTimeText(const QString& text, int64_t& seconds)
{
    double minutes = 0;
    // On failure seconds keeps the value the caller had in it.
    if (!CNumberText::TryReadFloat(text, minutes)) {
        return false;
    }
    // Minutes seldom have an exact decimal text: the nearest second is the one that was meant.
    seconds = CNumberText::TruncateToInt64(std::round(minutes * kSecondsPerMinute));
    return true;
}

QString DisplayTextOfValue(const QString& uniqueIdentifier, int64_t value)
{
    // The display text is made from the cached value, so the value is put in the cache for the one
    // call and the old one, NoValue included, is put back. An early return between the two writes
    // would leave the trial value behind.
    const int64_t saved = CRegistersLogicController::GetValue(uniqueIdentifier);
    CRegistersLogicController::SetValue(uniqueIdentifier, value);
    const QString text = CRegistersLogicController::GetDisplayText(uniqueIdentifier, false, false);
    CRegistersLogicController::SetValue(uniqueIdentifier, saved);
    return text;
}

TStepCheck CheckStep(const Step_Info& step, const QString& rateText, const QString& setPointText,
                     const QString& timeText)
{
    TStepCheck check;
    // Holds references only, so that the loop writes the converted value and shown text straight
    // into check.
    struct TField
    {
        const QString& id;
        const QString& text;
        int64_t& value;
        QString& shown;
    };
    // Rate is tested before set point and time last. The first failure returns at once, so the
    // message names one field and the results of later fields keep their defaults.
    for (const TField& field : {TField{step.RateRegister, rateText, check.rate, check.rateText},
                                TField{step.SetPointRegister, setPointText, check.setPoint,
                                       check.setPointText}}) {
        if (!RawValueOf(field.id, field.text, field.value)) {
            check.messageId = kTextNotANumber;
            check.message = Message(kTextNotANumber, field.id, field.text);
            return check;
        }
        if (!CRegistersLogicController::IsWithinLimits(field.id, field.value)) {
            check.messageId = kTextOutOfLimits;
            check.message = Message(kTextOutOfLimits, field.id, field.text);
            return check;
        }
        // Done after the limit test, so a refused value is never put in the cache, not even for a
        // moment.
        field.shown = DisplayTextOfValue(field.id, field.value);
    }
    if (!SecondsOfTimeText(timeText, check.timeSeconds)) {
        check.messageId = kTextNotANumber;
        check.message = Message(kTextNotANumber, step.TimeRegister, timeText);
        return check;
    }
    // The limits are those of the register, in seconds, although the message quotes the minutes as
    // typed.
    if (!CRegistersLogicController::IsWithinLimits(step.TimeRegister, check.timeSeconds)) {
        check.messageId = kTextOutOfLimits;
        check.message = Message(kTextOutOfLimits, step.TimeRegister, timeText);
        return check;
    }
    // Under half a second the seconds are 0: such a step would end the program here.
    if (check.timeSeconds == 0) {
        check.messageId = kTextZeroTime;
        check.message = CTranslationController::GetText(kTextZeroTime);
        return check;
    }
    return check;
}

int TotalPrograms(const RTSInformation& rts)
{
    bool ok = false;
    const int total = rts.GetTotalPrograms().trimmed().toInt(&ok);
    const SharedList<RTSInformation::Program> programs = rts.GetPrograms();
    const int listed = programs ? static_cast<int>(programs->size()) : 0;
    // A total of 12 with 8 programs listed gives 8; a negative total or one that is no number
    // gives 0.
    return ok ? std::clamp(total, 0, listed) : 0;
}

bool IsProgramPresent(const RTSInformation& rts, int program)
{
    const SharedList<RTSInformation::Program> programs = rts.GetPrograms();
    if (!programs || program < 0 || program >= programs->size() || !programs->at(program)) {
        return false;
    }
    const SharedList<RateInformation> segments = programs->at(program)->GetSegments();
    // The first segment alone decides; later ones are not looked at.
    if (!segments || segments->isEmpty() || !segments->first()) {
        return false;
    }
    return CRegistersLogicController::GetValue(segments->first()->GetTime()) > 0;
}

QList<Step_Info> ReadProgramSteps(const RTSInformation& rts, int program)
{
    QList<Step_Info> steps;
    const SharedList<RTSInformation::Program> programs = rts.GetPrograms();
    if (!programs || program < 0 || program >= programs->size() || !programs->at(program)) {
        return steps;
    }
    const SharedList<RateInformation> segments = programs->at(program)->GetSegments();
    bool ok = false;
    const int count = rts.GetSegmentsByProgram().trimmed().toInt(&ok);
    const int available = segments ? static_cast<int>(segments->size()) : 0;
    // The count in the description may exceed the segments present, and the loop indexes the list
    // directly, so it is held within the list. A count that is no number gives no steps.
    const int shown = ok ? std::clamp(count, 0, available) : 0;
    for (int k = 0; k < shown; ++k) {
        const std::shared_ptr<RateInformation>& segment = segments->at(k);
        if (!segment) {
            continue;
        }
        Step_Info step;
        // The position in the segment list, not in the result: if segment 1 is null, the steps
        // returned carry the indexes 0 and 2.
        step.Index = k;
        step.TimeRegister = segment->GetTime();
        step.RateRegister = segment->GetRate();
        step.SetPointRegister = segment->GetSP();
        step.EventRegister = segment->GetEvent();
        step.PreviousTimeRegister = segment->GetPreviousTime();
        step.SetValueList = segment->GetSetValueList();
        step.Time = TimeText(CachedOrZero(step.TimeRegister));
        step.Rate = ShownValue(step.RateRegister);
        step.SetPoint = ShownValue(step.SetPointRegister);
        step.Event = static_cast<int32_t>(CachedOrZero(step.EventRegister));
        steps.append(step);
    }
    return steps;
}

QString ProgramName(const QStringList& names, int index)
{
    if (index >= 0 && index < names.size()) {
        return names.at(index);
    }
    // Programs are counted from 0 but shown from 1, so index 8 without a name gives 9.
    const QString number = QString::number(index + 1);
    QString text = CTranslationController::GetText(kTextProgramNumber);
    // Without the translation tables the number alone still tells the programs apart.
    return text.contains(QLatin1String("[N]")) ? text.replace(QStringLiteral("[N]"), number) : number;
}

bool StoreProgram(const QList<Step_Info>& steps, QString* errorMessage)
{
    struct TValues
    {
        int64_t rate = 0;
        int64_t setPoint = 0;
        int64_t time = 0;
    };
    // Entry i belongs to step i. All texts are converted into this list before the first cache
    // write, so a bad text in the last step cannot leave a half-stored program.
    QList<TValues> values;
    for (const Step_Info& step : steps) {
        TValues v;
        const struct
        {
            const QString& id;
            const QString& text;
            int64_t& value;
        } fields[] = {{step.RateRegister, step.Rate, v.rate}, {step.SetPointRegister, step.SetPoint, v.setPoint}};
        for (const auto& field : fields) {
            // Only the conversion is tested here; the limits and the zero time are tested in
            // CheckStep, which has to run before.
            if (!RawValueOf(field.id, field.text, field.value)) {
                // The caller may pass null when it does not need the message.
                if (errorMessage != nullptr) {
                    *errorMessage = Message(kTextNotANumber, field.id, field.text);
                }
                return false;
            }
        }
        if (!SecondsOfTimeText(step.Time, v.time)) {
            if (errorMessage != nullptr) {
                *errorMessage = Message(kTextNotANumber, step.TimeRegister, step.Time);
            }
            return false;
        }
        values.append(v);
    }
    // Nothing fails from here on. Each step is stored and its rules run before the next step is
    // stored, so a later step's own values are written after the effects of an earlier one.
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const Step_Info& step = steps.at(i);
        const TValues& v = values.at(i);
        CRegistersLogicController::SetValue(step.RateRegister, v.rate);
        CRegistersLogicController::SetValue(step.SetPointRegister, v.setPoint);
        CRegistersLogicController::SetValue(step.TimeRegister, v.time);
        CRegistersLogicController::SetValue(step.EventRegister, step.Event);
        // The rules run after all four values of the step are in the cache, so they find the new
        // ones there. A register that is not found, or has no such rule, is passed over.
        if (const std::shared_ptr<CRegister> rate = CRegistersLogicController::FindRegister(step.RateRegister)) {
            if (const std::shared_ptr<AfterWriteRule> rule = rate->GetSpecialDependency().GetAfterWriteRule()) {
                CRegistersLogicController::RunAfterWriteRule(rule, v.rate, true);
            }
        }
        if (step.SetValueList && !step.SetValueList->isEmpty()) {
            // The step's own statements have no rule object, so they are wrapped in one with an
            // empty clear list and run the same way, with the raw set point as the written value.
            const auto rule = std::make_shared<AfterWriteRule>(MakeSharedList<ClearCachedRegisterValues>(),
                                                               step.SetValueList);
            CRegistersLogicController::RunAfterWriteRule(rule, v.setPoint, true);
        }
    }
    return true;
}

void ClearProgram(const QList<Step_Info>& steps)
{
    for (const Step_Info& step : steps) {
        // Unlike StoreProgram this also resets the previous-time register, and it runs no rules.
        // With the first step's time at 0, IsProgramPresent no longer reports the program.
        for (const QString& id : {step.RateRegister, step.SetPointRegister, step.TimeRegister,
                                  step.EventRegister, step.PreviousTimeRegister}) {
            // A step may lack some of the registers, and an empty identifier names none.
            if (!id.isEmpty()) {
                CRegistersLogicController::SetValue(id, 0);
            }
        }
    }
}
} // namespace CTimePrograms
