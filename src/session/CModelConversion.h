// Converting the open configuration to another hardware variant, to the newest loaded firmware of its
// product, or to another product through a conversion table. Free functions over the current device,
// the value cache and the main window's copy of the description; nothing reaches a device or a file.
// A conversion either completes or leaves all three as they were. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QtCore/QString>

#include "model/Device.h"
#include "model/PAInformation.h"
#include "model/SharedList.h"

class IniFile;

namespace CModelConversion {
inline constexpr int kConversionOk = 0;
/// A number that does not convert: a default value, a variant's type value, a table entry, or a
/// value without an entry in its register's table.
inline constexpr int kConversionBadNumber = 1;
/// No loaded description is the product the chosen entry names.
inline constexpr int kConversionNoTarget = 2;
/// The conversion table of the pair exists but cannot be read (TFailure: the file and why).
inline constexpr int kConversionTableUnreadable = 3;

/// Where a conversion stopped: the register and the value that could not be converted.
struct TFailure
{
    QString registerId;
    QString value;
};

/// A value of the open configuration that the converted one does not hold as it was.
struct TNotCarried
{
    enum class Reason
    {
        NoRegister,          ///< the new model has no register of that identifier
        MappedToMissing,     ///< the table sends it to a register the new model does not have
        OutsideLimits,       ///< carried, but outside the new model's limits
        HiddenOutsideLimits, ///< carried to a register not shown now, outside its limits
        NoOption,            ///< carried, but none of the new model's options
    };
    Reason reason = Reason::NoRegister;
    QString identifier; ///< the register it was carried to, or the old one when it has no place
    QString name;       ///< the register as messages name it (name and mnemonic), in the old model
                        ///< for a value with no place
    QString value;      ///< the value as the screen shows it
    QString target;     ///< MappedToMissing: where the table sends it
};
using TNotCarriedList = std::vector<TNotCarried>;

/// The main window's own copy of the current description, which a conversion changes with the
/// current device.
struct TDescriptionCopy
{
    std::function<Device()> get;
    std::function<void(const Device&)> set;
};

/// One description per run of equal device identifiers: the one with the highest firmware version,
/// the earlier one of equal versions; input order kept.
SharedList<Device> SelectNewestDescriptions(const SharedList<Device>& descriptions);

/// Every register of the current description except the authentication register back to its
/// default, the variant register of the entry (by identification, any letter case) to the entry's
/// value. An unknown identification changes nothing. Nothing is written when a number fails.
[[nodiscard]] int ApplyVariantDefaults(const QString& identification,
                                       const SharedList<PAInformation>& entries, TFailure& failure);

/// Makes newDevice current keeping the values of the registers both descriptions share; new registers
/// start at their defaults. On a failure everything is as before.
/// notCarried (when given) lists the values the new description does not take as they were.
[[nodiscard]] int ConvertToNewFirmware(const QString& identification,
                                       const SharedList<PAInformation>& variants, const Device& newDevice,
                                       const TDescriptionCopy& copy, TFailure& failure,
                                       TNotCarriedList* notCarried = nullptr);

/// Makes newDevice current and carries the old values over through the conversion table. A register
/// without a value stays without one. On a failure everything is as before.
/// notCarried (when given) lists the writable values with no place in the new description and those
/// carried that it does not take (outside its limits, none of its options).
[[nodiscard]] int ConvertRegisters(const QString& identification, const SharedList<PAInformation>& entries,
                                   const IniFile& table, const Device& newDevice,
                                   const TDescriptionCopy& copy, TFailure& failure,
                                   TNotCarriedList* notCarried = nullptr);

/// The conversion table of a pair of device identifiers ("512_528.ini" in the folder).
QString ConversionFileName(const QString& folder, uint16_t oldIdentifier, uint16_t newIdentifier);
/// The shipped tables beside the program.
QString ConversionFolder();

/// The longest loaded product name the entry's description begins with (both trimmed); empty when
/// none does.
QString TargetProduct(const QString& description, const SharedList<Device>& descriptions);

/// What applying a chosen entry does.
struct TChoice
{
    enum class Kind
    {
        None,            ///< no loaded description is the product named
        VariantDefaults, ///< same product and firmware
        NewFirmware,     ///< same product, another firmware
        Table,           ///< another product
    };
    Kind kind = Kind::None;
    QString code;          ///< the entry's identification
    QString targetProduct; ///< the product named (what the description begins with when none matches)
    std::shared_ptr<Device> newDevice;
};

/// The item text "code - description" of an entry.
QString ItemText(const PAInformation& entry);
/// Choose for an entry by its description as the interface description states it: a translated
/// description need not begin with the product's name.
TChoice ChooseEntry(const PAInformation& entry, const Device& current, const SharedList<Device>& catalogue);
/// Decides the procedure for an item text against the current device and the loaded descriptions
/// (catalogue order).
TChoice Choose(const QString& itemText, const Device& current, const SharedList<Device>& catalogue);
/// The newest loaded description of the current product, kept in its variant: the code of the
/// current variant (may be empty).
TChoice ChooseNewestFirmware(const QString& currentVariantCode, const Device& current,
                             const SharedList<Device>& catalogue);

/// Runs the choice: variant defaults, newer firmware or the table of conversionFolder. A table that
/// exists but cannot be read converts nothing.
[[nodiscard]] int Apply(const TChoice& choice, const SharedList<PAInformation>& variants,
                        const SharedList<PAInformation>& conversions, const QString& conversionFolder,
                        const TDescriptionCopy& copy, TFailure& failure,
                        TNotCarriedList* notCarried = nullptr);
} // namespace CModelConversion
