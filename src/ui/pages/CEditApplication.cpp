/*
 * Turns what an edit page shows into raw register values, checks them and stores them in the value
 * cache. StoreEditedValues picks the writable registers whose shown value differs from the cached
 * one, validates them, splits composed values into components and validates those before it
 * writes. It then runs the after-write rules or, for a decimal-point change on a rack device,
 * rescales the device's values. The cache is shared state: validation and its messages place
 * proposed values there and put the old ones back. LoadFileRegister is a separate path that writes
 * a file's content straight to the cache.
 */
#include "ui/pages/CEditApplication.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStringList>

#include "logic/CAfterRules.h"
#include "logic/CComposedRegisters.h"
#include "logic/CConstraintChecks.h"
#include "logic/CConversionResult.h"
#include "logic/CEvaluationError.h"
#include "logic/CNumberText.h"
#include "logic/COptionLists.h"
#include "logic/CRegisterLookup.h"
#include "logic/CStatementEvaluation.h"
#include "logic/CTextToValue.h"
#include "logic/CValueToText.h"
#include "model/CRegisterValueCache.h"
#include "model/Device.h"
#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "services/FileReading.h"
#include "services/FileWriter.h"

namespace CEditApplication {
namespace {
using CRegistersLogicController::NoValue;

constexpr int kTextFileNotRead = 3644;          // %1 file, %2 reason
constexpr int kTextFileRegisterTooLarge = 3645; // %1 file, %2 largest size in bytes
constexpr int kTextValueBeyondWord = 3627;      // [PARAM], [VALUE], [LOWEST], [HIGHEST]

// Devices whose every cached value is held to its limits after each application.
constexpr int kClampingDevices[] = {74, 77};

// The decimal point of a rack device's inputs, and the input type from which inputs are not scaled.
const QString kInputDecimalPoint = QStringLiteral("HR_INPUT_DPPO_1");
const QString kInputType = QStringLiteral("HR_AI_TYPE");
constexpr int64_t kFirstUnscaledInputType = 9;
// A register whose decimals a decimal-point register gives names it in its exponent.
const QLatin1String kDecimalPointMark("_DPPO");
// The first register of the expansion modules ends the device's own part of its register list.
const QLatin1String kFirstModuleRegisterMark("MOD_ID_EXT_MOD_");

// A register that is not virtual gives a null cast and counts as not composed. The id must name a
// known register, because the lookup's result is dereferenced at once.
bool IsComposedText(const QString& id)
{
    const auto information = CRegistersLogicController::FindRegister(id)->GetInformation();
    const auto virtualInformation = std::dynamic_pointer_cast<VirtualInformation>(information);
    return virtualInformation && virtualInformation->GetStringConcatenation() == QLatin1String("1");
}

// The saving half of a pair with PutValues: values come back in list order, so the same list
// restores them by position. The list must not be null.
QList<int64_t> CachedValues(const SharedList<RegisterIdentification>& list)
{
    QList<int64_t> values;
    for (const auto& entry : std::as_const(*list)) {
        values.append(CRegistersLogicController::GetValue(entry->GetUniqueIdentifier()));
    }
    return values;
}

void PutValues(const SharedList<RegisterIdentification>& list, const QList<int64_t>& values)
{
    // Values belong to registers by position, and the shorter of the two lists ends the loop.
    for (qsizetype i = 0; i < list->size() && i < values.size(); ++i) {
        CRegistersLogicController::SetValue(list->at(i)->GetUniqueIdentifier(), values.at(i));
    }
}

// The text is made from the cached value. To get the text of any other value, a caller first has
// to put that value into the cache.
QString ShownText(const QString& id)
{
    return CTranslationController::Translate(CRegistersLogicController::GetDisplayText(id, false, false));
}

/// The register's cached value is the refused one; its bounds are shown as its rows show values.
QString WordRangeMessage(const QString& id)
{
    const int64_t value = CRegistersLogicController::GetValue(id);
    const QString valueText = ShownText(id);
    const CRegistersLogicController::TWordRange range = CRegistersLogicController::WordRange(id);
    // Each bound is cached just long enough to be turned into text, so it gets the same decimals
    // and affixes as the refused value.
    CRegistersLogicController::SetValue(id, range.lowest);
    const QString lowest = ShownText(id);
    CRegistersLogicController::SetValue(id, range.highest);
    const QString highest = ShownText(id);
    // The refused value goes back, so the cache again holds the set that ValidateValues is
    // checking.
    CRegistersLogicController::SetValue(id, value);
    return CTranslationController::GetText(kTextValueBeyondWord)
        .replace(QStringLiteral("[PARAM]"), CRegistersLogicController::ParameterText(id))
        .replace(QStringLiteral("[VALUE]"), valueText)
        .replace(QStringLiteral("[LOWEST]"), lowest)
        .replace(QStringLiteral("[HIGHEST]"), highest);
}

// Null when the register has no decimal representation; both callers allow for that.
std::shared_ptr<DecimalFormatting> DecimalFormattingOf(const CRegister& reg)
{
    return std::dynamic_pointer_cast<DecimalFormatting>(reg.GetVisualFormatting().GetComplexRepresentation());
}

bool TakesDecimalsFromDecimalPoint(const CRegister& reg)
{
    const auto decimal = DecimalFormattingOf(reg);
    return decimal && decimal->GetExponent().contains(kDecimalPointMark);
}

// The raw value that shows, with the register's decimals now, the quantity that the value showed with
// shownDecimals (with the register's own decimals when none are given). The value itself when it shows
// no number or the number does not convert back.
int64_t ValueKeepingQuantity(const CRegister& reg, const QString& id, int64_t value,
                             std::optional<int64_t> shownDecimals)
{
    try {
        const auto decimal = DecimalFormattingOf(reg);
        // Old decimals matter only for a register with decimal formatting. For example, with no
        // transformation, a raw 125 stored with one decimal reads as 12.5; with two decimals now
        // it is written as 12.50 and converts back to 1250.
        const bool rescaled = shownDecimals.has_value() && decimal;
        // The number without the affixes: a unit around it does not make a quantity less of one.
        QString shown;
        if (rescaled) {
            const QString converted = CRegistersLogicController::ConvertValueToText(
                reg, CRegistersLogicController::ApplyTransformation(reg, value));
            shown = CRegistersLogicController::ApplyDecimalFormatting(
                DecimalFormatting(QString::number(*shownDecimals)), converted, 0, false);
        } else {
            // This branch reads the cached value through the id and not the value parameter, so
            // the caller has to pass the value that is cached. RescaleToNewDecimals does so.
            shown = CRegistersLogicController::StripAffixes(
                reg, CRegistersLogicController::GetDisplayText(id, false, false));
        }
        double number = 0;
        // A display text that is not a number carries no quantity to keep.
        if (!CNumberText::TryReadFloat(shown, number)) {
            return value;
        }
        // With fewer decimals now the quantity is rounded to them, as the row would show it.
        const QString written =
            rescaled ? CNumberText::FormatFixed(number, CRegistersLogicController::EvaluateDecimals(
                                                            *decimal, CNumberText::TruncateToInt64(number)))
                     : CNumberText::FormatGeneral(number);
        int64_t result = NoValue;
        // The affixes removed for reading are put back, because the register's conversion expects
        // its text in the form the row shows.
        if (CRegistersLogicController::TextToValue(id, CRegistersLogicController::AddAffixes(reg, written),
                                                   result) != CRegistersLogicController::kConversionOk ||
            result == NoValue) {
            return value;
        }
        return result;
    } catch (const CEvaluationError&) {
        // Decimals given by an expression may fail to evaluate; the raw value then stays, and the
        // loop over the other registers can go on.
        return value;
    }
}

// Goes over every register of the device, not just the edited ones, since a stored value or a rule
// may have left others outside their limits. A value of 120 with an upper limit of 100 becomes
// 100.
void ClampToLimits()
{
    const Device device = CConfigurationController::GetCurrentDevice();
    const SharedList<CRegister> registers = device.GetDeviceRegisters().GetRegisters();
    if (!registers) {
        return;
    }
    for (const auto& reg : std::as_const(*registers)) {
        const QString id = reg->GetInformation()->GetUniqueIdentifier();
        const int64_t value = CRegistersLogicController::GetValue(id);
        // Registers without a value are passed over, so clamping does not give them one.
        if (value != NoValue && !CRegistersLogicController::IsWithinLimits(id, value)) {
            CRegistersLogicController::SetValue(id, CRegistersLogicController::GetViolatedLimit(id, value));
        }
    }
}
} // namespace

// Strips the affixes, reads the bare number, then builds the full text again for the register's
// conversion. With a suffix of " ms", both "5" and "5 ms" end up as "5 ms". NoValue is returned
// when the text is no number or does not convert.
int64_t ValueOfNumberText(const QString& id, const QString& text)
{
    // The row shows the register's prefix and suffix around the number, while what the user types
    // into a numeric row can only be the number: both forms are read.
    const AffixAppend affixes =
        CRegistersLogicController::FindRegister(id)->GetVisualFormatting().GetAffixAppend();
    QString number = text.trimmed();
    // The affixes are compared trimmed, so a user who leaves out the space between number and unit
    // is still understood.
    if (!affixes.GetPrefix().isEmpty() && number.startsWith(affixes.GetPrefix().trimmed())) {
        number = number.mid(affixes.GetPrefix().trimmed().size()).trimmed();
    }
    if (!affixes.GetSuffix().isEmpty() && !affixes.GetSuffix().trimmed().isEmpty() &&
        number.endsWith(affixes.GetSuffix().trimmed())) {
        number.chop(affixes.GetSuffix().trimmed().size());
        number = number.trimmed();
    }
    // An emptied row or a lone separator counts as zero, not as an error.
    if (number.isEmpty() || number == QLatin1String(",") || number == QLatin1String(".")) {
        number = QStringLiteral("0");
    }
    double x = 0;
    if (!CNumberText::TryReadFloat(number, x)) {
        return NoValue;
    }
    // The register's own conversion takes the number: decimals, transformation and type, so that "12"
    // on a one-decimal register is 12.0 and not 1.2.
    int64_t value = NoValue;
    // The affixes go back untrimmed, exactly as the register defines them.
    const QString shown = affixes.GetPrefix() + CNumberText::FormatGeneral(x) + affixes.GetSuffix();
    if (CRegistersLogicController::TextToValue(id, shown, value) != 0) {
        return NoValue;
    }
    return value;
}

// Gives minutes since midnight. Blanks and underscores are unfilled places of the input and count
// as zeros, so "_7:30" becomes "07:30" and gives 7 * 60 + 30 = 450, and a wholly blank time gives
// 0. Without a colon, or with anything but whole numbers around it, the result is NoValue.
int64_t ValueOfTimeText(const QString& text)
{
    QString time = text;
    time.replace(QLatin1Char(' '), QLatin1Char('0')).replace(QLatin1Char('_'), QLatin1Char('0'));
    const qsizetype colon = time.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        return NoValue;
    }
    bool hoursOk = false;
    bool minutesOk = false;
    const int hours = time.left(colon).toInt(&hoursOk);
    const int minutes = time.mid(colon + 1).toInt(&minutesOk);
    if (!hoursOk || !minutesOk) {
        return NoValue;
    }
    return static_cast<int64_t>(hours) * 60 + minutes;
}

int64_t ValueOfOption(const QString& id, int index)
{
    return CRegistersLogicController::ValueOfOption(id, index);
}

int OptionIndexOfValue(const QString& id, int64_t value)
{
    return CRegistersLogicController::OptionIndexOfValue(id, value);
}

// Puts a carriage return before each line feed that lacks one. "a\nb" grows from 3 to 4 bytes,
// while an existing "\r\n" stays as it is, so a second pass changes nothing.
QByteArray ExpandLineEnds(const QByteArray& data)
{
    QByteArray expanded;
    // In the worst case the data is all line feeds and doubles in size.
    expanded.reserve(data.size() * 2);
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (data.at(i) == '\n' && (i == 0 || data.at(i - 1) != '\r')) {
            expanded.append('\r');
        }
        expanded.append(data.at(i));
    }
    return expanded;
}

QString FileNameOfPath(const QString& path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).fileName();
}

// Loads a file into the registers that the virtual register names: an enable flag, a file name, a
// size and numbered data words. The cache is left alone when the file is ignored or unreadable. A
// file that is too large sets the register itself to 0. The message is optional and is filled for
// unreadable and too large files only.
int LoadFileRegister(const QString& id, const QString& path, int moduleSlot, QString* message)
{
    const auto information = std::dynamic_pointer_cast<VirtualInformation>(
        CRegistersLogicController::FindRegister(id)->GetInformation());
    if (path.isEmpty() || !information) {
        return kFileIgnored;
    }
    const auto tell = [message](const QString& text) {
        if (message != nullptr) {
            *message = text;
        }
    };
    const auto unreadable = [&tell, &path](const QString& reason) {
        tell(CTranslationController::GetText(kTextFileNotRead).arg(QDir::toNativeSeparators(path), reason));
        return kFileUnreadable;
    };
    const QString notAFile = FileReading::WhyNotAFile(path);
    if (!notAFile.isEmpty()) {
        return unreadable(notAFile);
    }
    const QFileInfo info(path);
    const qint64 maxSize = information->GetCertMaxSize().toLongLong();
    // The register's maximum is exclusive: with 1000, a file of 999 bytes is the largest accepted,
    // and the message names 999. A maximum that is no number reads as 0 and refuses every file;
    // the lower bound of 0 then keeps -1 out of the message.
    if (info.size() >= maxSize || info.size() > kMaxFileRegisterBytes) {
        CRegistersLogicController::SetValue(id, 0);
        tell(CTranslationController::GetText(kTextFileRegisterTooLarge)
                 .arg(QDir::toNativeSeparators(path))
                 .arg(std::max<qint64>(0, std::min(maxSize - 1, kMaxFileRegisterBytes))));
        return kFileTooLarge;
    }
    QFile file(path);
    // Cleared first, so that a reason found afterwards belongs to this call and not to an earlier
    // failure. When it stays 0, Qt's own error text is used.
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        return unreadable(errno != 0 ? FileWriter::ReasonOf(errno) : file.errorString());
    }
    errno = 0;
    // Asking for one byte more than the limit lets a file that has grown show up as a size
    // mismatch, while the read stays bounded.
    const QByteArray data = file.read(kMaxFileRegisterBytes + 1);
    if (data.size() != info.size() || file.error() != QFileDevice::NoError) {
        // Cut short or grown while read: not the file the user chose.
        return unreadable(errno != 0 ? FileWriter::ReasonOf(errno) : file.errorString());
    }
    // Registers of an expansion module carry its slot at the end of their name, as in
    // "_EXT_MOD_2"; slot 0 means the device itself.
    const QString suffix = moduleSlot > 0 ? QStringLiteral("_EXT_MOD_%1").arg(moduleSlot) : QString();
    // From here on nothing returns early: the whole content is in memory before the first register
    // changes.
    CRegistersLogicController::SetValue(id, 1);
    const QByteArray expanded = ExpandLineEnds(data);
    CRegistersLogicController::SetValue(information->GetCertEnableRegister() + suffix, 1);
    (void)CRegistersLogicController::SetComposedText(information->GetCertNameRegister() + suffix,
                                                     FileNameOfPath(path));
    // The size is that of the expanded data, which is also what the words below hold.
    CRegistersLogicController::SetValue(information->GetCertSizeRegister() + suffix, expanded.size());
    // Words are numbered from 1, and word k takes bytes 2k - 2 and 2k - 1, high byte first. "AB"
    // gives 65 * 256 + 66 = 16706 in word 1. With an odd length the last low byte is 0.
    for (qsizetype k = 1; 2 * k - 2 < expanded.size(); ++k) {
        // The cast to an unsigned byte matters where char is signed: 0xFF would otherwise count as
        // -1 and not 255.
        const int high = static_cast<uint8_t>(expanded.at(2 * k - 2));
        const int low = 2 * k - 1 < expanded.size() ? static_cast<uint8_t>(expanded.at(2 * k - 1)) : 0;
        CRegistersLogicController::SetValue(
            information->GetCertData() + QStringLiteral("_%1").arg(k) + suffix, high * 256 + low);
    }
    return kFileLoaded;
}

// Compares against the cache as it is now, so it has to run before any new value is stored. A null
// list gives an empty result, which lets the caller test for emptiness without a null check.
SharedList<RegisterIdentification> GetChangedRegisters(const SharedList<RegisterIdentification>& list,
                                                       const TShownValue& shown)
{
    auto changed = MakeSharedList<RegisterIdentification>();
    if (!list) {
        return changed;
    }
    for (const auto& entry : std::as_const(*list)) {
        const QString id = entry->GetUniqueIdentifier();
        const int64_t value = shown(id);
        // No row, or no number in it, is no shown value: never a change.
        if (value == NoValue || value == CRegistersLogicController::GetValue(id)) {
            continue;
        }
        if (IsComposedText(id)) {
            // Composed texts reach their components as they are read back; no validation, no rule.
            continue;
        }
        changed->append(entry);
    }
    return changed;
}

SharedList<RegisterIdentification> GetWritableRegisters(const SharedList<RegisterIdentification>& list)
{
    auto writable = MakeSharedList<RegisterIdentification>();
    if (!list) {
        return writable;
    }
    for (const auto& entry : std::as_const(*list)) {
        if (CRegistersLogicController::IsWritable(entry->GetUniqueIdentifier())) {
            writable->append(entry);
        }
    }
    return writable;
}

// Keeps one value per entry, NoValue included, so that positions still match the list.
QList<int64_t> GetShownValues(const SharedList<RegisterIdentification>& list, const TShownValue& shown)
{
    QList<int64_t> values;
    for (const auto& entry : std::as_const(*list)) {
        values.append(shown(entry->GetUniqueIdentifier()));
    }
    return values;
}

// Caches all proposed values before checking the first one, so that checks and messages that read
// the cache see the new set together. Stops at the first refused value and reports its mnemonic
// and message. The values may be changed on success too, so the caller has to store the list it
// gets back.
TValidation ValidateValues(const SharedList<RegisterIdentification>& list, QList<int64_t>& values)
{
    TValidation result;
    const QList<int64_t> saved = CachedValues(list);
    PutValues(list, values);
    for (qsizetype i = 0; i < list->size() && i < values.size(); ++i) {
        const QString id = list->at(i)->GetUniqueIdentifier();
        if (!CRegistersLogicController::IsWritable(id)) {
            continue;
        }
        const int64_t value = values.at(i);
        // A missing value skips the word check and is treated as not fitting; the order of the
        // message branches below keeps the two cases apart.
        const bool missing = value == NoValue;
        const bool fits = !missing && CRegistersLogicController::FitsItsWord(id, value);
        if (fits && CRegistersLogicController::IsWithinLimits(id, value)) {
            continue;
        }
        // Some values that fail have a replacement, which is taken over without an error. It goes
        // into the list only; the cache is restored below anyway.
        if (const auto replacement = CRegistersLogicController::HiddenValueReplacement(id, value)) {
            values[i] = *replacement;
            continue;
        }
        result.ok = false;
        result.mnemonic = CRegistersLogicController::FindRegister(id)->GetInformation()->GetMnemonic();
        if (missing) {
            result.message =
                CTranslationController::GetText(kTextValueMissing)
                    .replace(QStringLiteral("[PARAM]"), CRegistersLogicController::ParameterText(id));
        } else if (!fits) {
            result.message = WordRangeMessage(id);
        } else {
            result.message =
                CTranslationController::GetText(kTextValueOutOfLimits)
                    .replace(QStringLiteral("[PARAM]"), CRegistersLogicController::ParameterText(id))
                    .replace(QStringLiteral("[VALUE]"), ShownText(id));
        }
        break;
    }
    // Reached after a refusal as well, because the loop is left by break and not by return.
    PutValues(list, saved);
    return result;
}

// Runs after the new decimal point is stored: the old decimals come in as a parameter, while the
// new ones are read from the cache during conversion. Each result is held to its limits before it
// is stored.
void RescaleToNewDecimals(int64_t oldDecimals)
{
    const SharedList<CRegister> registers =
        CConfigurationController::GetCurrentDevice().GetDeviceRegisters().GetRegisters();
    if (!registers) {
        return;
    }
    for (const auto& reg : std::as_const(*registers)) {
        const QString id = reg->GetInformation()->GetUniqueIdentifier();
        // The scan ends here instead of skipping one entry, so registers listed after the first
        // module register are left untouched.
        if (id.contains(kFirstModuleRegisterMark)) {
            break;
        }
        // Has to come before the cached value is read, so that a composed register is judged by
        // its current components.
        CRegistersLogicController::ComposeValue(id);
        const int64_t cached = CRegistersLogicController::GetValue(id);
        // Nothing shown, nothing to keep: a register without a value is not given one here.
        if (cached == NoValue || IsComposedText(id)) {
            continue;
        }
        int64_t value = cached;
        const SharedStringList options = CRegistersLogicController::GetOptionList(id, false);
        if (!options || options->isEmpty()) {
            // Input type 8 still uses the old decimals, type 9 does not. Without them the value is
            // only read and converted back with the register's own decimals.
            const bool scaledInput =
                CRegistersLogicController::GetValue(kInputType) < kFirstUnscaledInputType;
            value = ValueKeepingQuantity(*reg, id, cached,
                                         scaledInput && TakesDecimalsFromDecimalPoint(*reg)
                                             ? std::optional<int64_t>(oldDecimals)
                                             : std::nullopt);
        }
        // Registers with options reach this check too, though their value is not rescaled.
        if (!CRegistersLogicController::IsWithinLimits(id, value)) {
            value = CRegistersLogicController::GetViolatedLimit(id, value);
        }
        CRegistersLogicController::SetValue(id, value);
    }
}

// Stores the edited values only if all of them pass. The result tells three outcomes apart:
// nothing changed, changed but refused, and stored. Up to the single write to the cache, each
// return leaves the cached values as they were.
TApplication StoreEditedValues(const SharedList<RegisterIdentification>& displayed, const TShownValue& shown,
                               bool decimalPointChange)
{
    TApplication result;
    // The decimals the values were stored with, before the change is stored.
    const bool rescale = decimalPointChange && CConfigurationController::GetCurrentDevice().HasRack();
    const int64_t oldDecimals = rescale ? CRegistersLogicController::GetValue(kInputDecimalPoint) : NoValue;
    const auto changed = GetChangedRegisters(GetWritableRegisters(displayed), shown);
    if (changed->isEmpty()) {
        return result;
    }
    result.changed = true;
    QList<int64_t> values = GetShownValues(changed, shown);
    // Validation may put replacements into the values, so the decomposition below works with the
    // corrected ones.
    result.validation = ValidateValues(changed, values);
    if (!result.validation.ok) {
        return result;
    }
    const auto components = CRegistersLogicController::GetCompositionRegisters(changed);
    QList<int64_t> componentValues;
    if (!components->isEmpty()) {
        // A failed decomposition sets no message or mnemonic here; the caller only sees that
        // validation is not ok.
        if (CRegistersLogicController::DecomposeVirtualValues(changed, values, componentValues) != 0) {
            result.validation.ok = false;
            return result;
        }
        // Components have limits of their own, so a composed value that passed can still be
        // refused here.
        result.validation = ValidateValues(components, componentValues);
        if (!result.validation.ok) {
            return result;
        }
    }
    auto all = MakeSharedList<RegisterIdentification>();
    all->append(*changed);
    all->append(*components);
    // Appended in the same order as the registers above, so each value keeps the position of its
    // register.
    values.append(componentValues);
    // Everything is stored before the first rule runs, so a rule that reads another edited
    // register finds its new value.
    PutValues(all, values);
    // A decimal-point change rescales the device's values in place of the rules.
    for (qsizetype i = 0; !rescale && i < all->size(); ++i) {
        const QString id = all->at(i)->GetUniqueIdentifier();
        // The value handed to the rule below is read from the cache at that moment, since an
        // earlier rule in this loop may have changed it.
        const auto rule =
            CRegistersLogicController::FindRegister(id)->GetSpecialDependency().GetAfterWriteRule();
        if (rule) {
            try {
                (void)CRegistersLogicController::RunAfterWriteRule(
                    rule, CRegistersLogicController::GetValue(id), true);
            } catch (const CEvaluationError&) {
                // A rule that cannot be evaluated changes nothing; the value itself is stored.
            }
        }
    }
    // Without the decimals before the change there is nothing to rescale from.
    if (rescale && oldDecimals != NoValue) {
        RescaleToNewDecimals(oldDecimals);
    }
    const int device = CConfigurationController::GetCurrentDevice().GetIdentification().GetDeviceIdentifier();
    // Clamping comes last, so it also covers values that the rules or the rescaling have just
    // written.
    if (std::find(std::begin(kClampingDevices), std::end(kClampingDevices), device) !=
        std::end(kClampingDevices)) {
        ClampToLimits();
    }
    result.stored = true;
    return result;
}
} // namespace CEditApplication
