/*
 * Turns a device description, with modules plugged into its rack, into the registers a simulated
 * device answers with. Build checks the placement, derives slot copies of the module registers and
 * makes the description the current device. Values then take shape in the register logic's cache:
 * defaults, pinned identity and passwords, corrections to limits and options, texts, and seeds
 * last. The settled values are copied into register maps, which Serve hands to a DeviceSimulator.
 * Current device and cache are shared state, so two Build calls must not overlap. LoadDescription
 * installs the readers and the register lookup before it reads.
 */
#include "DescriptionDevice.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>
#include <QtCore/QSet>

#include "logic/CComposedRegisters.h"
#include "logic/CConstraintChecks.h"
#include "logic/CConversionResult.h"
#include "logic/CEvaluationError.h"
#include "logic/CLimitValues.h"
#include "logic/COptionLists.h"
#include "logic/CRegisterLookup.h"
#include "logic/CStatementEvaluation.h"
#include "logic/CValueToText.h"
#include "model/CRegisterValueCache.h"
#include "model/legacy/LegacyDeviceReaders.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "model/readers/JsonDeviceDescriptionParser.h"
#include "services/CConfigurationController.h"

namespace DescriptionDevice {
namespace {
namespace RL = CRegistersLogicController;

// Product codes the program reads as special identifications instead of numbers of a model.
constexpr int kSpecialProductCodes[] = {1200, 1500};
// Upper bound on the correction passes in Build; registers whose limits depend on each other might
// otherwise never settle.
constexpr int kFixPasses = 4;
// Slots 1 to 4 are reached through the first slot group, and slots from 5 on through the second.
constexpr int kLastSlotOfFirstGroup = 4;
constexpr uint8_t kFirstSlotGroup = 3;
constexpr uint8_t kSecondSlotGroup = 7;
// The first channels of a gateway carry tags, the rest are free, as a plant commissions them.
const QStringList kChannelTags = {QStringLiteral("boiler_temp"), QStringLiteral("line_pressure"),
                                  QStringLiteral("tank_level")};
// Marks the register that holds how many channels of a gateway are in use.
constexpr char kChannelCountMark[] = "MQTT_NUM_CH";
// A channel in use sends periodically (1 in the high byte; 0 there is no sending type) from source 0.
constexpr int64_t kChannelInUseControl = 0x0100;

// ModuleSuffix takes these names apart again, so the suffix and the slot number must stay at the
// end.
QString SlotName(const QString& identifier, int slot)
{
    return identifier + QLatin1String(kSlotSuffix) + QString::number(slot);
}

// Accepts decimal or 0x-prefixed text: "0x1F" gives 31 and "12" gives 12. Empty text or text that
// is not an integer, such as "12.5", gives 0, so each register starts from some number.
int64_t DefaultOf(const RegisterInformation& information)
{
    const QString text = information.GetDefaultValue().trimmed();
    bool ok = false;
    // The prefix is cut off before parsing, so a sign is understood only in front of a decimal
    // number.
    const qlonglong value = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                                ? text.mid(2).toLongLong(&ok, 16)
                                : text.toLongLong(&ok, 10);
    return ok ? value : 0;
}

// Null stands for a missing register as well as for one without an address of its own, such as a
// virtual register, so callers need just one check.
std::shared_ptr<PhysicalInformation> PhysicalOf(const std::shared_ptr<CRegister>& reg)
{
    return reg ? std::dynamic_pointer_cast<PhysicalInformation>(reg->GetInformation()) : nullptr;
}

/// The register of a module as the rack holds it for one slot: named and addressed for the slot,
/// with the slot's constraints.
std::shared_ptr<CRegister> DeriveModuleRegister(const std::shared_ptr<CRegister>& templ, int slot)
{
    // The template's constraints are written for no slot in particular; they are bound to this
    // slot before the register is built.
    const Constraints constraints =
        RL::InstantiateConstraints(templ->GetConstraints(), static_cast<uint8_t>(slot));
    const std::shared_ptr<RegisterInformation> information = templ->GetInformation();
    if (const auto physical = std::dynamic_pointer_cast<PhysicalInformation>(information)) {
        // The information is copied because the template is shared: the same module may sit in
        // several slots, and each one needs its own name and address.
        auto copy = std::make_shared<PhysicalInformation>(*physical);
        copy->SetUniqueIdentifier(SlotName(physical->GetUniqueIdentifier(), slot));
        // A directly accessed register keeps the module's own address, because it is served behind
        // a tunnel and not in the rack's address space. The others move by the base plus one
        // stride for each slot before theirs: slot 1 adds just the base, slot 3 the base and two
        // strides.
        if (!copy->GetDirectAccess()) {
            copy->SetAddress(
                static_cast<uint16_t>(physical->GetAddress() + kSlotBaseAddress + kSlotStride * (slot - 1)));
        }
        return std::make_shared<PhysicalRegister>(copy, templ->GetSpecialDependency(), constraints,
                                                  templ->GetVisualFormatting());
    }
    const auto virtualRegister = std::dynamic_pointer_cast<VirtualRegister>(templ);
    const auto virtualInformation = std::dynamic_pointer_cast<VirtualInformation>(information);
    // A register that is neither physical nor fully virtual cannot be placed in a slot;
    // ModuleRegisters drops the null.
    if (!virtualRegister || !virtualInformation) {
        return nullptr;
    }
    auto copy = std::make_shared<VirtualInformation>(*virtualInformation);
    copy->SetUniqueIdentifier(SlotName(virtualInformation->GetUniqueIdentifier(), slot));
    auto concatenations = MakeSharedList<Concatenation>();
    if (const SharedList<Concatenation> source = virtualRegister->GetComposition().GetConcatenations()) {
        // The components are renamed for the slot as well, otherwise the composed register would
        // look for the module's unslotted names. Each part takes its component's value as it is,
        // whatever expression the template had.
        for (const std::shared_ptr<Concatenation>& part : std::as_const(*source)) {
            if (part) {
                concatenations->append(std::make_shared<Concatenation>(SlotName(part->GetRegister(), slot),
                                                                       Expression(QStringLiteral("VALUE"))));
            }
        }
    }
    return std::make_shared<VirtualRegister>(copy, templ->GetSpecialDependency(), constraints,
                                             Composition(concatenations), templ->GetVisualFormatting());
}

// Tells whether the modules fit the rack together. The checks build on each other: the size is
// known to be 1, 2 or 4 and the slot to be at least 1 before the alignment is worked out. The
// first failure ends the check, and error may be null.
bool CheckPlacement(const Device& rack, const QList<TPluggedModule>& modules, QString* error)
{
    const auto fail = [error](const QString& message) {
        if (error != nullptr) {
            *error = message;
        }
        return false;
    };
    // Without modules a device needs no rack, so this comes before the rack test.
    if (modules.isEmpty()) {
        return true;
    }
    const QString rackName = rack.GetAbout().GetProductName();
    if (!rack.HasRack()) {
        return fail(QStringLiteral("%1 has no rack for expansion modules").arg(rackName));
    }
    const int slotCount = static_cast<int>(rack.GetRackDimensions().GetSlotCount());
    QSet<int> taken;
    for (const TPluggedModule& module : modules) {
        const QString name = module.description.GetAbout().GetProductName();
        // A description that gives no width, or one below 1, counts as one slot wide.
        const int size = std::max(1, module.description.GetIdentification().GetModuleSize());
        if (size != 1 && size != 2 && size != 4) {
            return fail(
                QStringLiteral("module %1 is %2 slots wide; a rack takes 1, 2 or 4").arg(name).arg(size));
        }
        if (module.slot < 1 || module.slot > slotCount) {
            return fail(QStringLiteral("slot %1 for module %2 is outside the %3 slots of %4")
                            .arg(module.slot)
                            .arg(name)
                            .arg(slotCount)
                            .arg(rackName));
        }
        // The last slot used is slot + size - 1. In a rack of 8 slots, a module 4 wide fits from
        // slot 5 (5 + 4 - 1 = 8) but not from slot 7, which would need slot 10.
        if (module.slot + size - 1 > slotCount) {
            return fail(QStringLiteral("module %1 is %2 slots wide and does not fit from slot %3 of the %4 "
                                       "slots of %5")
                            .arg(name)
                            .arg(size)
                            .arg(module.slot)
                            .arg(slotCount)
                            .arg(rackName));
        }
        // A wide module starts only at a multiple of its width, counted from slot 1: width 2
        // allows slots 1, 3, 5 and width 4 allows 1, 5, 9. Width 4 at slot 3 leaves (3 - 1) % 4 =
        // 2 and is refused.
        if ((module.slot - 1) % size != 0) {
            return fail(QStringLiteral("module %1 is %2 slots wide and cannot start at slot %3")
                            .arg(name)
                            .arg(size)
                            .arg(module.slot));
        }
        // Each slot a module covers is marked, not just its first, so a narrow module under a wide
        // one is found too.
        for (int slot = module.slot; slot < module.slot + size; ++slot) {
            if (taken.contains(slot)) {
                return fail(QStringLiteral("slot %1 is taken twice").arg(slot));
            }
            taken.insert(slot);
        }
    }
    return true;
}

/// The option values of the register's enumeration as it is chosen now; empty when it has none.
QList<int64_t> OptionValues(const CRegister& reg, std::shared_ptr<Enumeration>* chosen)
{
    QList<int64_t> values;
    // Which enumeration applies may depend on the values of other registers, so the result holds
    // only for the present cache. When that choice cannot be evaluated, the register is treated as
    // having no enumeration.
    try {
        *chosen = RL::RepresentationEnumeration(reg.GetVisualFormatting().GetComplexRepresentation());
    } catch (const CEvaluationError&) {
        chosen->reset();
    }
    if (!*chosen || !(*chosen)->GetAssociations()) {
        return values;
    }
    for (const std::shared_ptr<Association>& association : std::as_const(*(*chosen)->GetAssociations())) {
        bool ok = false;
        // A null association leaves ok false and is skipped just like a value that is not a
        // decimal number.
        const qlonglong value = association ? association->GetValue().trimmed().toLongLong(&ok) : 0;
        if (ok) {
            values.append(value);
        }
    }
    return values;
}

// Follows the way a value takes to the screen: transformation, conversion to text, then a search
// for that text in the enumeration. A value whose evaluation fails counts as not shown. Without an
// enumeration there is nothing to match, so every value passes.
bool IsShownOption(const CRegister& reg, const std::shared_ptr<Enumeration>& enumeration, int64_t value)
{
    if (!enumeration) {
        return true;
    }
    try {
        const QString text = RL::ConvertValueToText(reg, RL::ApplyTransformation(reg, value));
        return !RL::FindRepresentation(*enumeration, text).isEmpty();
    } catch (const CEvaluationError&) {
        return false;
    }
}

/// A value the program shows for the register: the present one when it is an option and inside the
/// limits, else the first option, limit or zero that is.
int64_t PlausibleValue(const CRegister& reg, const QString& identifier, int64_t value)
{
    std::shared_ptr<Enumeration> enumeration;
    const QList<int64_t> options = OptionValues(reg, &enumeration);
    // The bounds take in both readings of a 16-bit word, signed from -32768 and unsigned up to
    // 65535. They are tested first, so the evaluation runs only for values a register can hold.
    const auto fits = [&](int64_t candidate) {
        return candidate >= -32768 && candidate <= 65535 && IsShownOption(reg, enumeration, candidate) &&
               RL::IsWithinLimits(identifier, candidate);
    };
    if (fits(value)) {
        return value;
    }
    QList<int64_t> candidates = options;
    // Limits are tried only for a register without options; where there are options, nothing but
    // an option is ever chosen. The limit that the present value breaks goes first, so the
    // correction starts from the side on which the value fell out.
    if (options.isEmpty()) {
        const Range range = reg.GetConstraints().GetRange();
        candidates = {RL::GetViolatedLimit(identifier, value), RL::GetLimitValue(range.GetLowerLimit()),
                      RL::GetLimitValue(range.GetUpperLimit()), 0};
    }
    for (const int64_t candidate : std::as_const(candidates)) {
        if (fits(candidate)) {
            return candidate;
        }
    }
    // When nothing fits, the first candidate is taken all the same. The list is never empty here:
    // it holds either the options or the four values above. A later pass in Build may find a
    // better one once other registers have changed.
    return candidates.constFirst();
}

/// Holds every address from 0 to the highest one named, so that block reads over gaps are answered.
void FillGaps(RegisterMap& map, int lastAddress)
{
    // With lastAddress at -1, meaning no register was placed, the loop does not run. The counter
    // is an int because a uint16_t could never pass 65535 and the loop would not end.
    for (int address = 0; address <= lastAddress; ++address) {
        const auto at = static_cast<uint16_t>(address);
        // Words already placed stay as they are; just the holes become zero, in the holding and
        // the input registers alike.
        if (!map.Holding(at)) {
            map.SetHolding(at, 0);
            map.SetInput(at, 0);
        }
    }
}

// Negative values keep their two's complement bits: -1 becomes 0xFFFF. The marker for a missing
// value is tested first, so it is served as 0 and not as its low 16 bits.
uint16_t Word(int64_t value) { return value == RL::NoValue ? 0 : static_cast<uint16_t>(value & 0xFFFF); }

/// Runs the register logic on `working` as the current device and leaves the values in the cache.
class CurrentDeviceScope
{
public:
    // The previous device is copied in the initializer list, before the body replaces it. The
    // cache is cleared after the switch, so no value of the earlier device is taken for one of the
    // new device.
    explicit CurrentDeviceScope(const Device& working)
        : m_previous(CConfigurationController::GetCurrentDevice())
    {
        CConfigurationController::GetCurrentDeviceRef() = working;
        RL::ClearValues();
    }
    // Runs on each way out of Build, early failures included. The cached values are dropped before
    // the old device returns, so anything needed from them must have been copied out by then.
    ~CurrentDeviceScope()
    {
        RL::ClearValues();
        CConfigurationController::GetCurrentDeviceRef() = m_previous;
    }
    // A copy would restore the previous device a second time, possibly over one set in the
    // meantime.
    CurrentDeviceScope(const CurrentDeviceScope&) = delete;
    CurrentDeviceScope& operator=(const CurrentDeviceScope&) = delete;

private:
    Device m_previous;
};

// Looks the register up in the current device, so in Build it works only while the
// CurrentDeviceScope lives. An empty name, an unknown register or one without an address gives -1,
// which Serve reads as "not present".
int AddressOf(const QString& identifier)
{
    const std::shared_ptr<PhysicalInformation> information = PhysicalOf(RL::FindRegister(identifier));
    return information && !identifier.isEmpty() ? information->GetAddress() : -1;
}

/// The composed text registers' format; empty for any other register.
std::shared_ptr<VirtualInformation> ComposedTextOf(const std::shared_ptr<CRegister>& reg)
{
    const auto information =
        reg ? std::dynamic_pointer_cast<VirtualInformation>(reg->GetInformation()) : nullptr;
    return information && information->GetStringConcatenation() == QLatin1String("1") ? information : nullptr;
}

/// Stores a MAC address ("00:1B:4F:2A:10:0C") in the register's components, two bytes a component.
bool SetMacText(const QString& identifier, const QString& text)
{
    // The composition lookup takes a list of registers, so the one identifier is wrapped in a
    // list.
    auto single = MakeSharedList<RegisterIdentification>();
    single->append(std::make_shared<RegisterIdentification>(identifier));
    const SharedList<RegisterIdentification> components = RL::GetCompositionRegisters(single);
    const QStringList bytes = text.split(u':');
    // Six bytes need three components. Text of another length is refused here, which also keeps
    // the pairwise access to i + 1 below inside the list.
    if (bytes.size() != 2 * components->size()) {
        return false;
    }
    // All words are parsed before the first is stored, so a bad byte in the middle leaves the
    // register unchanged.
    QList<int64_t> words;
    for (qsizetype i = 0; i < bytes.size(); i += 2) {
        bool highOk = false;
        bool lowOk = false;
        const uint high = bytes.at(i).toUInt(&highOk, 16);
        const uint low = bytes.at(i + 1).toUInt(&lowOk, 16);
        if (!highOk || !lowOk || high > 0xFF || low > 0xFF) {
            return false;
        }
        // The first byte of a pair goes to the high half: "00:1B:4F:2A:10:0C" gives 0x001B, 0x4F2A
        // and 0x100C, stored in the order of the components.
        words.append(static_cast<int64_t>(high << 8 | low));
    }
    for (qsizetype i = 0; i < components->size(); ++i) {
        RL::SetValue(components->at(i)->GetUniqueIdentifier(), words.at(i));
    }
    return true;
}

/// Stores a composed text the way the program's editors do; false when the text does not fit the format.
bool SetText(const VirtualInformation& information, const QString& text)
{
    const QString identifier = information.GetUniqueIdentifier();
    // MAC texts are split into components here; the other formats go through the logic's own text
    // conversion.
    if (information.GetFormat() == QLatin1String("MAC")) {
        return SetMacText(identifier, text);
    }
    return RL::SetComposedText(identifier, text) == RL::kConversionOk;
}

// Gives the number after the prefix, so "VR_MQTT_TAG_2" gives 2, and 0 for any other register. The
// pattern is anchored only at the start, so a slot suffix after the number does no harm.
int ChannelTagNumber(const QString& identifier)
{
    static const QRegularExpression kTag(QStringLiteral("^VR_MQTT_TAG_(\\d+)"));
    const QRegularExpressionMatch match = kTag.match(identifier);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// Gives the slot part that SlotName added, from the last occurrence on, or an empty string for a
// register of the rack itself. FillComposedTexts uses it as the key that keeps the channels of
// different modules apart.
QString ModuleSuffix(const QString& identifier)
{
    const qsizetype at = identifier.lastIndexOf(QLatin1String(kSlotSuffix));
    return at < 0 ? QString() : identifier.mid(at);
}

/// What a device in the field holds in a composed text register, judged by what the register is for;
/// empty to leave the register as the description's defaults made it.
QString FieldText(const VirtualInformation& information)
{
    // Identifier and mnemonic are searched together in upper case, so a keyword in either one
    // decides.
    const QString name =
        information.GetUniqueIdentifier().toUpper() + u' ' + information.GetMnemonic().toUpper();
    const QString format = information.GetFormat();
    if (format == QLatin1String("IPV4")) {
        // The order decides for names with several keywords: a name with both MASK and GATEWAY
        // gets the mask. An address without a keyword is taken for the device's own.
        if (name.contains(QLatin1String("MASK"))) {
            return QStringLiteral("255.255.255.0");
        }
        if (name.contains(QLatin1String("GATEWAY")) || name.contains(QLatin1String("GTW"))) {
            return QStringLiteral("192.168.1.1");
        }
        if (name.contains(QLatin1String("DNS"))) {
            return QStringLiteral("192.168.1.254");
        }
        return QStringLiteral("192.168.1.10");
    }
    if (format == QLatin1String("MAC")) {
        return QStringLiteral("00:1B:4F:2A:10:0C");
    }
    if (format == QLatin1String("INVERTED")) {
        return {};
    }
    // Channels 1 to 3 get the listed tags; from channel 4 on the text is empty, so the channel
    // stays free and is not counted.
    if (const int channel = ChannelTagNumber(information.GetUniqueIdentifier()); channel > 0) {
        return channel <= kChannelTags.size() ? kChannelTags.at(channel - 1) : QString();
    }
    QString text;
    if (name.contains(QLatin1String("SSID"))) {
        text = QStringLiteral("PlantFloor-2G");
    } else if (name.contains(QLatin1String("BROKER")) || name.contains(QLatin1String("BRKR"))) {
        text = QStringLiteral("broker.plant.local");
    } else if (name.contains(QLatin1String("TAG"))) {
        text = QStringLiteral("TT-101");
    } else {
        text = information.GetMnemonic().isEmpty() ? information.GetUniqueIdentifier()
                                                   : information.GetMnemonic();
    }
    // "PlantFloor-2G" has 13 characters and gets a space as its 14th, while "TT-101" fills three
    // registers exactly. UTF8 texts are left as they are.
    if (format != QLatin1String("UTF8") && text.size() % 2 != 0) {
        text += u' '; // a plain text shows both bytes of its last register, a zero one included
    }
    return text;
}

/// Fills the composed text registers and keeps each channel count equal to the run of tags it counts.
void FillComposedTexts(const QList<std::shared_ptr<CRegister>>& registers)
{
    // Counts the tags by slot suffix, with the empty key for the rack itself. The counts must be
    // complete before the second loop, since a count register may come before the tags in the
    // list.
    QMap<QString, int> tagsOfModule;
    for (const std::shared_ptr<CRegister>& reg : registers) {
        const std::shared_ptr<VirtualInformation> information = ComposedTextOf(reg);
        if (!information) {
            continue;
        }
        const QString text = FieldText(*information);
        if (!text.isEmpty()) {
            (void)SetText(*information, text);
        }
        if (ChannelTagNumber(information->GetUniqueIdentifier()) > 0 && !text.isEmpty()) {
            ++tagsOfModule[ModuleSuffix(information->GetUniqueIdentifier())];
        }
    }
    for (const std::shared_ptr<CRegister>& reg : registers) {
        const auto information = PhysicalOf(reg);
        // A register without an address gets an empty name, which matches neither the count mark
        // nor the control pattern below.
        const QString identifier = information ? information->GetUniqueIdentifier() : QString();
        if (identifier.contains(QLatin1String(kChannelCountMark))) {
            // A module without any tag gets 0 here, the default of the map lookup.
            RL::SetValue(identifier, tagsOfModule.value(ModuleSuffix(identifier)));
        }
        static const QRegularExpression kControl(QStringLiteral("^HR_MQTT_CTRL_(\\d+)"));
        const QRegularExpressionMatch control = kControl.match(identifier);
        // With three tags counted, the control registers of channels 1 to 3 are set to sending and
        // that of channel 4 keeps its value, so the channels in use agree with the count.
        if (control.hasMatch() &&
            control.captured(1).toInt() <= tagsOfModule.value(ModuleSuffix(identifier))) {
            RL::SetValue(identifier, kChannelInUseControl);
        }
    }
}

/// Gives the register named by mnemonic or unique identifier the value of a seed.
bool ApplySeed(const QList<std::shared_ptr<CRegister>>& registers, const QString& name, const QString& value,
               QString* error)
{
    const auto fail = [&](const QString& reason) {
        if (error != nullptr) {
            *error = QStringLiteral("seed %1=%2: %3").arg(name, value, reason);
        }
        return false;
    };
    for (const std::shared_ptr<CRegister>& reg : registers) {
        const std::shared_ptr<RegisterInformation> information = reg ? reg->GetInformation() : nullptr;
        if (!information ||
            (information->GetUniqueIdentifier() != name && information->GetMnemonic() != name)) {
            continue;
        }
        // Composed texts are handled before the address test, because they are virtual registers
        // and would otherwise be refused as composed numbers.
        if (const std::shared_ptr<VirtualInformation> text = ComposedTextOf(reg)) {
            return SetText(*text, value) || fail(QStringLiteral("not a text this register holds"));
        }
        if (!PhysicalOf(reg)) {
            return fail(QStringLiteral("a composed number; seed its components"));
        }
        bool ok = false;
        const qlonglong number = value.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                                     ? value.mid(2).toLongLong(&ok, 16)
                                     : value.toLongLong(&ok, 10);
        // Unlike a default, a seed that is not a number is an error and not 0. Both signed and
        // unsigned 16-bit values pass, so -1 and 65535 are accepted and end up as the same word.
        if (!ok || number < -32768 || number > 65535) {
            return fail(QStringLiteral("not a 16-bit number"));
        }
        RL::SetValue(information->GetUniqueIdentifier(), number);
        return true;
    }
    return fail(QStringLiteral("no register has this mnemonic or identifier"));
}
} // namespace

// May be called any number of times and from several threads: call_once registers the lookup and
// the readers a single time and lets other callers wait until that is done.
void InstallProgramReaders()
{
    static std::once_flag s_installed;
    std::call_once(s_installed, [] {
        Device::SetRegisterLookup(&RL::FindRegister);
        JsonDeviceDescriptionParser::RegisterJsonDeviceReader();
        LegacyDeviceReaders::RegisterLegacyDeviceReaders();
    });
}

bool LoadDescription(const QString& path, Device& device, QString* error)
{
    // The readers must be registered before the file is read, or no description version would find
    // one.
    InstallProgramReaders();
    if (!QFileInfo(path).isFile()) {
        if (error != nullptr) {
            *error = QStringLiteral("%1: no such file").arg(path);
        }
        return false;
    }
    QString reason;
    const int result = CDeviceDescriptionController::ReadDeviceDescriptionFile(path, device, &reason);
    if (result == CDeviceDescriptionController::kReadOk) {
        return true;
    }
    // A null error means the caller wants only the verdict, as FindModule does while it tries one
    // file after another.
    if (error != nullptr) {
        if (result == CDeviceDescriptionController::kNoReader) {
            *error = QStringLiteral("%1: no reader for this description version").arg(path);
        } else {
            *error = QStringLiteral("%1 is not a device description the program reads: %2")
                         .arg(path, reason.isEmpty() ? QStringLiteral("rejected") : reason);
        }
    }
    return false;
}

// toInt gives 0 for text that is not a number, and the cast keeps the low 16 bits, the size of one
// register.
uint16_t DefaultPassword()
{
    return static_cast<uint16_t>(CConfigurationController::GetDefaultDevicePassword().toInt());
}

// An existing file wins over a product name. Otherwise the folder's descriptions are read one by
// one in name order until a product name matches, ignoring case, so of two files with the same
// product the first by name is taken.
bool FindModule(const QString& nameOrPath, const QString& folder, Device& module, QString* error)
{
    if (QFileInfo(nameOrPath).isFile()) {
        return LoadDescription(nameOrPath, module, error);
    }
    const QDir dir(folder);
    const QStringList files =
        dir.entryList({QStringLiteral("*.kdd"), QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        Device candidate;
        // Each file is read into a fresh device, so module changes only on a match. Files that
        // cannot be read are passed over without a message.
        if (LoadDescription(dir.filePath(file), candidate, nullptr) &&
            candidate.GetAbout().GetProductName().compare(nameOrPath, Qt::CaseInsensitive) == 0) {
            module = candidate;
            return true;
        }
    }
    if (error != nullptr) {
        *error = QStringLiteral("module %1: neither a file nor the product name of a description in %2")
                     .arg(nameOrPath, QDir::toNativeSeparators(folder));
    }
    return false;
}

// Gives new registers for one slot and leaves the module's templates as they are; a module without
// a register list gives an empty list.
QList<std::shared_ptr<CRegister>> ModuleRegisters(const Device& module, int slot)
{
    QList<std::shared_ptr<CRegister>> derived;
    if (const SharedList<CRegister> templates = module.GetDeviceRegisters().GetRegisters()) {
        for (const std::shared_ptr<CRegister>& templ : std::as_const(*templates)) {
            if (templ) {
                if (std::shared_ptr<CRegister> reg = DeriveModuleRegister(templ, slot)) {
                    derived.append(reg);
                }
            }
        }
    }
    return derived;
}

QMap<int, QByteArray> IdentificationObjects(const Device& description)
{
    const DeviceIdentification identity = description.GetIdentification();
    const int identifier = identity.GetDeviceIdentifier();
    // Special codes are announced as 0 in object 1, while object 3 still carries the code: 1200
    // gives "0" and "1200", but 1300 gives "1300" in both.
    const bool special = std::find(std::begin(kSpecialProductCodes), std::end(kSpecialProductCodes),
                                   identifier) != std::end(kSpecialProductCodes);
    QMap<int, QByteArray> objects;
    objects[0] = description.GetAbout().GetProductName().toUtf8();
    objects[1] = QByteArray::number(special ? 0 : identifier);
    objects[2] = QByteArray::number(identity.GetFirmwareVersion());
    objects[3] = QByteArray::number(identifier);
    return objects;
}

// Fills served only on success; on failure it stays untouched and error, if given, says why. The
// description must have been loaded with the register lookup installed, because values and
// addresses are found by name in the current device.
bool Build(const Device& description, const TOptions& options, TServedDevice* served, QString* error)
{
    if (!CheckPlacement(description, options.modules, error)) {
        return false;
    }
    // The module registers join the description's shared register list while the values are worked
    // out, and leave it again afterwards.
    DeviceRegisters workingRegisters = description.GetDeviceRegisters();
    // Keeps each module with its own registers, since the joined list no longer tells which module
    // a register came from. The pointer goes into options.modules, which must outlive this list.
    struct TModuleRegisters
    {
        const TPluggedModule* module;
        QList<std::shared_ptr<CRegister>> registers;
    };
    QList<TModuleRegisters> moduleRegisters;
    for (const TPluggedModule& module : options.modules) {
        TModuleRegisters derived{&module, ModuleRegisters(module.description, module.slot)};
        workingRegisters.AddModuleRegisters(derived.registers);
        moduleRegisters.append(derived);
    }
    // Declared before the scope and so destroyed after it: first the cache is cleared and the
    // previous device restored, then the module registers leave the shared list. Early returns are
    // covered as well.
    const auto removeModules = qScopeGuard([&workingRegisters] { workingRegisters.RemoveModuleRegisters(); });
    const CurrentDeviceScope scope(description);

    const SharedList<CRegister> registers = workingRegisters.GetRegisters();
    // Every register gets its default first, since limits, options and conversions read other
    // registers and need a value there.
    for (const std::shared_ptr<CRegister>& reg : std::as_const(*registers)) {
        if (reg) {
            RL::SetValue(reg->GetInformation()->GetUniqueIdentifier(), DefaultOf(*reg->GetInformation()));
        }
    }

    // What the device says about itself is not left to defaults.
    QMap<QString, int64_t> pinned;
    const DeviceIdentification identity = description.GetIdentification();
    const IdentificationRegisters identification = workingRegisters.GetIdentificationRegisters();
    pinned[identification.GetFirmwareVersionRegister()] = identity.GetFirmwareVersion();
    pinned[identification.GetDeviceIdentifierRegister()] = identity.GetDeviceIdentifier();
    pinned[workingRegisters.GetCommunicationRegisters().GetAddress()] = options.slaveAddress;
    const ProtectionRegisters protection = workingRegisters.GetProtectionRegisters();
    // Both protection registers start with the same password, which the result also carries for
    // Serve.
    pinned[protection.GetPersonalization()] = options.password;
    pinned[protection.GetAutentication()] = options.password;
    pinned[workingRegisters.GetOpenSessionRegisters().GetUniqueIdentifier()] = 0;
    // A rack head counts the modules plugged into it.
    const QString countRegister = QLatin1String(kModuleCountRegister);
    // The count is pinned only if the register found really bears this name, so a description
    // without it gets no such entry.
    if (RL::FindRegister(countRegister)->GetInformation()->GetUniqueIdentifier() == countRegister) {
        pinned[countRegister] = options.modules.size();
    }
    for (const TPluggedModule& module : options.modules) {
        const DeviceIdentification moduleIdentity = module.description.GetIdentification();
        const IdentificationRegisters moduleIdentification =
            module.description.GetDeviceRegisters().GetIdentificationRegisters();
        // The fixed names are pinned with and without the _CFG ending, besides the registers the
        // module's own description names, so identification and configured identification agree
        // for the slot.
        for (const QString& suffix : {QString(), QStringLiteral("_CFG")}) {
            pinned[SlotName(QStringLiteral("HR_FW_VERSION") + suffix, module.slot)] =
                moduleIdentity.GetFirmwareVersion();
            pinned[SlotName(QStringLiteral("HR_ID") + suffix, module.slot)] =
                moduleIdentity.GetDeviceIdentifier();
        }
        pinned[SlotName(moduleIdentification.GetFirmwareVersionRegister(), module.slot)] =
            moduleIdentity.GetFirmwareVersion();
        pinned[SlotName(moduleIdentification.GetDeviceIdentifierRegister(), module.slot)] =
            moduleIdentity.GetDeviceIdentifier();
    }
    // A register role the description leaves unnamed ends up under the empty key; it names no
    // register and must go before the values are stored.
    pinned.remove(QString());
    for (auto it = pinned.constBegin(); it != pinned.constEnd(); ++it) {
        RL::SetValue(it.key(), it.value());
    }

    // Limits and option lists name other registers: repeat until the values settle.
    for (int pass = 0; pass < kFixPasses; ++pass) {
        bool changed = false;
        for (const std::shared_ptr<CRegister>& reg : std::as_const(*registers)) {
            // Virtual registers hold no word of their own; their value follows from the components
            // corrected here.
            if (!PhysicalOf(reg)) {
                continue;
            }
            const QString identifier = reg->GetInformation()->GetUniqueIdentifier();
            if (pinned.contains(identifier)) {
                continue;
            }
            const int64_t value = RL::GetValue(identifier);
            const int64_t plausible = PlausibleValue(*reg, identifier, value);
            // A change may move the limits or options of registers already visited in this pass,
            // so one more pass follows. A pass without changes ends the loop early.
            if (plausible != value) {
                RL::SetValue(identifier, plausible);
                changed = true;
            }
        }
        if (!changed) {
            break;
        }
    }

    // Texts come after the corrections, so their words and the channel counts are not bent to
    // limits afterwards.
    FillComposedTexts(*registers);
    // Seeds come last and win over defaults, pinned values and texts. Among themselves, a later
    // seed for the same register replaces an earlier one.
    for (const auto& seed : options.seeds) {
        if (!ApplySeed(*registers, seed.first, seed.second, error)) {
            return false;
        }
    }

    TServedDevice result;
    result.slaveAddress = options.slaveAddress;
    result.password = options.password;
    int lastAddress = -1;
    // Module registers that kept the module's own address. In the rack's map they would overwrite
    // unrelated registers at the same address, so they are left out there and served by tunnel.
    // They are recognised by pointer, which works because both lists share the same register
    // objects.
    QSet<const CRegister*> direct;
    for (const TModuleRegisters& module : std::as_const(moduleRegisters)) {
        for (const std::shared_ptr<CRegister>& reg : module.registers) {
            const auto information = PhysicalOf(reg);
            if (information && information->GetDirectAccess()) {
                direct.insert(reg.get());
            }
        }
    }
    for (const std::shared_ptr<CRegister>& reg : std::as_const(*registers)) {
        const std::shared_ptr<PhysicalInformation> information = PhysicalOf(reg);
        if (!information || direct.contains(reg.get())) {
            continue;
        }
        const uint16_t word = Word(RL::GetValue(information->GetUniqueIdentifier()));
        // Holding and input registers get the same word, so either way of reading gives the same
        // answer.
        result.registers.SetHolding(information->GetAddress(), word);
        result.registers.SetInput(information->GetAddress(), word);
        lastAddress = std::max(lastAddress, static_cast<int>(information->GetAddress()));
    }
    FillGaps(result.registers, lastAddress);
    result.registerCount = static_cast<int>(registers->size());

    // Registers a module is reached at directly sit behind the tunnel of its encapsulated read blocks.
    for (const TModuleRegisters& module : std::as_const(moduleRegisters)) {
        const int slot = module.module->slot;
        const SharedList<CRegisterField> fields = module.module->description.GetRegisterFields().GetFields();
        if (!fields) {
            continue;
        }
        for (const std::shared_ptr<CRegisterField>& field : std::as_const(*fields)) {
            // Only an encapsulated field is read through a tunnel; the others need no map of their
            // own.
            if (!field || field->GetEncapsulated() == 0) {
                continue;
            }
            const DeviceSimulator::Tunnel tunnel = {
                static_cast<uint8_t>(field->GetEncapsulated()), static_cast<uint8_t>(field->GetTunel()),
                slot <= kLastSlotOfFirstGroup ? kFirstSlotGroup : kSecondSlotGroup};
            // Fields with the same function, tunnel and slot group share one map, created at first
            // use.
            RegisterMap& map = result.modules[tunnel];
            for (const std::shared_ptr<CRegister>& reg : module.registers) {
                const auto information = PhysicalOf(reg);
                const int address = information ? information->GetAddress() : -1;
                // Only directly accessed registers inside the field's range belong here. One
                // without an address is not in that set, so its -1 never reaches the casts below.
                if (direct.contains(reg.get()) && address >= field->GetStartAddress() &&
                    address <= field->GetEndAddress()) {
                    const uint16_t word = Word(RL::GetValue(information->GetUniqueIdentifier()));
                    map.SetHolding(static_cast<uint16_t>(address), word);
                    map.SetInput(static_cast<uint16_t>(address), word);
                }
            }
            // The range is clipped to 0 to 65535 before the casts, which would otherwise wrap to
            // other addresses. Holes in the block are then filled with zero, so a read of the
            // whole block is answered.
            for (int address = std::max(0, field->GetStartAddress());
                 address <= std::min(0xFFFF, field->GetEndAddress()); ++address) {
                if (!map.Holding(static_cast<uint16_t>(address))) {
                    map.SetHolding(static_cast<uint16_t>(address), 0);
                    map.SetInput(static_cast<uint16_t>(address), 0);
                }
            }
        }
        result.registerCount += static_cast<int>(module.registers.size());
    }

    const QMap<int, QByteArray> objects = IdentificationObjects(description);
    for (auto it = objects.constBegin(); it != objects.constEnd(); ++it) {
        result.registers.SetIdentification(it.key(), it.value());
    }
    // The addresses are looked up while the description is still the current device; after the
    // scope ends the same names could lead to another device's registers. A role without a
    // register gives -1.
    result.authenticationAddress = AddressOf(protection.GetAutentication());
    result.passwordAddress = AddressOf(protection.GetPersonalization());
    result.openSessionAddress = AddressOf(workingRegisters.GetOpenSessionRegisters().GetUniqueIdentifier());
    result.busAddressAddress = AddressOf(workingRegisters.GetCommunicationRegisters().GetAddress());
    result.firmwareVersionAddress =
        AddressOf(workingRegisters.GetIdentificationRegisters().GetFirmwareVersionRegister());
    for (const TModuleRegisters& module : std::as_const(moduleRegisters)) {
        SimRackModule plugged;
        plugged.name = module.module->description.GetAbout().GetProductName();
        // A description without a product name is listed under the source it was given by.
        if (plugged.name.isEmpty()) {
            plugged.name = module.module->source;
        }
        plugged.slot = module.module->slot;
        for (const std::shared_ptr<CRegister>& reg : module.registers) {
            const auto information = PhysicalOf(reg);
            // Lists just the addresses the module occupies in the rack's own map; those behind a
            // tunnel are not rack addresses.
            if (information && !direct.contains(reg.get())) {
                plugged.addresses.append(information->GetAddress());
            }
        }
        result.rackModules.append(plugged);
    }
    // A module naming an open-session register takes writes from the network only inside its own
    // session, opened with the value of its authentication register in the rack.
    for (const TModuleRegisters& module : std::as_const(moduleRegisters)) {
        const DeviceRegisters own = module.module->description.GetDeviceRegisters();
        const QString openSession = own.GetOpenSessionRegisters().GetUniqueIdentifier();
        if (openSession.isEmpty()) {
            continue;
        }
        // Both names are looked up in their slot form, since the rack holds the module's registers
        // under those names.
        const int openAddress = AddressOf(SlotName(openSession, module.module->slot));
        const int passwordAddress =
            AddressOf(SlotName(own.GetProtectionRegisters().GetAutentication(), module.module->slot));
        // A session needs a register to open it and one that holds the password; without either,
        // no session is set up for the module.
        if (openAddress < 0 || passwordAddress < 0) {
            continue;
        }
        SimModuleSession session;
        session.openSessionAddress = static_cast<uint16_t>(openAddress);
        session.passwordAddress = static_cast<uint16_t>(passwordAddress);
        for (const std::shared_ptr<CRegister>& reg : module.registers) {
            const auto information = PhysicalOf(reg);
            if (information && !direct.contains(reg.get())) {
                session.addresses.append(information->GetAddress());
            }
        }
        result.moduleSessions.append(session);
    }
    *served = result;
    return true;
}

// Hands a finished result to the simulator. It needs neither the current device nor the value
// cache, so it may run at any time after Build.
void Serve(DeviceSimulator& simulator, const TServedDevice& served)
{
    simulator.SetSlaveAddress(served.slaveAddress);
    simulator.SetRegisters(served.registers);
    for (auto it = served.modules.constBegin(); it != served.modules.constEnd(); ++it) {
        simulator.SetModule(it.key(), it.value());
    }
    // A negative address means the description has no such register, and the call is skipped; cast
    // to uint16_t, -1 would become address 65535. The personalization register counts only when
    // there is an authentication register.
    if (served.authenticationAddress >= 0) {
        simulator.SetPassword(served.password, static_cast<uint16_t>(served.authenticationAddress));
        if (served.passwordAddress >= 0) {
            simulator.SetPasswordRegister(static_cast<uint16_t>(served.passwordAddress));
        }
    }
    if (served.openSessionAddress >= 0) {
        simulator.RequireSession(static_cast<uint16_t>(served.openSessionAddress));
    }
    for (const SimModuleSession& session : served.moduleSessions) {
        simulator.RequireModuleSession(session);
    }
    for (const SimRackModule& module : served.rackModules) {
        simulator.PlugModule(module);
    }
}
} // namespace DescriptionDevice
