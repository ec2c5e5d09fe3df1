/*
 * Decides how a register's row looks and turns what the user picks or types into a raw value. The
 * option count picks the row kind, which in turn gives the panel height. Key filtering and length
 * limits follow the rules of the list rows, so both kinds of row accept the same input. Option
 * positions and typed text both go through the register's own text conversion, and an empty
 * optional means there is nothing to report. Nothing here writes to the value cache.
 */
#include "ui/pages/CBasicRows.h"

#include <algorithm>

#include "logic/CConversionResult.h"
#include "logic/COptionLists.h"
#include "logic/CRegisterLookup.h"
#include "logic/CTextToValue.h"
#include "logic/CValueToText.h"
#include "model/CRegisterValueCache.h"
#include "model/Register.h"
#include "model/RegisterInformation.h"
#include "session/CTimePrograms.h"
#include "services/CTranslationController.h"
#include "ui/pages/CRegisterRows.h"

namespace CBasicRows {
namespace {
constexpr int kFewestComboOptions = 5;
constexpr int kTextOutOfLimits = 200;
constexpr int kTextNoValue = 201;
} // namespace

// No options gives an edit, 4 still give radio buttons and 5 give a combo.
TRowKind KindForOptionCount(qsizetype options)
{
    if (options <= 0) {
        return TRowKind::Edit;
    }
    return options < kFewestComboOptions ? TRowKind::RadioButton : TRowKind::Cbb;
}

int PanelHeight(TRowKind kind, qsizetype options)
{
    if (kind == TRowKind::RadioButton) {
        // One option height is added on top of the options, so three options need 30 + 90 = 120.
        return kOptionHeight + kOptionHeight * static_cast<int>(options);
    }
    return kEditRowHeight;
}

int DropDownHeight(int designHeight, qsizetype items)
{
    int height = designHeight;
    // The limit is tested before each step, so the result can pass it: from 120 the height goes
    // 170, 220, 270 and ends at 320. A design height of 300 or more is returned unchanged.
    for (qsizetype i = 0; i < items && height < kDropDownLimit; ++i) {
        height += kDropDownStep;
    }
    return height;
}

bool IsTextMode(const CRegister& reg)
{
    // The cast yields null for a register that is not virtual, and that counts as numeric mode.
    const auto information = std::dynamic_pointer_cast<VirtualInformation>(reg.GetInformation());
    return information && information->GetStringConcatenation() == QLatin1String("1");
}

QChar FilterKey(QChar key, const QString& text, bool textMode, int valueType, QChar decimalSeparator)
{
    // The same keys as a list row of the same register: an address ("10.1.2.3") takes its points.
    return CRegisterRows::FilterValueKey(key, text, textMode,
                                         textMode ? valueType : CRegisterRows::kValuePlain, decimalSeparator);
}

int TypingLimit(const CRegister& reg, bool textMode)
{
    if (!textMode) {
        return kTypingLimit;
    }
    // An IPv4 editor has its own length constant; other text registers use the limit from their
    // row settings.
    const CRegisterRows::TRowSettings settings = CRegisterRows::ChooseRowSettings(reg, false);
    return settings.valueType == CRegisterRows::kValueIpv4 ? CRegisterRows::kIpv4MaxLength
                                                           : settings.maxLength;
}

// The comparison is exact and case-sensitive, and the first of two equal texts wins.
int PositionOfText(const QStringList& items, const QString& shownText) { return items.indexOf(shownText); }

std::optional<int64_t> OptionValue(const QString& uniqueIdentifier, int position)
{
    const SharedStringList options = CRegistersLogicController::GetOptionList(uniqueIdentifier, false);
    // A combo without a selection reports -1, which ends here together with a missing list and a
    // position past the end.
    if (!options || position < 0 || position >= options->size()) {
        return std::nullopt;
    }
    int64_t value = 0;
    if (CRegistersLogicController::TextToValue(uniqueIdentifier, options->at(position), value) !=
        CRegistersLogicController::kConversionOk) {
        return std::nullopt;
    }
    return value;
}

// Completes the typed text to the form the register would show and lets the register's conversion
// read it. With a suffix of " ms", "12" is read as "12 ms", while "12 ms" is left as it is.
std::optional<int64_t> TypedValue(const QString& uniqueIdentifier, const QString& text)
{
    const QString typed = text.trimmed().isEmpty() ? QStringLiteral("0") : text.trimmed();
    // A lone sign or separator is no number yet: nothing to report. (Affixes the row shows, as in
    // "5 ms", are the register's own and its conversion takes them off.)
    if (std::none_of(typed.cbegin(), typed.cend(), [](QChar c) { return c.isDigit(); })) {
        return std::nullopt;
    }
    // The row shows the register's unit; digits typed over the whole text come without it.
    const AffixAppend affixes =
        CRegistersLogicController::FindRegister(uniqueIdentifier)->GetVisualFormatting().GetAffixAppend();
    QString shown = typed;
    if (!affixes.GetPrefix().isEmpty() && !shown.startsWith(affixes.GetPrefix())) {
        shown.prepend(affixes.GetPrefix());
    }
    // The suffix is looked for anywhere in the text, unlike the prefix, which has to stand at the
    // start.
    if (!affixes.GetSuffix().isEmpty() && !shown.contains(affixes.GetSuffix())) {
        shown.append(affixes.GetSuffix());
    }
    int64_t value = 0;
    // A conversion can succeed and still give the marker for no value, so both results are tested.
    if (CRegistersLogicController::TextToValue(uniqueIdentifier, shown, value) !=
            CRegistersLogicController::kConversionOk ||
        value == CRegistersLogicController::NoValue) {
        return std::nullopt;
    }
    return value;
}
// Names the parameter in quotes, with the mnemonic in brackets if there is one, as in "Speed"
// (P1). The value shown is the one passed in, so the cache need not hold it.
QString RefusalMessage(const QString& uniqueIdentifier, int64_t value)
{
    const auto information = CRegistersLogicController::FindRegister(uniqueIdentifier)->GetInformation();
    QString parameter = QLatin1Char('"') + CTranslationController::Translate(information->GetExpandedName()) +
                        QLatin1Char('"');
    if (!information->GetMnemonic().isEmpty()) {
        parameter += QStringLiteral(" (") + information->GetMnemonic() + QLatin1Char(')');
    }
    if (value == CRegistersLogicController::NoValue) {
        return CTranslationController::GetText(kTextNoValue).replace(QStringLiteral("[PARAM]"), parameter);
    }
    // The refused value, as the list rows name it; the cache keeps its own.
    const QString refused =
        CTranslationController::Translate(CTimePrograms::DisplayTextOfValue(uniqueIdentifier, value));
    return CTranslationController::GetText(kTextOutOfLimits)
        .replace(QStringLiteral("[PARAM]"), parameter)
        .replace(QStringLiteral("[VALUE]"), refused);
}
} // namespace CBasicRows
