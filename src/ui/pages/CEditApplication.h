// Applying edited values of a list page to the value cache: which shown values are changes, their
// validation against the register limits, storing them with the after-write rules, and reading a
// row's text back as a raw value. Plain functions over the value cache; no widget. Main thread.
#pragma once

#include <cstdint>
#include <functional>

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include "model/RegisterIdentification.h"
#include "model/SharedList.h"

namespace CEditApplication {
/// Texts of the validation messages.
inline constexpr int kTextValueOutOfLimits = 200;
inline constexpr int kTextValueMissing = 201;

/// The raw value a row shows for a register; NoValue when no row shows it or its text is no number.
using TShownValue = std::function<int64_t(const QString& uniqueIdentifier)>;

/// The raw value of a numeric row's text: an empty text, "," or "." counts as "0"; a text that is not a
/// number in the user's locale, or that the register cannot take, gives NoValue.
int64_t ValueOfNumberText(const QString& uniqueIdentifier, const QString& text);
/// Minutes of a time row's "hh:mm" text (blanks count as zeros); NoValue when it is no time.
int64_t ValueOfTimeText(const QString& text);
/// The raw value of option `index` of the register's option list; NoValue outside the list.
int64_t ValueOfOption(const QString& uniqueIdentifier, int index);
/// The option list position of a raw value (the inverse of ValueOfOption); -1 when none has it.
int OptionIndexOfValue(const QString& uniqueIdentifier, int64_t value);

/// Every line feed not preceded by a carriage return becomes the pair 13, 10.
QByteArray ExpandLineEnds(const QByteArray& data);
/// The file name of a path, with its extension.
QString FileNameOfPath(const QString& path);
/// Results of LoadFileRegister.
inline constexpr int kFileLoaded = 0;
inline constexpr int kFileIgnored = 1;    // an empty path or no virtual register: nothing happened
inline constexpr int kFileTooLarge = 2;   // only the file register got 0
inline constexpr int kFileUnreadable = 3; // nothing changed
/// The largest file LoadFileRegister takes: 4095 bytes.
inline constexpr qint64 kMaxFileRegisterBytes = 4095;
/// Loads a file into a file register's components: enable, name, size and data registers, two bytes a
/// register, big-endian. A file not smaller than the register's maximum size, or larger than
/// kMaxFileRegisterBytes, only gives the file register 0. A file that cannot be read (missing, no
/// permission, a folder or a device) changes nothing: loaded as empty, it would replace the device's
/// file with nothing. *message (when given) then tells the user why. moduleSlot > 0 names the
/// components of that slot's module copy.
[[nodiscard]] int LoadFileRegister(const QString& uniqueIdentifier, const QString& path, int moduleSlot,
                                   QString* message = nullptr);

/// The registers of the list whose shown value is a value and differs from the cached one.
SharedList<RegisterIdentification> GetChangedRegisters(const SharedList<RegisterIdentification>& list,
                                                       const TShownValue& shown);
/// The registers of the list that are writable now, in order.
SharedList<RegisterIdentification> GetWritableRegisters(const SharedList<RegisterIdentification>& list);
QList<int64_t> GetShownValues(const SharedList<RegisterIdentification>& list, const TShownValue& shown);

struct TValidation
{
    bool ok = true;
    QString message;  ///< text 200 or 201 filled in; empty when ok
    QString mnemonic; ///< of the refused register
};

/// Checks the candidate values of the writable registers against their limits, with every candidate
/// in the cache meanwhile (limits may depend on each other); the cache is as before afterwards. A
/// hidden register's invalid value is replaced by its default in `values`; the first displayable one
/// refuses the whole list.
TValidation ValidateValues(const SharedList<RegisterIdentification>& list, QList<int64_t>& values);

struct TApplication
{
    bool changed = false; ///< something was to be applied
    bool stored = false;  ///< the values reached the cache
    TValidation validation;
};

/// The application of a page's edits: the changed writable registers of `displayed` and the
/// components of changed composed registers are validated, then stored in list order, and their
/// after-write rules run. When decimalPointChange is set on a rack device, no rule runs: the device's
/// own registers are rescaled to the new decimals instead (RescaleToNewDecimals, with the decimals
/// cached before the application). Device identifiers 74 and 77 then clamp every cached value to its
/// limits.
TApplication StoreEditedValues(const SharedList<RegisterIdentification>& displayed, const TShownValue& shown,
                               bool decimalPointChange = false);

/// After the decimal point of a rack device's inputs changed from oldDecimals: each register of the
/// device's own part (the registers before the first module register) keeps the quantity it showed.
/// A register whose decimals come from a decimal-point register is read with the old decimals (unless
/// the input type is not scaled) and converted back with its decimals now; option registers, texts
/// and registers without a value keep their value; every value is then held to its limits.
void RescaleToNewDecimals(int64_t oldDecimals);
} // namespace CEditApplication
