// What the monitoring screen shows for a value of the cache: the chart's numbers and axis, the
// information lines, the lamps and texts of the status rows. Free functions over the value cache;
// they run on the main thread while the polling worker waits.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QtCore/QString>
#include <QtCore/QStringList>

#include "model/RegisterIdentification.h"
#include "model/SharedList.h"

namespace CMonitoringView {
enum class TLamp
{
    Empty, // no picture (a text row before its first value)
    Grey,
    Green,
    Red,
};

/// Status-group representations; any other value is a lamp.
inline constexpr int kRepresentationText = 0;
inline constexpr int kRepresentationHex = 2;

/// Points each chart series keeps: the oldest go first, so a screen left open for days does not
/// grow without bound (an hour at one cycle a second).
inline constexpr int kChartPointsPerSeries = 3600;

/// Labels of the chart's time axis fall on whole multiples of this step.
inline constexpr int64_t kTimeLabelStepMs = 5000;
/// The most labels the time axis shows; a longer span takes a longer step (10 s, 15 s, 30 s, 1 min…).
inline constexpr int kMaxTimeLabels = 12;

struct TTimeAxis
{
    int64_t firstMs = 0; // on a label
    int64_t lastMs = 0;  // on a label
    int tickCount = 2;   // labels, both ends included
};
/// The time axis for points from `firstMs` to `lastMs` (milliseconds since the epoch): both ends moved
/// out to a label, the labels evenly kTimeLabelStepMs or a multiple of it apart, at least one step wide.
TTimeAxis TimeAxis(int64_t firstMs, int64_t lastMs);

/// True when the chart unit entry names a register (so its series goes on the left axis).
bool IsLeftAxisUnit(const QString& unit);

/// The display text of a chart value as a number: the user's format, else the C format.
std::optional<double> ChartNumber(const QString& displayText);

struct TChartValue
{
    std::optional<double> value; // empty: "Error", no point
    QString title;               // the register's translated mnemonic
    QString text;                // what the value label shows
};
/// The chart value of a register now, and its cached value cleared (so that only a fresh read shows
/// next time). A display text that is no number leaves the cache as it is and reports no value.
TChartValue TakeChartValue(const QString& identifier);

/// The ten information lines after this cycle: `lines` as they were, with line k set to "name: value"
/// for the k-th register of `shown` (the eleventh on are not shown); dynamic registers are cleared
/// afterwards. `stop` is asked before each register.
QStringList BuildInformationTexts(const SharedList<RegisterIdentification>& shown, QStringList lines,
                                  const std::function<bool()>& stop = {});

/// The I/O lamp of a cached bit: green when above 0, grey otherwise or without a value.
TLamp IoLamp(int64_t value);
/// A status lamp: grey for 0 and for a register without a value, else red (colour 0) or green.
TLamp StatusLamp(int64_t rawValue, int ledColor);
/// "0x" and the value in upper-case hexadecimal, at least 4 digits (16 for a negative value); empty
/// for no value.
QString HexText(int64_t value);

struct TStatusRow
{
    bool setText = false; // false: the label keeps its name
    QString text;
    bool lampVisible = true;
    TLamp lamp = TLamp::Empty;
    bool keepLamp = false; // a text row leaves its lamp as it was
};
/// The row of a status-group register after this cycle's read; clears a dynamic register's value.
TStatusRow StatusRow(const QString& identifier, int representation, int ledColor);
} // namespace CMonitoringView
