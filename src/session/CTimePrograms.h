// Time programs of a device: the step records shown and edited, the key rules and checks of the step
// editor, and the reading and storing of a program's registers through the value cache. Widget-free;
// main thread (it reads and writes the value cache and runs rules).
#pragma once

#include <cstdint>

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include "model/RASInformation.h"
#include "model/SharedList.h"
#include "model/Statement.h"

/// One step of a time program, as the list page and the editor pass it between them.
struct Step_Info
{
    int Index = 0;
    QString Rate;
    QString SetPoint;
    /// The time register's value divided by 60, in the user's locale.
    QString Time;
    int Event = 0;
    QString RateRegister;
    QString SetPointRegister;
    QString TimeRegister;
    QString EventRegister;
    QString PreviousTimeRegister;
    SharedList<Statement> SetValueList;
};

struct RTS_Program
{
    QString Name;
    QList<Step_Info> Steps;
};

namespace CTimePrograms {
inline constexpr int kTextOutOfLimits = 200;
inline constexpr int kTextNotANumber = 201;
inline constexpr int kTextZeroTime = 283;
/// The name of a program beyond the device's program names: "[N]" is the program number.
inline constexpr int kTextProgramNumber = 2092;

/// The key that reaches a step field, or the bell character. Rate and time take digits, copy, paste,
/// backspace and one decimal separator; the set point also one "-".
QChar FilterStepKey(QChar key, const QString& text, bool allowMinus, QChar decimalSeparator);

/// The step time text of a time register value: minutes, with the seconds as a fraction.
QString TimeText(int64_t seconds);
/// The minutes of a time register value as a field of at most length characters shows them: rounded
/// to the places that fit, so that the text still reads back as the same seconds.
QString TimeFieldText(int64_t seconds, int length);
/// Minutes typed in the user's locale as the register's seconds, to the nearest second (a text of
/// shortened minutes such as 0.3333 is 20 s); false when the text is no number.
bool SecondsOfTimeText(const QString& text, int64_t& seconds);

/// The result of checking one step's fields.
struct TStepCheck
{
    /// 0 when every value may be stored, else the message text number.
    int messageId = 0;
    /// The message with its placeholders filled (empty when messageId is 0).
    QString message;
    int64_t rate = 0;
    int64_t setPoint = 0;
    int64_t timeSeconds = 0;
    /// The rate and set point as the registers show their values.
    QString rateText;
    QString setPointText;
};
/// Checks a step's three texts against their registers: rate and set point are converted with the
/// register's own format and the raw value to be stored is tested against its limits; the time must be
/// a number of minutes above 0 whose seconds the time register accepts. Stores nothing.
TStepCheck CheckStep(const Step_Info& step, const QString& rateText, const QString& setPointText,
                     const QString& timeText);

/// The display text the register would show for the value; the cache is left as it was.
QString DisplayTextOfValue(const QString& uniqueIdentifier, int64_t value);

/// Whether program j is on the device: its first step's time is above 0 (no value counts as present).
bool IsProgramPresent(const RTSInformation& rts, int program);
/// The steps of program j from the value cache (SegmentsByProgram of them, at most its segments).
QList<Step_Info> ReadProgramSteps(const RTSInformation& rts, int program);
/// The programs the description has: TotalPrograms, at most its program list.
int TotalPrograms(const RTSInformation& rts);

/// Entry i of the program names; beyond them the program's number in text 2092.
QString ProgramName(const QStringList& names, int index);

/// Stores a program's steps: every value is converted first (rate and set point with their registers'
/// formats, time as minutes × 60 to the nearest second); a text that does not convert stores nothing and returns false with
/// the message. Then the values go to the cache and the rate's after-write rule and the step's set-value
/// statements run.
bool StoreProgram(const QList<Step_Info>& steps, QString* errorMessage);

/// Sets the five registers of every step to 0 (a deleted program).
void ClearProgram(const QList<Step_Info>& steps);
} // namespace CTimePrograms
