/*
 * Moves the current configuration to another variant, firmware or product while keeping as many of
 * its values as possible. The Choose functions turn a selection into a TChoice, and Apply runs the
 * matching conversion. The conversions work on shared state, the controller's current device and
 * the register value cache, so their order matters: old values and names are read first, then the
 * new description becomes current, defaults are stored, and the old values are written over them.
 * A conversion that replaces the description takes a TSnapshot beforehand and restores it when a
 * step fails. Values that found no place or were not accepted are reported through the optional
 * notCarried list.
 */
#include "session/CModelConversion.h"

#include <optional>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QStringList>

#include "logic/CConstraintChecks.h"
#include "logic/CRegisterLookup.h"
#include "logic/CTextToValue.h"
#include "logic/CValueToText.h"
#include "model/CRegisterValueCache.h"
#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "services/IniFile.h"
#include "session/CConfigurationFileReader.h"

namespace CModelConversion {
namespace {
namespace RL = CRegistersLogicController;

// Old register identifier to new one. An entry naming the register itself means that its value,
// not its name, changes, through the table section called after that register.
const QString kUniqueIdSection = QStringLiteral("Unique_ID");
// The keys of this section and the next are register identifiers; their values are not read.
const QString kPrioritySection = QStringLiteral("Priority");
const QString kNoWritingSection = QStringLiteral("No_writing");

/// The current device, the main window's copy and the value cache as they were before a conversion.
class TSnapshot
{
public:
    // Must be built before MakeCurrent runs, because it copies whatever is current at that moment.
    explicit TSnapshot(const TDescriptionCopy& copy)
        : m_copy(copy)
        , m_device(CConfigurationController::GetCurrentDevice())
        , m_cache(RL::TakeSnapshot())
    {
        // Without a getter m_description stays empty, and Restore then leaves the main window's
        // copy alone.
        if (m_copy.get) {
            m_description = m_copy.get();
        }
    }

    // Puts back together what a failed conversion may have changed: the description, the main
    // window's copy of it and the cached values. Restoring one without the others would leave
    // values that belong to a different set of registers.
    void Restore() const
    {
        // Not through SetCurrentDevice: that would seed the password register once more.
        CConfigurationController::GetCurrentDeviceRef() = m_device;
        if (m_description && m_copy.set) {
            m_copy.set(*m_description);
        }
        RL::RestoreSnapshot(m_cache);
    }

private:
    TDescriptionCopy m_copy;
    Device m_device;
    std::optional<Device> m_description;
    RL::CacheSnapshot m_cache;
};

// Accepts decimal text within the range of int, although the result is wider: "3000000000", "12x"
// and empty text all give no value. Callers that treat an empty default as zero must replace it
// first.
std::optional<int64_t> ReadNumber(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<int64_t>(value) : std::nullopt;
}

// Returns the error code so that a caller can record the cause and leave in one statement.
int Fail(TFailure& failure, const QString& registerId, const QString& value)
{
    failure.registerId = registerId;
    failure.value = value;
    return kConversionBadNumber;
}

/// The unique identifiers of the description's registers in order, with or without its
/// authentication register.
QStringList RegisterIdentifiers(const Device& device, bool withAuthentication)
{
    // The order is part of the result: SaveValues and the conversion loops pair identifier i with
    // value i.
    QStringList identifiers;
    const QString authentication = device.GetDeviceRegisters().GetProtectionRegisters().GetAutentication();
    if (const SharedList<CRegister> registers = device.GetDeviceRegisters().GetRegisters()) {
        for (const std::shared_ptr<CRegister>& reg : std::as_const(*registers)) {
            const QString identifier = reg->GetInformation()->GetUniqueIdentifier();
            if (withAuthentication || identifier != authentication) {
                identifiers.append(identifier);
            }
        }
    }
    return identifiers;
}

// Includes the authentication register, so an old register mapped onto it counts as having a
// place.
QSet<QString> IdentifierSet(const Device& device)
{
    const QStringList identifiers = RegisterIdentifiers(device, true);
    return QSet<QString>(identifiers.cbegin(), identifiers.cend());
}

/// A register as messages name it and its value as the screen shows it, under the current description.
TNotCarried Described(TNotCarried::Reason reason, const QString& identifier)
{
    TNotCarried item;
    item.reason = reason;
    item.identifier = identifier;
    item.name = RL::ParameterText(identifier);
    item.value = CTranslationController::Translate(RL::GetDisplayText(identifier, false, false));
    return item;
}

/// Whether the register holds its description's default (the current description's).
bool HoldsDefault(const QString& identifier)
{
    // The identifier must exist in the current description, since the register found is used
    // without a check. An empty default counts as 0; a default that is no number matches nothing,
    // so the value then counts as set by someone.
    const QString text = RL::FindRegister(identifier)->GetInformation()->GetDefaultValue();
    const std::optional<int64_t> value = ReadNumber(text.isEmpty() ? QStringLiteral("0") : text);
    return value && *value == RL::GetValue(identifier);
}

/// Values someone set (writable, with a value other than the default) of the old description, current
/// now, whose identifier or table target the new description lacks: named while the old names are known.
QHash<QString, TNotCarried> ValuesWithoutPlace(const QStringList& identifiers,
                                               const QSet<QString>& newIdentifiers,
                                               const QHash<QString, QString>& mapping,
                                               const QString& authentication)
{
    QHash<QString, TNotCarried> without;
    for (const QString& identifier : identifiers) {
        // A register the mapping does not list keeps its name. With A mapped to B, A has a place
        // if the new description holds B, even when A itself is gone; if B is missing too, the
        // reason is MappedToMissing and the target B is named.
        const QString target = mapping.value(identifier, identifier);
        // The lookup of the place comes early, so the value, writability and default are examined
        // just for registers about to be dropped. HoldsDefault looks the register up in the
        // current description, which is why the old one must still be current here.
        if (identifier == authentication || newIdentifiers.contains(target) ||
            RL::GetValue(identifier) == RL::NoValue || !RL::IsWritable(identifier) ||
            HoldsDefault(identifier)) {
            continue;
        }
        TNotCarried item = Described(target == identifier ? TNotCarried::Reason::NoRegister
                                                          : TNotCarried::Reason::MappedToMissing,
                                     identifier);
        item.target = target == identifier ? QString() : target;
        without.insert(identifier, item);
    }
    return without;
}

/// The values carried to registers of the new description, now current, that it does not take as they
/// are; each register once, with the value it was given last.
void AddValuesNotTaken(const QList<std::pair<QString, int64_t>>& carried, TNotCarriedList& list)
{
    CConfigurationFileReader::LoadedConfiguration loaded;
    QSet<QString> seen;
    // Walking backwards makes the last value given to a register the one that counts, and
    // inserting at the front restores the original order. From (A,1), (B,2), (A,3) this keeps A=3,
    // then puts B=2 before it and skips A=1, giving B=2, A=3.
    for (auto it = carried.crbegin(); it != carried.crend(); ++it) {
        if (it->second != RL::NoValue && !seen.contains(it->first)) {
            seen.insert(it->first);
            loaded.stored.emplace(loaded.stored.begin(), it->first, static_cast<int32_t>(it->second));
        }
    }
    for (const CConfigurationFileReader::RefusedValue& refused :
         CConfigurationFileReader::RefusedValues(loaded)) {
        // One reason is told for each refused value: a missing option goes before being hidden,
        // and being hidden goes before plain limits.
        const TNotCarried::Reason reason = refused.noOption ? TNotCarried::Reason::NoOption
                                           : refused.hidden ? TNotCarried::Reason::HiddenOutsideLimits
                                                            : TNotCarried::Reason::OutsideLimits;
        TNotCarried item = Described(reason, refused.key);
        // Here the number itself is told in place of the display text that Described filled in.
        if (refused.noOption) {
            item.value = QString::number(refused.value);
        }
        list.push_back(item);
    }
}

std::vector<int64_t> SaveValues(const QStringList& identifiers)
{
    // Registers without a value are stored as NoValue rather than skipped, which keeps the indexes
    // in step with the identifiers.
    std::vector<int64_t> values;
    values.reserve(static_cast<size_t>(identifiers.size()));
    for (const QString& identifier : identifiers) {
        values.push_back(RL::GetValue(identifier));
    }
    return values;
}

/// Makes the description current and the main window's copy.
int MakeCurrent(const Device& newDevice, const TDescriptionCopy& copy, TFailure& failure)
{
    // The controller goes first, so a refused description never reaches the main window's copy.
    // The failure names the new description's personalization register together with the password.
    if (CConfigurationController::SetCurrentDevice(newDevice) != CConfigurationController::kConfigOk) {
        // The stored device password is what did not convert.
        return Fail(failure, newDevice.GetDeviceRegisters().GetProtectionRegisters().GetPersonalization(),
                    CConfigurationController::GetPassword());
    }
    if (copy.set) {
        copy.set(newDevice);
    }
    return kConversionOk;
}

/// A register's value through its own section of the table; a register without a value keeps none.
int Translate(const IniFile& table, const QString& identifier, int64_t& value, TFailure& failure)
{
    // The table section is named after the register, its keys are old values and its entries new
    // ones: with "3=5" in the section, a value of 3 becomes 5. NoValue leaves before the lookup
    // because it could not be expected as a key.
    if (value == RL::NoValue) {
        return kConversionOk;
    }
    const QString key = QString::number(value);
    // A value the section does not list fails the whole conversion, so a table must cover each
    // value its register can hold.
    if (!table.ValueExists(identifier, key)) {
        return Fail(failure, identifier, key);
    }
    const QString text = table.ReadString(identifier, key, QString());
    const std::optional<int64_t> translated = ReadNumber(text);
    if (!translated) {
        return Fail(failure, identifier, text);
    }
    // Written just on success; the caller's value is unchanged after a failure.
    value = *translated;
    return kConversionOk;
}
} // namespace

SharedList<Device> SelectNewestDescriptions(const SharedList<Device>& descriptions)
{
    // A missing list gives an empty one, so callers can go through the result without a null
    // check.
    SharedList<Device> newest = MakeSharedList<Device>();
    if (!descriptions) {
        return newest;
    }
    for (const std::shared_ptr<Device>& description : std::as_const(*descriptions)) {
        const DeviceIdentification identity = description->GetIdentification();
        // Compares with the last kept description alone, so the list must hold descriptions of the
        // same device identifier next to each other. Firmware 1, 3 and 2 of one device leave a
        // single entry, firmware 3.
        if (!newest->isEmpty() && newest->constLast()->GetIdentification().GetDeviceIdentifier() ==
                                      identity.GetDeviceIdentifier()) {
            // On equal versions the earlier description stays.
            if (identity.GetFirmwareVersion() >
                newest->constLast()->GetIdentification().GetFirmwareVersion()) {
                newest->last() = description;
            }
            continue;
        }
        newest->append(description);
    }
    return newest;
}

int ApplyVariantDefaults(const QString& identification, const SharedList<PAInformation>& entries,
                         TFailure& failure)
{
    std::shared_ptr<PAInformation> entry;
    if (entries) {
        for (const std::shared_ptr<PAInformation>& candidate : std::as_const(*entries)) {
            // Case is ignored and the first match wins.
            if (candidate->GetIdentification().compare(identification, Qt::CaseInsensitive) == 0) {
                entry = candidate;
                break;
            }
        }
    }
    // A code without an entry is no error: nothing is stored, and a conversion goes on with the
    // values as they are.
    if (!entry) {
        return kConversionOk;
    }
    const Device device = CConfigurationController::GetCurrentDevice();
    const QString authentication = device.GetDeviceRegisters().GetProtectionRegisters().GetAutentication();
    QStringList identifiers;
    std::vector<int64_t> values;
    if (const SharedList<CRegister> registers = device.GetDeviceRegisters().GetRegisters()) {
        for (const std::shared_ptr<CRegister>& reg : std::as_const(*registers)) {
            const QString identifier = reg->GetInformation()->GetUniqueIdentifier();
            // The authentication register keeps its present value; defaults do not reach it.
            if (identifier == authentication) {
                continue;
            }
            // One register, the entry's hardware type address, takes the variant's value. The
            // others take the default from the current description, so during a conversion
            // MakeCurrent must have run already.
            QString text = identifier == entry->GetHardwareTypeAddress()
                               ? entry->GetHardwareTypeValue()
                               : reg->GetInformation()->GetDefaultValue();
            if (text.isEmpty()) {
                text = QStringLiteral("0");
            }
            const std::optional<int64_t> value = ReadNumber(text);
            if (!value) {
                return Fail(failure, identifier, text);
            }
            identifiers.append(identifier);
            values.push_back(*value);
        }
    }
    // All values are known before the first is stored: a bad number leaves the cache untouched.
    for (qsizetype i = 0; i < identifiers.size(); ++i) {
        RL::SetValue(identifiers.at(i), values[static_cast<size_t>(i)]);
    }
    return kConversionOk;
}

int ConvertToNewFirmware(const QString& identification, const SharedList<PAInformation>& variants,
                         const Device& newDevice, const TDescriptionCopy& copy, TFailure& failure,
                         TNotCarriedList* notCarried)
{
    // Taken before anything changes, and used when MakeCurrent or ApplyVariantDefaults fails.
    const TSnapshot snapshot(copy);
    // The authentication register is left out, so its value is neither saved nor written back by
    // this conversion.
    const QStringList identifiers = RegisterIdentifiers(CConfigurationController::GetCurrentDevice(), false);
    const std::vector<int64_t> saved = SaveValues(identifiers);
    // Worked out before MakeCurrent because names, texts and defaults of the dropped registers
    // come from the old description. The work is skipped when the caller wants no report.
    const QHash<QString, TNotCarried> withoutPlace =
        notCarried != nullptr ? ValuesWithoutPlace(identifiers, IdentifierSet(newDevice), {}, QString())
                              : QHash<QString, TNotCarried>();
    int result = MakeCurrent(newDevice, copy, failure);
    if (result == kConversionOk) {
        result = ApplyVariantDefaults(identification, variants, failure);
    }
    if (result != kConversionOk) {
        snapshot.Restore();
        return result;
    }
    QList<std::pair<QString, int64_t>> carried;
    for (qsizetype i = 0; i < identifiers.size(); ++i) {
        // The old value replaces the default just stored. Defaults therefore last in registers
        // that the old description did not have.
        RL::SetValue(identifiers.at(i), saved[static_cast<size_t>(i)]);
        if (notCarried != nullptr) {
            if (const auto it = withoutPlace.constFind(identifiers.at(i)); it != withoutPlace.cend()) {
                // Appending straight to the caller's list is possible because no step after this
                // point can fail; ConvertRegisters has to collect first.
                notCarried->push_back(*it);
            } else {
                carried.append({identifiers.at(i), saved[static_cast<size_t>(i)]});
            }
        }
    }
    if (notCarried != nullptr) {
        // Runs after the loop because Described takes the display text from the cache, which must
        // hold the carried values by then.
        AddValuesNotTaken(carried, *notCarried);
    }
    return kConversionOk;
}

int ConvertRegisters(const QString& identification, const SharedList<PAInformation>& entries,
                     const IniFile& table, const Device& newDevice, const TDescriptionCopy& copy,
                     TFailure& failure, TNotCarriedList* notCarried)
{
    const TSnapshot snapshot(copy);
    // A copy, because the current device is replaced before the old one is last needed.
    const Device oldDevice = CConfigurationController::GetCurrentDevice();
    // Unlike ConvertToNewFirmware, this includes the authentication register, so the table can map
    // it, give it priority or exclude it.
    const QStringList identifiers = RegisterIdentifiers(oldDevice, true);
    // The passes below change these values in place as they translate them; the snapshot, not this
    // list, serves to go back.
    std::vector<int64_t> working = SaveValues(identifiers);
    // Membership is decided by exact names, as the keys are listed.
    QHash<QString, QString> mapping;
    for (const auto& [key, value] : table.ReadSectionPairs(kUniqueIdSection)) {
        // A key listed twice keeps its first entry; a plain insert would let the later one replace
        // it.
        if (!mapping.contains(key)) {
            mapping.insert(key, value);
        }
    }
    const QHash<QString, TNotCarried> withoutPlace =
        notCarried != nullptr
            ? ValuesWithoutPlace(identifiers, IdentifierSet(newDevice), mapping,
                                 oldDevice.GetDeviceRegisters().GetProtectionRegisters().GetAutentication())
            : QHash<QString, TNotCarried>();
    // Collected apart from the caller's list, so a conversion that fails halfway adds nothing to
    // it.
    TNotCarriedList told;
    QList<std::pair<QString, int64_t>> carried;
    // What became of an old register's value: no place in the new model, or carried to target.
    const auto carry = [&](const QString& identifier, const QString& target, int64_t value) {
        // Each old register goes to one of two lists: told, if ValuesWithoutPlace found it
        // dropped, or carried, under its new name, for AddValuesNotTaken to check at the end.
        if (notCarried == nullptr) {
            return;
        }
        if (const auto it = withoutPlace.constFind(identifier); it != withoutPlace.cend()) {
            told.push_back(*it);
        } else {
            carried.append({target, value});
        }
    };

    // Holding the steps in one lambda lets each early return end at the same place, where the
    // snapshot is restored.
    const auto run = [&]() -> int {
        int result = MakeCurrent(newDevice, copy, failure);
        if (result == kConversionOk) {
            result = ApplyVariantDefaults(identification, entries, failure);
        }
        if (result != kConversionOk) {
            return result;
        }
        const QStringList priority = table.ReadSection(kPrioritySection);
        const QStringList noWriting = table.ReadSection(kNoWritingSection);

        // First pass: the registers others depend on, whatever No_writing says.
        for (qsizetype i = 0; i < identifiers.size(); ++i) {
            const QString& identifier = identifiers.at(i);
            if (!priority.contains(identifier)) {
                continue;
            }
            int64_t& value = working[static_cast<size_t>(i)];
            QString target = identifier;
            // A register mapped to itself has its value translated; one mapped to another name
            // moves with its value unchanged. For a value of 3, "A=A" with "3=5" in section A
            // stores 5 in A, while "A=B" stores 3 in B. An unlisted register keeps both name and
            // value, without the reverse transformation of the second pass.
            if (mapping.contains(identifier)) {
                if (mapping.value(identifier) == identifier) {
                    result = Translate(table, identifier, value, failure);
                    if (result != kConversionOk) {
                        return result;
                    }
                } else {
                    target = mapping.value(identifier);
                }
            }
            RL::SetValue(target, value);
            carry(identifier, target, value);
        }

        // Second pass: everything else that is carried over.
        for (qsizetype i = 0; i < identifiers.size(); ++i) {
            const QString& identifier = identifiers.at(i);
            // Priority registers were written by the first pass and must not be translated a
            // second time. Those under No_writing keep what the new description and
            // ApplyVariantDefaults gave them.
            if (noWriting.contains(identifier) || priority.contains(identifier)) {
                continue;
            }
            int64_t& value = working[static_cast<size_t>(i)];
            if (mapping.contains(identifier)) {
                const QString target = mapping.value(identifier);
                if (target == identifier) {
                    result = Translate(table, identifier, value, failure);
                    if (result != kConversionOk) {
                        return result;
                    }
                }
                // A mapped register is finished here: its table entry takes the place of the
                // reverse transformation below.
                RL::SetValue(target, value);
                carry(identifier, target, value);
                continue;
            }
            // A register the new description lacks has no transformation to apply.
            if (value != RL::NoValue && RL::FindRegister(identifier) && RL::IsWritable(identifier)) {
                int64_t raw = 0;
                // The lookup, the writable check and this transformation all use the new
                // description, current since MakeCurrent. A nonzero result ends the conversion and
                // names the register with the value that could not be turned back; otherwise the
                // raw value is what gets stored.
                if (RL::ApplyReverseTransformation(identifier, value, raw) != 0) {
                    return Fail(failure, identifier, QString::number(value));
                }
                value = raw;
            }
            RL::SetValue(identifier, value);
            carry(identifier, identifier, value);
        }
        return kConversionOk;
    };

    const int result = run();
    // By now some registers may already hold new values, so description and cache go back
    // together.
    if (result != kConversionOk) {
        snapshot.Restore();
        return result;
    }
    if (notCarried != nullptr) {
        // The dropped values are in told already; the refused ones are added behind them, and the
        // caller receives both at once.
        AddValuesNotTaken(carried, told);
        notCarried->insert(notCarried->end(), told.begin(), told.end());
    }
    return result;
}

QString ConversionFileName(const QString& folder, uint16_t oldIdentifier, uint16_t newIdentifier)
{
    // The order of the identifiers gives the direction: from 12 to 34 the name is "12_34.ini", and
    // the way back needs its own "34_12.ini".
    return folder + QLatin1Char('/') + QString::number(oldIdentifier) + QLatin1Char('_') +
           QString::number(newIdentifier) + QStringLiteral(".ini");
}

QString ConversionFolder() { return QCoreApplication::applicationDirPath() + QStringLiteral("/conversion"); }

QString TargetProduct(const QString& description, const SharedList<Device>& descriptions)
{
    const QString text = description.trimmed();
    QString best;
    if (!descriptions) {
        return best;
    }
    for (const std::shared_ptr<Device>& device : std::as_const(*descriptions)) {
        const QString product = device->GetAbout().GetProductName().trimmed();
        // The longest matching product wins, because one name can begin another: for "N100 relay"
        // both "N10" and "N100" match, and "N100" is returned whatever their order in the list.
        // The comparison respects case.
        if (!product.isEmpty() && product.size() > best.size() && text.startsWith(product)) {
            best = product;
        }
    }
    return best;
}

QString ItemText(const PAInformation& entry)
{
    // The " - " between code and description is what Choose splits at, so the two must change
    // together.
    return entry.GetIdentification() + QStringLiteral(" - ") +
           CTranslationController::Translate(entry.GetDescription());
}

namespace {
std::shared_ptr<Device> LastOfProduct(const SharedList<Device>& descriptions, const QString& product)
{
    // Goes on to the end instead of stopping at the first match, so if several device identifiers
    // share a product name the last one is taken. The list must not be null;
    // SelectNewestDescriptions ensures that.
    std::shared_ptr<Device> found;
    for (const std::shared_ptr<Device>& device : std::as_const(*descriptions)) {
        if (device->GetAbout().GetProductName().trimmed() == product) {
            found = device;
        }
    }
    return found;
}

TChoice SameProduct(TChoice choice, const Device& current, const SharedList<Device>& newest)
{
    // Needs choice.targetProduct filled in beforehand. Equal firmware means the registers stay and
    // just the variant's defaults are applied; any differing version, a lower one included, counts
    // as a new firmware.
    choice.newDevice = LastOfProduct(newest, choice.targetProduct);
    if (!choice.newDevice) {
        choice.kind = TChoice::Kind::None;
    } else if (choice.newDevice->GetIdentification().GetFirmwareVersion() ==
               current.GetIdentification().GetFirmwareVersion()) {
        choice.kind = TChoice::Kind::VariantDefaults;
    } else {
        choice.kind = TChoice::Kind::NewFirmware;
    }
    return choice;
}
} // namespace

TChoice ChooseEntry(const PAInformation& entry, const Device& current, const SharedList<Device>& catalogue)
{
    // Uses the description untranslated, unlike ItemText, so finding the product does not depend
    // on the language shown.
    return Choose(entry.GetIdentification() + QStringLiteral(" - ") + entry.GetDescription(), current,
                  catalogue);
}

TChoice Choose(const QString& itemText, const Device& current, const SharedList<Device>& catalogue)
{
    TChoice choice;
    // The two searches give the end of the code and the start of the description separately. "X1 -
    // N100 relay" has " -" at 2 and "- " at 3, which gives the code "X1" and, from position 5,
    // "N100 relay". Text without a separator is all code and has an empty description.
    const qsizetype codeEnd = itemText.indexOf(QStringLiteral(" -"));
    choice.code = codeEnd < 0 ? itemText : itemText.left(codeEnd);
    const qsizetype descriptionStart = itemText.indexOf(QStringLiteral("- "));
    const QString description = descriptionStart < 0 ? QString() : itemText.mid(descriptionStart + 2);
    const SharedList<Device> newest = SelectNewestDescriptions(catalogue);
    choice.targetProduct = TargetProduct(description, newest);
    if (choice.targetProduct.isEmpty()) {
        // No known product matches, so the description itself is kept as the target's name and
        // newDevice stays unset.
        choice.targetProduct = description.trimmed();
        return choice;
    }
    if (choice.targetProduct == current.GetAbout().GetProductName().trimmed()) {
        return SameProduct(choice, current, newest);
    }
    choice.newDevice = LastOfProduct(newest, choice.targetProduct);
    choice.kind = choice.newDevice ? TChoice::Kind::Table : TChoice::Kind::None;
    return choice;
}

// Needs no item text: the product is the current one, and the variant code is passed on for its
// defaults. When the catalogue's newest firmware is already in use, the outcome is
// VariantDefaults.
TChoice ChooseNewestFirmware(const QString& currentVariantCode, const Device& current,
                             const SharedList<Device>& catalogue)
{
    TChoice choice;
    choice.code = currentVariantCode;
    choice.targetProduct = current.GetAbout().GetProductName().trimmed();
    return SameProduct(choice, current, SelectNewestDescriptions(catalogue));
}

int Apply(const TChoice& choice, const SharedList<PAInformation>& variants,
          const SharedList<PAInformation>& conversions, const QString& conversionFolder,
          const TDescriptionCopy& copy, TFailure& failure, TNotCarriedList* notCarried)
{
    // NewFirmware and Table use newDevice without a check; the Choose functions set those kinds
    // just when they found a description. A TChoice put together by hand must do the same.
    switch (choice.kind) {
    case TChoice::Kind::None:
        failure = TFailure{};
        return kConversionNoTarget;
    case TChoice::Kind::VariantDefaults:
        // No snapshot is needed, since ApplyVariantDefaults stores nothing until all its numbers
        // are read. notCarried is left as it was.
        return ApplyVariantDefaults(choice.code, variants, failure);
    case TChoice::Kind::NewFirmware:
        return ConvertToNewFirmware(choice.code, variants, *choice.newDevice, copy, failure, notCarried);
    case TChoice::Kind::Table: {
        // The current device must be read before the conversion replaces it, as its identifier is
        // the first half of the table's name.
        const Device current = CConfigurationController::GetCurrentDevice();
        const IniFile table(ConversionFileName(conversionFolder,
                                               current.GetIdentification().GetDeviceIdentifier(),
                                               choice.newDevice->GetIdentification().GetDeviceIdentifier()));
        // A table that is there but cannot be read would convert as if there were none.
        if (table.Unreadable()) {
            // For this result the failure fields hold the file's name and the reason, not a
            // register and its value.
            failure.registerId = table.FileName();
            failure.value = table.UnreadableWhy();
            return kConversionTableUnreadable;
        }
        return ConvertRegisters(choice.code, conversions, table, *choice.newDevice, copy, failure,
                                notCarried);
    }
    }
    // Reached just by a kind outside the listed ones, which then counts as no target.
    return kConversionNoTarget;
}
} // namespace CModelConversion
