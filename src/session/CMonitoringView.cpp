/*
 * Turns cached register values into chart numbers, text lines, lamp states and a time axis. The
 * functions that take registers share one path: compose the value in the cache, take its display
 * text, convert or label it, then put NoValue back so that a later cycle cannot show an old
 * reading as new. The cycle's reads therefore have to be in the cache before they run. The time
 * axis, the lamp rules and the hexadecimal text depend on their arguments alone.
 */
#include "session/CMonitoringView.h"

#include <algorithm>
#include <iterator>

#include <QtCore/QLocale>

#include "logic/CComposedRegisters.h"
#include "logic/CConstraintChecks.h"
#include "logic/CNumberText.h"
#include "logic/CRegisterLookup.h"
#include "logic/CTextToValue.h"
#include "logic/CValueToText.h"
#include "model/CRegisterValueCache.h"
#include "services/CTranslationController.h"

namespace CMonitoringView {
namespace {
namespace RL = CRegistersLogicController;
constexpr int kInformationLines = 10;
constexpr int kHexMinimumDigits = 4;
constexpr int kTextError = 3305; // a chart value the device did not give

// The identifier has to name a register that carries information, because both lookups are
// dereferenced directly.
QString ExpandedName(const QString& identifier)
{
    return CTranslationController::Translate(
        RL::FindRegister(identifier)->GetInformation()->GetExpandedName());
}
} // namespace

bool IsLeftAxisUnit(const QString& unit)
{
    // Upper-casing makes the match independent of case, and the marker may stand anywhere in the
    // entry.
    const QString upper = unit.toUpper();
    return upper.contains(QStringLiteral("HR_")) || upper.contains(QStringLiteral("VR_"));
}

// Tries up to three readings in turn, and a later one runs only if those before it failed. If the
// first two refuse "12,5", the third reads it as 12.5. Empty or non-numeric text fails them all
// and gives no value.
std::optional<double> ChartNumber(const QString& displayText)
{
    const QString text = displayText.trimmed();
    double value = 0;
    bool ok = CNumberText::TryReadFloat(text, value);
    if (!ok) {
        value = QLocale::c().toDouble(text, &ok);
    }
    if (!ok) {
        // Descriptions write decimals with a comma whatever the user's locale.
        value = QLocale::c().toDouble(QString(text).replace(QLatin1Char(','), QLatin1Char('.')), &ok);
    }
    return ok ? std::optional<double>(value) : std::nullopt;
}

TChartValue TakeChartValue(const QString& identifier)
{
    TChartValue result;
    // Composing has to come before the display text is taken, since the text is built from the
    // cached value.
    RL::ComposeValue(identifier);
    const QString text = RL::GetDisplayText(identifier, false, false);
    if (text.isEmpty()) {
        result.text = CTranslationController::GetText(kTextError);
        RL::SetValue(identifier, RL::NoValue);
        return result;
    }
    // The chart plots the number, not the unit the register's text carries around it.
    const AffixAppend affixes = RL::FindRegister(identifier)->GetVisualFormatting().GetAffixAppend();
    QString number = text;
    // An affix is removed only if the text really carries it, so with the suffix " °C" both "21.5
    // °C" and "21.5" leave "21.5".
    if (!affixes.GetPrefix().isEmpty() && number.startsWith(affixes.GetPrefix())) {
        number.remove(0, affixes.GetPrefix().size());
    }
    if (!affixes.GetSuffix().isEmpty() && number.endsWith(affixes.GetSuffix())) {
        number.chop(affixes.GetSuffix().size());
    }
    result.value = ChartNumber(number);
    if (!result.value) {
        result.text = CTranslationController::GetText(kTextError);
        return result;
    }
    // The label is formatted from the parsed number, so it shows what is plotted, without prefix
    // or suffix.
    result.text = CNumberText::FormatGeneral(*result.value);
    result.title =
        CTranslationController::Translate(RL::FindRegister(identifier)->GetInformation()->GetMnemonic());
    RL::SetValue(identifier, RL::NoValue);
    return result;
}

QStringList BuildInformationTexts(const SharedList<RegisterIdentification>& shown, QStringList lines,
                                  const std::function<bool()>& stop)
{
    // Padding first guarantees that index k below exists for the first ten registers, even if the
    // caller starts with an empty list.
    while (lines.size() < kInformationLines) {
        lines.append(QString());
    }
    if (!shown) {
        return lines;
    }
    const auto stopped = [&stop] { return stop && stop(); };
    int k = 0;
    for (const auto& entry : std::as_const(*shown)) {
        if (stopped()) {
            return lines;
        }
        const QString id = entry->GetUniqueIdentifier();
        RL::ComposeValueUnsigned(id);
        QString value = CTranslationController::Translate(RL::GetDisplayText(id, false, false));
        value.replace(QLatin1Char(','), QLatin1Char('.'));
        // Registers from the eleventh on are still composed, though they get no line, and the
        // second loop clears the dynamic ones among them too.
        if (k < kInformationLines) {
            lines[k] = CTranslationController::LabelValue(ExpandedName(id), value);
        }
        ++k;
    }
    // Clearing waits for a second pass, so no register loses its value while another in the list
    // is still to be composed. A stop during either loop leaves the remaining dynamic values in
    // the cache.
    for (const auto& entry : std::as_const(*shown)) {
        if (stopped()) {
            return lines;
        }
        if (RL::IsDynamic(entry->GetUniqueIdentifier())) {
            RL::SetValue(entry->GetUniqueIdentifier(), RL::NoValue);
        }
    }
    return lines;
}

TLamp IoLamp(int64_t value)
{
    if (value == RL::NoValue) {
        return TLamp::Grey;
    }
    // Judges the low 32 bits as a signed number: 1 is green, while 0xFFFFFFFF becomes -1 and stays
    // grey.
    return static_cast<int32_t>(static_cast<uint32_t>(value)) > 0 ? TLamp::Green : TLamp::Grey;
}

TLamp StatusLamp(int64_t rawValue, int ledColor)
{
    if (rawValue == 0 || rawValue == RL::NoValue) {
        return TLamp::Grey;
    }
    return ledColor == 0 ? TLamp::Red : TLamp::Green;
}

QString HexText(int64_t value)
{
    if (value == RL::NoValue) {
        return QString();
    }
    // The cast to unsigned makes a negative value print as its 64-bit two's complement. 26 gives
    // "0x001A", and -1 gives "0x" followed by sixteen F.
    return QStringLiteral("0x") + QString::number(static_cast<quint64>(value), 16)
                                      .toUpper()
                                      .rightJustified(kHexMinimumDigits, QLatin1Char('0'));
}

TStatusRow StatusRow(const QString& identifier, int representation, int ledColor)
{
    TStatusRow row;
    RL::ComposeValueUnsigned(identifier);
    int64_t raw = RL::NoValue;
    const QString display = RL::GetDisplayText(identifier, false, false);
    // The lamp is judged by the number behind the display text, not by the cached value itself.
    // Text that does not convert counts as no value, which gives a grey lamp.
    if (RL::TextToValue(identifier, display, raw) != 0) {
        raw = RL::NoValue;
    }
    if (representation == kRepresentationHex) {
        row.setText = true;
        row.text = HexText(RL::GetValue(identifier));
        row.lampVisible = false;
    } else if (representation == kRepresentationText) {
        RL::ComposeValue(identifier);
        row.setText = true;
        row.text = CTranslationController::LabelValue(
            ExpandedName(identifier),
            CTranslationController::Translate(RL::GetDisplayText(identifier, false, false)));
        row.keepLamp = true;
    } else {
        row.lamp = StatusLamp(raw, ledColor);
    }
    // Has to stay last, because the hexadecimal and text branches read the cache again.
    if (RL::IsDynamic(identifier)) {
        RL::SetValue(identifier, RL::NoValue);
    }
    return row;
}

TTimeAxis TimeAxis(int64_t firstMs, int64_t lastMs)
{
    // Steps a reader of a clock counts in: multiples of the 5-second step, then of minutes and hours.
    static constexpr int64_t kSteps[] = {5000,    10000,   15000,    30000,    60000,
                                         120000,  300000,  600000,   900000,   1800000,
                                         3600000, 7200000, 21600000, 43200000, 86400000};
    // The % operator takes the sign of its left operand, so negative times need one step more:
    // -3000 with step 5000 has rest -3000 and gives -5000.
    const auto floorTo = [](int64_t ms, int64_t step) {
        const int64_t rest = ms % step;
        return rest < 0 ? ms - rest - step : ms - rest;
    };
    // A last time before the first is raised to it, so the span cannot be negative.
    lastMs = std::max(lastMs, firstMs);
    TTimeAxis axis;
    int64_t step = kSteps[0];
    for (size_t k = 0;; ++k) {
        // Past the one-day entry the step doubles, so the loop ends however long the span is.
        step = k < std::size(kSteps) ? kSteps[k] : step * 2;
        axis.firstMs = floorTo(firstMs, step);
        const int64_t end = floorTo(lastMs, step);
        // An end already on a label stays there, otherwise it moves to the next one. From 7000 to
        // 12000 with step 5000 the axis runs from 5000 to 15000 with 3 labels. A single point at
        // 10000 gets 10000 to 15000.
        axis.lastMs = std::max(end == lastMs ? end : end + step, axis.firstMs + step);
        const int64_t intervals = (axis.lastMs - axis.firstMs) / step;
        // There is one label more than intervals, hence the strict comparison. From 0 to 60000,
        // step 5000 would need 13 labels, so step 10000 is taken, with 7.
        if (intervals < kMaxTimeLabels) {
            axis.tickCount = static_cast<int>(intervals + 1);
            return axis;
        }
    }
}
} // namespace CMonitoringView
