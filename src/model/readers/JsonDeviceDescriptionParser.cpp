/*
 * Builds one Device from a JSON description, given as a file or as bytes; both entries load a root
 * object and meet in ReadRoot. ReadDevice then reads the sections one by one, each wrapped in
 * Within under the section's name, and a JsonReadError from any of them rejects the file.
 * Registers come in the order own physical, physical copies, own virtual, virtual copies, with
 * block arrays multiplied out by template and copy number. A JsonReaderContext made for each read
 * carries the registers, the warnings and the BlockActive flag. That flag separates reading the
 * device's registers from reading block templates, and its switching order matters.
 */
#include "model/readers/JsonDeviceDescriptionParser.h"

#include <algorithm>

#include <QtCore/QLoggingCategory>

#include "model/readers/CDeviceDescriptionController.h"
#include "model/readers/JsonReaderContext.h"
#include "model/readers/JsonReading.h"
#include "model/readers/JsonRegisterReader.h"
#include "model/readers/JsonStatementReader.h"
#include "model/readers/V7BlockArrays.h"

using JsonReading::HasArray;
using JsonReading::HasObject;
using JsonReading::OptionalText;
using JsonReading::Required;
using JsonReading::RequiredArray;
using JsonReading::RequiredObject;
using JsonReading::StrictInt;
using JsonReading::Within;

Q_LOGGING_CATEGORY(lcJsonDeviceDescriptionParser, "orvalis.model.readers.JsonDeviceDescriptionParser")

namespace JsonDeviceDescriptionParser {
namespace {
using DeviceDescriptionV7Parser::kMaxBlockCopies;

// Names a place for Within, such as "Register_Block_Arrays[2]"; the index counts from 0.
QString Where(const char* list, qsizetype index)
{
    return QStringLiteral("%1[%2]").arg(QLatin1String(list)).arg(index);
}

// Masking keeps the low 16 bits of any value without a fault: 65537 gives 1 and -1 gives 65535.
uint16_t Low16(int64_t value) { return static_cast<uint16_t>(value & 0xFFFF); }

// Joins the parts without a separator: "HR", suffix "_B" and copy 2 give "HR_B2". The suffix must
// bring its own underscore if one is wanted.
QString CopyName(const QString& name, const QString& suffix, int32_t copy)
{
    return name + suffix + QString::number(copy);
}

// Rewrites the last occurrence of marker in text; the text is left as it is without one.
QString RewriteMarker(const QString& text, const QString& marker, const QString& replacement)
{
    // Only the last occurrence counts: "A_X_X" with marker "_X" and replacement "_B2" becomes
    // "A_X_B2".
    const qsizetype at = text.lastIndexOf(marker);
    if (at < 0) {
        return text;
    }
    QString rewritten = text;
    rewritten.replace(at, marker.size(), replacement);
    return rewritten;
}

// The numbers of one block array, in the physical or the virtual spelling of its keys.
struct TBlockArray
{
    // Stands between a template's name and the copy number.
    QString suffix;
    // Copies made of each template; zero or a negative number makes none, because the copy loops
    // run from 1 up to it.
    int32_t quantity = 0;
    // Added to the address of each physical template.
    int32_t baseAddress = 0;
    // Distance in addresses from one copy to the next.
    int32_t blockSize = 0;
    QJsonObject registers;
};

// The generic name is demanded but not kept: an array without it is faulty even though the copies
// do not use it. Virtual arrays spell the keys without underscores, and they too must give a base
// address and block size, although their copies have no address.
TBlockArray ReadBlockArrayForCopies(const QJsonObject& element, bool isPhysical)
{
    TBlockArray block;
    Required(element, isPhysical ? "Generic_Name" : "GenericName");
    block.suffix = Required(element, "Suffix");
    const QString quantity = Required(element, "Quantity");
    const QString baseAddress = Required(element, isPhysical ? "Base_Address" : "BaseAddress");
    const QString blockSize = Required(element, isPhysical ? "Block_Size" : "BlockSize");
    block.quantity = StrictInt(quantity, QStringLiteral("Quantity"));
    block.blockSize = StrictInt(blockSize, QStringLiteral("Block_Size"));
    block.baseAddress = StrictInt(baseAddress, QStringLiteral("Base_Address"));
    block.registers = RequiredObject(element, "Registers");
    return block;
}

// Counts the copies one kind of block array makes in the whole description; more than a device has
// addresses is a damaged file, refused before the copies cost the loader its memory.
void CountCopies(int64_t& copies, const TBlockArray& block, qsizetype templates)
{
    // The total runs on over all arrays of one kind: a quantity of 3 with 4 templates adds 12. A
    // negative quantity adds 0, so it cannot make room for the copies of another array. The
    // physical and the virtual pass each start their own total, so the limit holds for each kind
    // separately.
    copies += std::max<int64_t>(block.quantity, 0) * templates;
    if (copies > kMaxBlockCopies) {
        JsonReading::Fail(QStringLiteral("the block arrays make more than %1 copies").arg(kMaxBlockCopies));
    }
}

// The address a physical template reads (its copies are shifted from it); 0 when it has none, as its
// reading then refuses the file anyway.
uint16_t TemplateAddress(const QJsonObject& registerObject)
{
    const QJsonObject information = registerObject.value(QLatin1String("Physical_Information")).toObject();
    return Low16(JsonReading::LenientInt(JsonReading::OptionalText(information, "Address")));
}

// Lists all copies of the first template, then all of the second, array by array. Each copy is
// read anew from the JSON because the setters below change the register in place; one object
// shared between copies would end up with the last copy's name and address.
void AppendPhysicalCopies(JsonReaderContext& ctx, const QJsonObject& root,
                          QList<std::shared_ptr<CRegister>>& list)
{
    const QJsonArray arrays = root.value(QLatin1String("Register_Block_Arrays")).toArray();
    ctx.BlockActive = true;
    int64_t copies = 0;
    for (qsizetype i = 0; i < arrays.size(); ++i) {
        Within(Where("Register_Block_Arrays", i), [&] {
            const TBlockArray block = ReadBlockArrayForCopies(arrays.at(i).toObject(), true);
            const QJsonArray templates = RequiredArray(block.registers, "Physical_Registers");
            // Counted before the loops, so a file with too many copies is refused before any of
            // this array's registers is created.
            CountCopies(copies, block, templates.size());
            for (const QJsonValue templateValue : templates) {
                // All templates are tested before the first copy is made, so a refused array adds
                // nothing at all rather than some of its registers.
                if (!DeviceDescriptionV7Parser::BlockCopiesFit(block.quantity, block.baseAddress,
                                                               block.blockSize,
                                                               TemplateAddress(templateValue.toObject()))) {
                    // A copy past the last address would wrap onto another register of the device.
                    ctx.Warnings.append(
                        QStringLiteral(
                            "%1 refused: %2 blocks of %3 from address %4 pass the last Modbus address")
                            .arg(Where("Register_Block_Arrays", i))
                            .arg(block.quantity)
                            .arg(block.blockSize)
                            .arg(block.baseAddress));
                    // Leaves the lambda only: this array is skipped with a warning, and the loop
                    // goes on with the next one.
                    return;
                }
            }
            for (qsizetype t = 0; t < templates.size(); ++t) {
                Within(Where("Physical_Registers", t), [&] {
                    for (int32_t copy = 1; copy <= block.quantity; ++copy) {
                        std::shared_ptr<PhysicalRegister> reg =
                            ReadJsonPhysicalRegister(ctx, templates.at(t).toObject());
                        const std::shared_ptr<RegisterInformation> information = reg->GetInformation();
                        information->SetUniqueIdentifier(
                            CopyName(information->GetUniqueIdentifier(), block.suffix, copy));
                        // With base address 100, block size 10 and a template at address 5, copy 1
                        // lands on 0 + 100 + 5 = 105 and copy 3 on 20 + 100 + 5 = 125. The product
                        // is formed in 64 bits, so it cannot overflow before it is narrowed.
                        information->SetAddress(Low16(static_cast<int64_t>(copy - 1) * block.blockSize +
                                                      block.baseAddress + information->GetAddress()));
                        reg->SetSpecialDependency(
                            ExpandJsonBaseRegister(reg->GetSpecialDependency(), block.suffix, copy));
                        information->SetPhysical(true);
                        list.append(reg);
                        // Comes after the renaming, so the context receives the copy under its
                        // final name, not the template's.
                        ctx.AddReaderRegister(reg);
                    }
                });
            }
        });
    }
    // ReadJsonRegisters tests this flag right after the physical registers are read. Left on, it
    // would make that method return early, without the virtual and the configuration registers.
    ctx.BlockActive = false;
}

// Works like AppendPhysicalCopies, but takes its arrays from the key "RegisterBlockArrays" and
// rewrites the composition instead of an address.
void AppendVirtualCopies(JsonReaderContext& ctx, const QJsonObject& root,
                         QList<std::shared_ptr<CRegister>>& list)
{
    const QJsonArray arrays = root.value(QLatin1String("RegisterBlockArrays")).toArray();
    ctx.BlockActive = true;
    int64_t copies = 0;
    for (qsizetype i = 0; i < arrays.size(); ++i) {
        Within(Where("RegisterBlockArrays", i), [&] {
            const TBlockArray block = ReadBlockArrayForCopies(arrays.at(i).toObject(), false);
            // A missing list counts as empty here, whereas the physical pass requires its list of
            // templates.
            const QJsonArray templates = block.registers.value(QLatin1String("Virtual_Registers")).toArray();
            // Virtual copies have no address: only their number is bounded.
            CountCopies(copies, block, templates.size());
            for (qsizetype t = 0; t < templates.size(); ++t) {
                Within(Where("Virtual_Registers", t), [&] {
                    for (int32_t copy = 1; copy <= block.quantity; ++copy) {
                        std::shared_ptr<VirtualRegister> reg =
                            ReadJsonVirtualRegister(ctx, templates.at(t).toObject());
                        const std::shared_ptr<RegisterInformation> information = reg->GetInformation();
                        information->SetUniqueIdentifier(
                            CopyName(information->GetUniqueIdentifier(), block.suffix, copy));
                        // The components are renamed with the same suffix and number as the
                        // register itself, so copy 2 is composed of the registers numbered 2.
                        reg->SetComposition(ExpandJsonComposition(reg->GetComposition(), block.suffix, copy));
                        reg->SetSpecialDependency(
                            ExpandJsonBaseRegister(reg->GetSpecialDependency(), block.suffix, copy));
                        information->SetPhysical(false);
                        list.append(reg);
                        ctx.AddReaderRegister(reg);
                    }
                });
            }
        });
    }
    ctx.BlockActive = false;
}

// The caller comes here only when the section exists; once it does, both the inner object and its
// list are required, though the list may be empty.
AfterReadRule ReadAfterReadRules(const QJsonObject& object)
{
    const QJsonObject modification = RequiredObject(object, "Modification_Dependency");
    const QJsonArray statements = RequiredArray(modification, "Set_Value_List");
    auto setValues = MakeSharedList<Statement>();
    for (const QJsonValue statement : statements) {
        setValues->append(ReadJsonStatement(statement));
    }
    return AfterReadRule(setValues);
}

// Special_Version: a JSON boolean, or a number or text converted as a truth value; false otherwise.
bool ReadSpecialVersion(const QJsonObject& object)
{
    const QJsonValue value = object.value(QLatin1String("Special_Version"));
    if (value.isBool()) {
        return value.toBool();
    }
    if (value.isDouble()) {
        return value.toDouble() != 0.0;
    }
    if (value.isString()) {
        // Blanks around the text and letter case do not matter: " TRUE " and "2" count as true,
        // "0" as false. Text that is neither "true" nor a number gives false rather than a fault.
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
            return true;
        }
        int32_t number = 0;
        return JsonReading::TryStrictInt(text, &number) && number != 0;
    }
    return false;
}

// Takes over the finished register list and adds the names of the registers with a special role.
// The password lengths default to 1 when they are not given. The communication register is the
// fixed name HR_ADDR and is not read from the file.
DeviceRegisters ReadConfigurationRegisters(const QJsonObject& object, SharedList<CRegister> registers)
{
    const IdentificationRegisters identification = Within(QStringLiteral("Identification_Registers"), [&] {
        return ReadJsonIdentificationRegisters(RequiredObject(object, "Identification_Registers"));
    });
    const QString protection = Required(object, "Protection_Register");
    const bool validatePassword = JsonReading::IsTrueText(OptionalText(object, "Validate_Password"));
    const int32_t minimum = JsonReading::StrictIntOr(OptionalText(object, "Minimum_Characters"), 1,
                                                     QStringLiteral("Minimum_Characters"));
    const int32_t maximum = JsonReading::StrictIntOr(OptionalText(object, "Maximum_Characters"), 1,
                                                     QStringLiteral("Maximum_Characters"));
    const QString openSession = Required(object, "OpenSession_Register");
    const QString closeConfig = OptionalText(object, "Close_Config");
    // One Protection_Register serves as both of the first two arguments of ProtectionRegisters.
    return DeviceRegisters(std::move(registers), identification,
                           CommunicationRegisters(QStringLiteral("HR_ADDR")),
                           ProtectionRegisters(protection, protection, validatePassword, minimum, maximum),
                           OpenSessionRegisters(openSession), closeConfig);
}

Device ReadDevice(const QJsonObject& root, QStringList* warnings)
{
    // A fresh context for each call, so separate reads share no registers, warnings or flag. An
    // exception also discards it, which is why no reader has to reset BlockActive on failure.
    JsonReaderContext ctx;
    const DeviceIdentification identification = Within(QStringLiteral("Identification"), [&] {
        return ReadJsonIdentification(RequiredObject(root, "Identification"));
    });
    const About about =
        Within(QStringLiteral("About"), [&] { return ReadJsonAbout(RequiredObject(root, "About")); });
    QString defaultPassword;
    QString regProtection;
    // The fallback password applies only when there is no Protection object. If there is one, it
    // must contain DefaultPassword, and a missing value rejects the file instead of falling back.
    if (HasObject(root, "Protection")) {
        Within(QStringLiteral("Protection"), [&] {
            const QJsonObject protection = root.value(QLatin1String("Protection")).toObject();
            defaultPassword = Required(protection, "DefaultPassword");
            // RegProtection is an object holding a key of the same name; without the object the
            // text stays empty.
            if (HasObject(protection, "RegProtection")) {
                regProtection =
                    Required(protection.value(QLatin1String("RegProtection")).toObject(), "RegProtection");
            }
        });
    } else {
        defaultPassword = CDeviceDescriptionController::DefaultDevicePassword();
    }
    AfterReadRule afterRead;
    if (HasObject(root, "After_Read_Rules")) {
        afterRead = Within(QStringLiteral("After_Read_Rules"), [&] {
            return ReadAfterReadRules(root.value(QLatin1String("After_Read_Rules")).toObject());
        });
    }
    const RegisterFields fields = Within(QStringLiteral("Read_Blocks"), [&] {
        // A missing Read_Blocks turns into an empty array and gives no fields. Single_Write_List
        // below is different: it has to be there, even if it is empty.
        return ReadJsonReadBlocks(root.value(QLatin1String("Read_Blocks")).toArray());
    });
    auto singleWrites = MakeSharedStringList();
    for (const QJsonValue entry : RequiredArray(root, "Single_Write_List")) {
        singleWrites->append(JsonReading::ValueText(entry));
    }
    // Registers include the multiplied copies. The block arrays are read again afterwards, this
    // time as records of their templates.
    const DeviceRegisters registers = Within(QStringLiteral("Registers"), [&] {
        return ReadJsonRegisters(ctx, RequiredObject(root, "Registers"), root);
    });
    const RegisterBlockArrays blockArrays =
        ReadJsonBlockArrays(ctx, root.value(QLatin1String("Register_Block_Arrays")).toArray(), root);
    const Communication communication = Within(QStringLiteral("Communication"), [&] {
        return ReadJsonCommunication(RequiredObject(root, "Communication"));
    });
    // Reached only when no section raised a fault, so a rejected file leaves the caller's warnings
    // unchanged.
    if (warnings != nullptr) {
        *warnings = ctx.Warnings;
    }
    // Rack dimensions, local modules, compatible modules and module channels have no counterpart
    // in this format and take their default values.
    return Device(identification, about, defaultPassword, regProtection, registers, communication, afterRead,
                  RackDimensions(), LocalModulesList(), blockArrays, CompatibleModules(), ModuleChannels(),
                  fields, singleWrites);
}

// The common end of all rejections: fills error when the caller wants it, logs the reason and
// supplies the return code.
int Rejected(QString* error, const QString& reason)
{
    if (error != nullptr) {
        *error = reason;
    }
    qCDebug(lcJsonDeviceDescriptionParser) << "rejected:" << reason;
    return kReadRejected;
}

int ReadRoot(const QJsonObject& root, Device& device, QString* error, QStringList* warnings)
{
    try {
        // The assignment happens only after ReadDevice has returned, so a fault leaves the
        // caller's device as it was.
        device = ReadDevice(root, warnings);
        return kReadOk;
    } catch (const JsonReading::JsonReadError& failure) {
        return Rejected(error, failure.Message());
    }
}
} // namespace

int ReadDeviceDescriptionJsonV1(const QString& path, Device& device, QString* error, QStringList* warnings)
{
    QJsonObject root;
    QString reason;
    // A document that cannot be loaded ends here with the loader's reason; the device and the
    // warnings are not touched.
    if (!JsonReading::LoadDocument(path, &root, &reason)) {
        return Rejected(error, reason);
    }
    return ReadRoot(root, device, error, warnings);
}

// Same result as reading a file with this content, for callers that already hold the bytes.
int ReadDeviceDescriptionJsonV1FromBytes(const QByteArray& bytes, Device& device, QString* error,
                                         QStringList* warnings)
{
    QJsonObject root;
    QString reason;
    if (!JsonReading::LoadDocumentFromBytes(bytes, &root, &reason)) {
        return Rejected(error, reason);
    }
    return ReadRoot(root, device, error, warnings);
}

// Hands the controller a callback, so the controller can read JSON devices without naming this
// parser. It has to run before JSON descriptions are to be loaded through the controller.
void RegisterJsonDeviceReader()
{
    CDeviceDescriptionController::SetJsonDeviceReader(
        [](const QString& path, Device& device, QString* error, QStringList* warnings) {
            return ReadDeviceDescriptionJsonV1(path, device, error, warnings);
        });
}

DeviceIdentification ReadJsonIdentification(const QJsonObject& object)
{
    const QString fontName = Required(object, "Font_Name");
    const int32_t deviceId = StrictInt(Required(object, "Device_ID"), QStringLiteral("Device_ID"));
    const int32_t firmware =
        StrictInt(Required(object, "Firmware_Version"), QStringLiteral("Firmware_Version"));
    int32_t urlId = 0;
    // An absent UrlId gives 0, but one that is present has to be a whole number or the file is
    // rejected.
    if (JsonReading::Present(object, "UrlId")) {
        urlId = StrictInt(Required(object, "UrlId"), QStringLiteral("UrlId"));
    }
    const QString zero = QStringLiteral("0");
    // The format has no hardware version, so the firmware version fills both places, and the
    // identification's version is always 1. The five zeros take the places of module type, site,
    // size, channels and parameters.
    return DeviceIdentification(Low16(deviceId), 1, Low16(firmware), Low16(firmware), Low16(urlId), fontName,
                                zero, zero, zero, zero, zero);
}

About ReadJsonAbout(const QJsonObject& object)
{
    const bool specialVersion = ReadSpecialVersion(object);
    // The tag name and the serial number register default to a single space, not to empty text.
    // The group is the fixed text "1", as it is not read from the file.
    const QString blank = QStringLiteral(" ");
    const QString tagName = OptionalText(object, "TagName", blank);
    const QString serialNumberRegister = OptionalText(object, "Serial_Number_Register", blank);
    const QString imgGray = Required(object, "IMG_Gray");
    const QString imgColor = Required(object, "IMG_Color");
    const QString description = Required(object, "Description");
    const QString comercialName = Required(object, "Comercial_Name");
    const QString productName = Required(object, "Product_Name");
    return About(productName, comercialName, description, QStringLiteral("1"), imgColor, imgGray,
                 serialNumberRegister, specialVersion, tagName);
}

RegisterFields ReadJsonReadBlocks(const QJsonArray& array)
{
    auto fields = MakeSharedList<CRegisterField>();
    for (qsizetype i = 0; i < array.size(); ++i) {
        Within(Where("Read_Blocks", i), [&] {
            // An entry that is not an object turns into an empty one, so the first required key
            // below reports it under its index.
            const QJsonObject block = array.at(i).toObject();
            const QString id = Required(block, "Unique_Identifier");
            const QString startRegister = Required(block, "Start_Register");
            const QString endRegister = Required(block, "End_Register");
            const int32_t startAddress =
                StrictInt(Required(block, "Start_Address"), QStringLiteral("Start_Address"));
            const int32_t endAddress =
                StrictInt(Required(block, "End_Address"), QStringLiteral("End_Address"));
            const QString readBlock = OptionalText(block, "ReadBlock");
            // The encapsulation, tunnel and command numbers default to 0 when absent, while the
            // two addresses above are required.
            const int32_t encapsulated = JsonReading::StrictIntOr(OptionalText(block, "Encapsulated"), 0,
                                                                  QStringLiteral("Encapsulated"));
            const int32_t tunel =
                JsonReading::StrictIntOr(OptionalText(block, "Tunel"), 0, QStringLiteral("Tunel"));
            const bool useSlot = JsonReading::IsTrueText(OptionalText(block, "Use_Slot"));
            const bool checkZeros = JsonReading::IsTrueText(OptionalText(block, "Check_Zeros"));
            const int32_t readCommand = JsonReading::StrictIntOr(OptionalText(block, "Read_Command"), 0,
                                                                 QStringLiteral("Read_Command"));
            const int32_t writeCommand = JsonReading::StrictIntOr(OptionalText(block, "Write_Command"), 0,
                                                                  QStringLiteral("Write_Command"));
            const QString format = OptionalText(block, "Format");
            const bool alwaysWrite = JsonReading::IsTrueText(OptionalText(block, "AlwaysWrite"));
            fields->append(std::make_shared<CRegisterField>(
                id, startRegister, endRegister, startAddress, endAddress, checkZeros, encapsulated, tunel,
                useSlot, readCommand, writeCommand, format, readBlock, alwaysWrite));
        });
    }
    return RegisterFields(fields);
}

// Serves two callers: ReadDevice for the whole device and ReadJsonBlockArrays for the templates of
// one array. BlockActive tells them apart.
DeviceRegisters ReadJsonRegisters(JsonReaderContext& ctx, const QJsonObject& object, const QJsonObject& root)
{
    const SharedList<CRegister> physical = Within(QStringLiteral("Physical_Registers"), [&] {
        return ReadJsonPhysicalRegisters(ctx, RequiredArray(object, "Physical_Registers"), root);
    });
    // Templates need no Configuration_Registers, so they return here with only their physical
    // registers. A device without any physical register takes the same exit, and its virtual and
    // configuration sections are then not read.
    if (ctx.BlockActive || physical->isEmpty()) {
        return DeviceRegisters(physical, IdentificationRegisters(), CommunicationRegisters(),
                               ProtectionRegisters(), OpenSessionRegisters(), QString());
    }
    // Runs after the physical registers, so those are already in the context when the virtual ones
    // are read.
    const SharedList<CRegister> virtuals = Within(QStringLiteral("Virtual_Registers"), [&] {
        return ReadJsonVirtualRegisters(ctx, object.value(QLatin1String("Virtual_Registers")).toArray(),
                                        root);
    });
    // The new list shares the register objects with the two source lists; only the pointers are
    // copied.
    auto all = MakeSharedList<CRegister>();
    *all = *physical + *virtuals;
    return Within(QStringLiteral("Configuration_Registers"), [&] {
        return ReadConfigurationRegisters(RequiredObject(object, "Configuration_Registers"), all);
    });
}

SharedList<CRegister> ReadJsonPhysicalRegisters(JsonReaderContext& ctx, const QJsonArray& array,
                                                const QJsonObject& root)
{
    auto list = MakeSharedList<CRegister>();
    for (qsizetype i = 0; i < array.size(); ++i) {
        Within(QStringLiteral("[%1]").arg(i), [&] {
            std::shared_ptr<PhysicalRegister> reg = ReadJsonPhysicalRegister(ctx, array.at(i).toObject());
            reg->GetInformation()->SetPhysical(true);
            list->append(reg);
            ctx.AddReaderRegister(reg);
        });
    }
    // The copies are made only when the device's own registers are read. Without the BlockActive
    // test, reading one array's templates would multiply out every array of the root again and add
    // the copies to the templates.
    if (!ctx.BlockActive && HasArray(root, "Register_Block_Arrays")) {
        AppendPhysicalCopies(ctx, root, *list);
    }
    return list;
}

SharedList<CRegister> ReadJsonVirtualRegisters(JsonReaderContext& ctx, const QJsonArray& array,
                                               const QJsonObject& root)
{
    auto list = MakeSharedList<CRegister>();
    for (qsizetype i = 0; i < array.size(); ++i) {
        Within(QStringLiteral("[%1]").arg(i), [&] {
            std::shared_ptr<VirtualRegister> reg = ReadJsonVirtualRegister(ctx, array.at(i).toObject());
            reg->GetInformation()->SetPhysical(false);
            list->append(reg);
            ctx.AddReaderRegister(reg);
        });
    }
    // Tests the virtual spelling of the key, so a description may have arrays of one kind without
    // the other.
    if (!ctx.BlockActive && HasArray(root, "RegisterBlockArrays")) {
        AppendVirtualCopies(ctx, root, *list);
    }
    return list;
}

IdentificationRegisters ReadJsonIdentificationRegisters(const QJsonObject& object)
{
    const QString hardware = Required(object, "Hardware_Version");
    const QString firmware = Required(object, "Firmware_Version");
    const QString device = Required(object, "Device_Identifier");
    // The constructor wants device, firmware, hardware, the reverse of the reading order above;
    // all three are texts, so a mix-up would compile.
    return IdentificationRegisters(device, firmware, hardware);
}

// Records each physical block array as described, with its templates under their original names
// and addresses; the copies themselves were made earlier, while the registers were read. The root
// is only passed on to ReadJsonRegisters.
RegisterBlockArrays ReadJsonBlockArrays(JsonReaderContext& ctx, const QJsonArray& array,
                                        const QJsonObject& root)
{
    auto records = MakeSharedList<CRegisterBlockArrayInformation>();
    for (qsizetype i = 0; i < array.size(); ++i) {
        Within(Where("Register_Block_Arrays", i), [&] {
            const QJsonObject element = array.at(i).toObject();
            const QString genericName = Required(element, "Generic_Name");
            const QString suffix = Required(element, "Suffix");
            const int32_t quantity =
                JsonReading::StrictIntOr(Required(element, "Quantity"), 0, QStringLiteral("Quantity"));
            const int32_t baseAddress = JsonReading::StrictIntOr(Required(element, "Base_Address"), 0,
                                                                 QStringLiteral("Base_Address"));
            const int32_t blockSize =
                JsonReading::StrictIntOr(Required(element, "Block_Size"), 0, QStringLiteral("Block_Size"));
            // Must be set before ReadJsonRegisters is called, which otherwise would ask the
            // templates for Configuration_Registers and make the copies a second time.
            ctx.BlockActive = true;
            const DeviceRegisters templates = Within(QStringLiteral("Registers"), [&] {
                return ReadJsonRegisters(ctx, RequiredObject(element, "Registers"), root);
            });
            records->append(std::make_shared<CRegisterBlockArrayInformation>(
                genericName, suffix, quantity, baseAddress, blockSize, templates));
        });
    }
    ctx.BlockActive = false;
    return RegisterBlockArrays(records);
}

// With suffix "_B" and copy 2, "HR_X" becomes "HR_B2", "N_BLOCK_T" becomes "_B2_T" and "HR_PG"
// becomes "HR_PG2". A name without a marker is kept, so every copy then depends on the same
// register.
SpecialDependency ExpandJsonBaseRegister(const SpecialDependency& dependency, const QString& suffix,
                                         int32_t copy)
{
    const QString number = QString::number(copy);
    QString base = dependency.GetBaseRegister();
    // Each marker is rewritten where it stands, so a name that goes on after it keeps its ending.
    if (base.contains(QLatin1String("_X"))) {
        base = RewriteMarker(base, QStringLiteral("_X"), suffix + number);
    }
    if (base.contains(QLatin1String("N_BLOCK"))) {
        base = RewriteMarker(base, QStringLiteral("N_BLOCK"), suffix + number);
    }
    // The three tests run one after another on the text rewritten so far, so a name can match more
    // than one: "A_X_PG" becomes "A_B2_PG" and then "A_B2_PG2".
    if (base.contains(QLatin1String("_PG"))) {
        base += number;
    }
    // The write rules are carried over unchanged; only the base register differs between copies.
    return SpecialDependency(base, dependency.GetBeforeWriteRule(), dependency.GetAfterWriteRule());
}

// Builds a new composition and leaves the given one alone. Every component name gets the suffix
// and number, with no marker needed, so "LOW" becomes "LOW_B2". The expression is VALUE for each
// part, whatever the template's part held. The list of concatenations must not be null.
Composition ExpandJsonComposition(const Composition& composition, const QString& suffix, int32_t copy)
{
    auto concatenations = MakeSharedList<Concatenation>();
    for (const std::shared_ptr<Concatenation>& component : *composition.GetConcatenations()) {
        concatenations->append(std::make_shared<Concatenation>(
            CopyName(component->GetRegister(), suffix, copy), Expression(QStringLiteral("VALUE"))));
    }
    return Composition(concatenations);
}

// All five Modbus values are required, the multiple-write command included, for which the XML
// reader has a default.
Communication ReadJsonCommunication(const QJsonObject& object)
{
    const QJsonObject protocols = RequiredObject(object, "Supported_Protocols");
    const int32_t readCommand =
        StrictInt(Required(protocols, "Default_Read_Command"), QStringLiteral("Default_Read_Command"));
    const int32_t writeCommand =
        StrictInt(Required(protocols, "Default_Write_Command"), QStringLiteral("Default_Write_Command"));
    const int32_t multipleWriteCommand = StrictInt(Required(protocols, "Default_Multiple_Write_Command"),
                                                   QStringLiteral("Default_Multiple_Write_Command"));
    const bool multipleRead = JsonReading::IsFlagOne(Required(protocols, "Allows_Multiple_Read"));
    const bool multipleWrite = JsonReading::IsFlagOne(Required(protocols, "Allows_Multiple_Write"));
    auto supported = MakeSharedList<ProtocolParameters>();
    supported->append(std::make_shared<ModbusRTUParameters>(readCommand, writeCommand, multipleWriteCommand,
                                                            multipleRead, multipleWrite));
    // The format lists no serial settings or supported commands, so both are passed as empty lists
    // rather than null ones.
    return Communication(MakeSharedList<SerialConfiguration>(), supported,
                         MakeSharedList<SupportedCommand>());
}
} // namespace JsonDeviceDescriptionParser
