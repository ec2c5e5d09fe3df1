/*
 * Builds one Device from the XML tree by running a reader for each child element of the root and
 * passing the parts to the Device constructor at the end. The readers that need registers or
 * statements share one V7ReadingContext, which lives for a single read and also gathers the
 * warnings. A fault anywhere is raised as an exception and caught in ReadDeviceDescriptionV7, the
 * one place that turns it into a return code and a text. Registers are counted before anything is
 * read, so that the context knows how much room they need. The order of the calls decides which
 * fault is named first.
 */
#include "model/readers/DeviceDescriptionV7Parser.h"

#include <algorithm>
#include <iterator>

#include "model/readers/V7BlockArrays.h"
#include "model/readers/V7ReadingContext.h"
#include "model/readers/V7RegisterReader.h"
#include "model/readers/V7StatementReader.h"
#include "model/readers/XmlReading.h"

using XmlReading::Child;
using XmlReading::HasChild;
using XmlReading::ReadChildText;

namespace DeviceDescriptionV7Parser {
namespace {
// The narrowing itself raises nothing: 65537 comes back as 1 and -1 as 65535.
uint16_t RequiredNumber16(const pugi::xml_node& parent, const char* name)
{
    // Larger numbers keep their low 16 bits.
    return static_cast<uint16_t>(XmlReading::RequiredChildInt(parent, name));
}

// Walks the children once through ChildNodes, the same range the element readers loop over, so the
// count follows what they will visit.
qsizetype ChildCount(const pugi::xml_node& node)
{
    const auto nodes = XmlReading::ChildNodes(node);
    return static_cast<qsizetype>(std::distance(nodes.begin(), nodes.end()));
}

// About how many registers the file reads: its own, the block copies and the templates. Read from the
// raw texts, so a fault is still found (and named) where it is read.
struct TRegisterCount
{
    /// What the device's list holds: its own registers and the block copies.
    qsizetype listed = 0;
    /// The block templates, which the reader's identifier index holds beside them.
    qsizetype templates = 0;
};

// With 100 physical and 20 virtual registers and one array of 4 templates with Quantity 5, listed
// is 120 + 5 * 4 = 140 and templates is 4. The figures only size containers; they are no check of
// the file.
TRegisterCount RegistersToRead(const pugi::xml_node& root)
{
    const pugi::xml_node registers = Child(root, "Registers");
    TRegisterCount count;
    count.listed =
        ChildCount(Child(registers, "PhysicalRegisters")) + ChildCount(Child(registers, "VirtualRegisters"));
    int64_t copies = 0;
    for (const pugi::xml_node array : XmlReading::ChildNodes(Child(root, "RegisterBlockArrays"))) {
        const pugi::xml_node templates = Child(array, "Registers");
        const qsizetype perBlock =
            ChildCount(Child(templates, "PhysicalRegisters")) + ChildCount(Child(templates, "VirtualRegisters"));
        const int64_t quantity = XmlReading::LenientInt(QString::fromUtf8(Child(array, "Quantity").child_value()));
        // Templates count once per array whatever its Quantity, since the array keeps a single set
        // of them.
        count.templates += perBlock;
        // A negative quantity counts as no copies and a huge one is cut to kMaxBlockCopies, so the
        // 64-bit sum stays far from overflow even for a damaged file.
        copies += std::clamp<int64_t>(quantity, 0, kMaxBlockCopies) * perBlock;
    }
    // More copies than that refuse the file before they are all read.
    count.listed += static_cast<qsizetype>(std::min<int64_t>(copies, 2 * kMaxBlockCopies));
    return count;
}

// Gives one entry per child in document order, duplicates included. A node without children gives
// an empty list, not a null one.
SharedList<int32_t> ReadIntegerItems(const pugi::xml_node& node)
{
    auto list = MakeSharedList<int32_t>();
    for (const pugi::xml_node item : XmlReading::ChildNodes(node)) {
        list->append(std::make_shared<int32_t>(XmlReading::ItemInteger(item)));
    }
    return list;
}
} // namespace

// Empty or unknown text is not a fault, so a misspelt parity gives 0 and the file still loads.
int32_t ParityCode(const QString& text)
{
    if (text == QLatin1String("2") || text == QLatin1String("par") || text == QLatin1String("even")) {
        return 2;
    }
    if (text == QLatin1String("1") || text == QLatin1String("impar") || text == QLatin1String("odd")) {
        return 1;
    }
    return 0;
}

// The parity function is called for each item and must not be null; with ParityCode, the items
// "even" and "odd" become 2 and 1. The four lists are independent, so their lengths may differ.
SharedList<SerialConfiguration> ReadSerialConfiguration(const pugi::xml_node& serial, ParityMapping parity)
{
    auto baudRates = ReadIntegerItems(Child(serial, "BaudRate"));
    auto dataBits = ReadIntegerItems(Child(serial, "DataBits"));
    auto parities = MakeSharedList<int32_t>();
    for (const pugi::xml_node item : XmlReading::ChildNodes(Child(serial, "Parity"))) {
        parities->append(std::make_shared<int32_t>(parity(XmlReading::ValueAsText(item))));
    }
    auto stopBits = ReadIntegerItems(Child(serial, "StopBits"));
    auto configurations = MakeSharedList<SerialConfiguration>();
    configurations->append(std::make_shared<SerialConfiguration>(baudRates, dataBits, parities, stopBits));
    return configurations;
}

DeviceIdentification ReadIdentification(const pugi::xml_node& node)
{
    const uint16_t identifier = RequiredNumber16(node, "DeviceIdentifier");
    const uint16_t version = RequiredNumber16(node, "Version");
    const uint16_t firmware = RequiredNumber16(node, "FirmwareVersion");
    // The firmware version stands in only when the element is absent: FirmwareVersion 3 alone
    // gives hardware 3. A HardwareVersion element that is present is read as a required number.
    const uint16_t hardware =
        HasChild(node, "HardwareVersion") ? RequiredNumber16(node, "HardwareVersion") : firmware;
    const uint16_t urlId =
        static_cast<uint16_t>(XmlReading::OptionalInt(ReadChildText(node, "UrlId"), Child(node, "UrlId")));
    // Here the default depends on the element being absent; an element that is present but empty
    // keeps its empty text. The textOr helper below differs: it falls back for empty text as well.
    const QString font = HasChild(node, "SpecialFontName") ? ReadChildText(node, "SpecialFontName")
                                                           : QStringLiteral("LiquidCrystalKarvo");
    auto textOr = [&](const char* name, const char* fallback) {
        const QString text = ReadChildText(node, name);
        return text.isEmpty() ? QString::fromLatin1(fallback) : text;
    };
    // The constructor takes hardware before firmware, the reverse of the reading order above. The
    // numbers share one type, so swapping two of them would compile without complaint.
    return DeviceIdentification(identifier, version, hardware, firmware, urlId, font,
                                textOr("ModuleType", "2"), textOr("ModuleSite", "0"),
                                textOr("ModuleSize", "0"), textOr("Channels", "0"),
                                textOr("Parameters", "0"));
}

About ReadAbout(const pugi::xml_node& node)
{
    QString specialVersion = ReadChildText(node, "SpecialVersion");
    // Missing and empty text both become "0" before the conversion, so BoolText is never handed an
    // empty string.
    if (specialVersion.isEmpty()) {
        specialVersion = QStringLiteral("0");
    }
    const bool special = XmlReading::BoolText(specialVersion, Child(node, "SpecialVersion"));
    QString tagName = ReadChildText(node, "TagName");
    // An absent tag name is stored as a single space, so code that tests the tag name for
    // emptiness does not see it as empty.
    if (tagName.isEmpty()) {
        tagName = QStringLiteral(" ");
    }
    return About(ReadChildText(node, "ProductName"), ReadChildText(node, "ComercialName"),
                 ReadChildText(node, "Description"), ReadChildText(node, "Group"),
                 ReadChildText(node, "ImgColor"), ReadChildText(node, "ImgGray"),
                 ReadChildText(node, "SerialNumberRegister"), special, tagName);
}

RackDimensions ReadRackDimensions(const pugi::xml_node& node)
{
    const int32_t rows = XmlReading::OptionalInt(ReadChildText(node, "Rows"), Child(node, "Rows"));
    const int32_t columns = XmlReading::OptionalInt(ReadChildText(node, "Columns"), Child(node, "Columns"));
    return RackDimensions(static_cast<uint32_t>(rows), static_cast<uint32_t>(columns));
}

CompatibleModules ReadCompatibleModules(const pugi::xml_node& node)
{
    // An element without children gives a default CompatibleModules rather than one built on an
    // empty list. Otherwise every child adds an entry, even when its ModuleID text is empty.
    if (!XmlReading::HasChildNodes(node)) {
        return CompatibleModules();
    }
    auto modules = MakeSharedStringList();
    for (const pugi::xml_node item : XmlReading::ChildNodes(node)) {
        modules->append(ReadChildText(item, "ModuleID"));
    }
    return CompatibleModules(modules);
}

// Three children give two types and a count of 2; a single child gives the default ModuleChannels.
// The count is taken from the list, so the two cannot disagree.
ModuleChannels ReadModuleChannels(const pugi::xml_node& node)
{
    auto types = MakeSharedStringList();
    bool first = true;
    for (const pugi::xml_node item : XmlReading::ChildNodes(node)) {
        // The first child describes the device's own input and is no module channel.
        if (first) {
            first = false;
            continue;
        }
        types->append(ReadChildText(item, "ChannelType"));
    }
    if (types->isEmpty()) {
        return ModuleChannels();
    }
    return ModuleChannels(static_cast<int32_t>(types->size()), types);
}

// The constraints are read through the shared context, and a fault in them rejects the whole file,
// not just the channel.
SharedList<CChannel> ReadLocalModuleChannels(const V7ReadingContext& ctx, const pugi::xml_node& node)
{
    auto channels = MakeSharedList<CChannel>();
    for (const pugi::xml_node item : XmlReading::ChildNodes(node)) {
        channels->append(std::make_shared<CChannel>(
            ReadChildText(item, "ExpandedName"), ReadChildText(item, "ChannelType"),
            ReadChildText(item, "ChannelProcess"), ReadChildText(item, "ChannelFunction"),
            ReadChildText(item, "SensorType"), ReadChildText(item, "SensorUnit"),
            ReadConstraints(ctx, Child(item, "Constraints"), QString())));
    }
    return channels;
}

// Each module's channels replace those of the module before, so the result is built from the last
// module. The earlier ones are still read in full, which means a fault in them counts.
LocalModulesList ReadLocalModules(const V7ReadingContext& ctx, const pugi::xml_node& node)
{
    SharedList<CChannel> last;
    for (const pugi::xml_node module : XmlReading::ChildNodes(node)) {
        ReadChildText(module, "UniqueIdentifier");
        ReadChildText(module, "ExpandedName");
        last = ReadLocalModuleChannels(ctx, Child(module, "Channels"));
    }
    // The pointer stays null when the element holds no modules at all, so it has to be tested
    // before the list is.
    if (!last || last->isEmpty()) {
        return LocalModulesList();
    }
    return LocalModulesList(last);
}

// The values go into named locals first because C++ leaves the order in which arguments are
// evaluated open; this way the fault reported first is the same on every compiler. StartAddress
// and EndAddress are read as required numbers, the commands as optional ones.
RegisterFields ReadRegisterFields(const pugi::xml_node& node)
{
    auto fields = MakeSharedList<CRegisterField>();
    for (const pugi::xml_node item : XmlReading::ChildNodes(node)) {
        auto optional = [&](const char* name) {
            return XmlReading::OptionalInt(ReadChildText(item, name), Child(item, name));
        };
        auto flag = [&](const char* name) { return XmlReading::IsTrueText(ReadChildText(item, name)); };
        const QString uniqueIdentifier = ReadChildText(item, "UniqueIdentifier");
        const QString startRegister = ReadChildText(item, "StartRegister");
        const QString endRegister = ReadChildText(item, "EndRegister");
        const int32_t startAddress = XmlReading::RequiredChildInt(item, "StartAddress");
        const int32_t endAddress = XmlReading::RequiredChildInt(item, "EndAddress");
        const bool checkZeros = flag("CheckZeros");
        const int32_t encapsulated = optional("Encapsulated");
        const int32_t tunel = optional("Tunel");
        const bool useSlot = flag("UseSlot");
        const int32_t readCommand = optional("ReadCommand");
        const int32_t writeCommand = optional("WriteCommand");
        const QString format = ReadChildText(item, "Format");
        const QString readBlock = ReadChildText(item, "ReadBlock");
        // Several neighbouring arguments share the type int32_t or bool, so a changed order
        // compiles and silently mixes up the values; check it against the CRegisterField
        // constructor.
        fields->append(std::make_shared<CRegisterField>(
            uniqueIdentifier, startRegister, endRegister, startAddress, endAddress, checkZeros, encapsulated,
            tunel, useSlot, readCommand, writeCommand, format, readBlock, flag("AlwaysWrite")));
    }
    return RegisterFields(fields);
}

// Keeps document order and duplicates; an empty element gives an empty list.
SharedStringList ReadSingleWriteList(const pugi::xml_node& node)
{
    auto list = MakeSharedStringList();
    for (const pugi::xml_node item : XmlReading::ChildNodes(node)) {
        list->append(XmlReading::OwnText(item));
    }
    return list;
}

// Takes the serial settings, the Modbus RTU defaults and the supported commands from three
// separate branches of the element. The protocol list always ends up with exactly one entry.
Communication ReadCommunication(const pugi::xml_node& node)
{
    const auto configurations =
        ReadSerialConfiguration(Child(Child(node, "SupportedConfiguration"), "Serial"), &ParityCode);

    const pugi::xml_node modbus = Child(Child(node, "SupportedProtocols"), "ModbusRTU");
    const int32_t readCommand = XmlReading::RequiredChildInt(modbus, "DefaultReadCommand");
    const int32_t writeCommand = XmlReading::RequiredChildInt(modbus, "DefaultWriteCommand");
    QString multipleWrite = ReadChildText(modbus, "DefaultMultipleWriteCommand");
    // The default is put in as text before the conversion, so a missing and an empty element both
    // give 16, the Modbus function that writes multiple registers.
    if (multipleWrite.isEmpty()) {
        multipleWrite = QStringLiteral("16");
    }
    const int32_t multipleWriteCommand =
        XmlReading::RequiredInt(multipleWrite, Child(modbus, "DefaultMultipleWriteCommand"));
    // Unlike the flags of the register fields, these two are mandatory: an absent or empty one is
    // reported through Fail instead of being read as false.
    auto flag = [&](const char* name) {
        const QString text = ReadChildText(modbus, name);
        if (text.isEmpty()) {
            XmlReading::Fail(modbus, QStringLiteral("lacks the required value %1").arg(QLatin1String(name)));
        }
        return XmlReading::BoolText(text, Child(modbus, name));
    };
    const bool multipleRead = flag("AllowsMultipleRead");
    const bool multipleWriteAllowed = flag("AllowsMultipleWrite");
    auto protocols = MakeSharedList<ProtocolParameters>();
    protocols->append(std::make_shared<ModbusRTUParameters>(readCommand, writeCommand, multipleWriteCommand,
                                                            multipleRead, multipleWriteAllowed));

    auto commands = MakeSharedList<SupportedCommand>();
    for (const pugi::xml_node item : XmlReading::ChildNodes(Child(Child(node, "SupportedCommands"), "ModbusRTU"))) {
        commands->append(std::make_shared<SupportedCommand>(XmlReading::ItemInteger(item)));
    }
    return Communication(configurations, protocols, commands);
}

// Registers are kept as plain names and are not looked up here; the ranges are read through the
// context, as they may need what it holds.
InputFunctionException ReadInputFunctionException(const V7ReadingContext& ctx, const pugi::xml_node& node)
{
    auto registers = MakeSharedStringList();
    for (const pugi::xml_node item :
         XmlReading::ChildNodes(Child(Child(node, "InputFunctionRegisters"), "Registers"))) {
        registers->append(XmlReading::ValueAsText(item));
    }
    auto ranges = MakeSharedList<Range>();
    for (const pugi::xml_node item : XmlReading::ChildNodes(Child(Child(node, "InputFunctionList"), "Ranges"))) {
        ranges->append(std::make_shared<Range>(ReadRange(ctx, item)));
    }
    return InputFunctionException(registers, ranges);
}

AfterReadRule ReadAfterReadRules(const V7ReadingContext& ctx, const pugi::xml_node& node)
{
    const pugi::xml_node setValues = Child(node, "SetValueList");
    // Both a missing SetValueList and an empty one give the default rule, so the statement reader
    // is only called when there is something to read.
    if (!XmlReading::HasChildNodes(setValues)) {
        return AfterReadRule();
    }
    return AfterReadRule(ReadSetValueList(ctx, setValues));
}

int ReadDeviceDescriptionV7(const pugi::xml_node& root, Device& device, QString* error, QStringList* warnings)
{
    V7ReadingContext ctx;
    try {
        const TRegisterCount count = RegistersToRead(root);
        // The index takes the templates as well as the listed registers, the device's list only
        // the latter. Both figures are set before ReadRegisters, the first reader that fills them.
        ctx.ReserveReaderRegisters(count.listed + count.templates);
        ctx.DeviceListRoom = count.listed;
        const DeviceIdentification identification = ReadIdentification(Child(root, "Identification"));
        const About about = ReadAbout(Child(root, "About"));
        const QString defaultPassword =
            XmlReading::ValueAsText(Child(Child(root, "Protection"), "DefaultPassword"));
        const RackDimensions rack = ReadRackDimensions(Child(root, "RackDimensions"));
        const CompatibleModules compatible = ReadCompatibleModules(Child(root, "CompatibleModules"));
        const ModuleChannels channels = ReadModuleChannels(Child(root, "Channels"));
        const LocalModulesList localModules = ReadLocalModules(ctx, Child(root, "LocalModules"));
        const RegisterFields fields = ReadRegisterFields(Child(root, "RegisterFields"));
        const SharedStringList singleWrite = ReadSingleWriteList(Child(root, "SingleWriteList"));
        const DeviceRegisters registers = ReadRegisters(ctx, Child(root, "Registers"), root);
        const RegisterBlockArrays blockArrays =
            ReadRegisterBlockArrays(ctx, Child(root, "RegisterBlockArrays"));
        const Communication communication = ReadCommunication(Child(root, "Communication"));
        ReadInputFunctionException(ctx, Child(root, "InputFunctionException"));
        const AfterReadRule afterRead = ReadAfterReadRules(ctx, Child(root, "AfterReadRules"));
        // Has to stay after ReadAfterReadRules, the last reader that is given the context; one
        // moved below this line would work with an emptied register index.
        ctx.ClearReaderRegisters();
        const QString regProtection = ReadChildText(Child(root, "Protection"), "RegProtection");
        // The caller's device is assigned only once every part has been read, so an exception from
        // any reader leaves it as it was.
        device =
            Device(identification, about, defaultPassword, regProtection, registers, communication, afterRead,
                   rack, localModules, blockArrays, compatible, channels, fields, singleWrite);
    } catch (const XmlReading::XmlReadError& failure) {
        if (error != nullptr) {
            *error = failure.Message();
        }
        return kReadRejected;
    } catch (const std::exception& failure) {
        // Other standard exceptions, such as running out of memory, reject the file the same way
        // instead of ending the load. Their text is narrow, hence the conversion from the local
        // encoding.
        if (error != nullptr) {
            *error = QString::fromLocal8Bit(failure.what());
        }
        return kReadRejected;
    }
    // Reached on success only: after a rejection the caller's warning list keeps its former
    // content.
    if (warnings != nullptr) {
        *warnings = ctx.Warnings();
    }
    return kReadOk;
}
} // namespace DeviceDescriptionV7Parser
