/*
 * Builds physical and virtual registers from their JSON objects. Both register functions read the
 * information section first and then call ReadRegisterParts, which reads the special dependency
 * before the constraints and the formatting, because the dependency names the base register that
 * supplies absent sections. The base is looked up in the JsonReaderContext among the registers
 * read so far, so it has to be added there before a register that refers to it is read. The
 * functions here only look up in the context; adding the finished register is left to the caller.
 * Errors travel as JsonReadError, with Within putting the section name in front for most sections.
 */
#include "model/readers/JsonRegisterReader.h"

#include <cstdint>
#include <utility>

#include <QtCore/QJsonArray>

#include "model/readers/JsonReaderContext.h"
#include "model/readers/JsonReading.h"
#include "model/readers/JsonStatementReader.h"

using JsonReading::HasArray;
using JsonReading::HasObject;
using JsonReading::OptionalText;
using JsonReading::Required;
using JsonReading::RequiredValue;
using JsonReading::Within;

namespace JsonDeviceDescriptionParser {
namespace {
constexpr int16_t kDefaultSizeConcatenation = 4;

// Makes a new Expression on each call, so registers with default constraints do not share their
// statements.
std::shared_ptr<Statement> Text(const char* text)
{
    return std::make_shared<Expression>(QString::fromLatin1(text));
}

// Gives an empty object for an absent key or another type, so the callers here test with HasObject
// first.
QJsonObject ObjectOf(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toObject();
}

// A number or string whose text is a strict integer (a boolean counts 1 or 0); anything else, or no
// key, gives the default size. Only the low 16 bits are kept.
int16_t ReadSizeConcatenation(const QJsonObject& object)
{
    const QJsonValue value = object.value(QLatin1String("SizeConcatenation"));
    int32_t size = kDefaultSizeConcatenation;
    if (value.isBool()) {
        size = value.toBool() ? 1 : 0;
    } else if (value.isDouble() || value.isString()) {
        int32_t parsed = 0;
        // A number 2.5 has the text "2.5", which is no strict integer, so the default 4 stays;
        // "0x10" gives 16.
        if (JsonReading::TryStrictInt(JsonReading::ValueText(value), &parsed)) {
            size = parsed;
        }
    }
    // The step through uint16_t reduces the value modulo 65536 before it becomes signed: 70000
    // ends as 4464 and -1 stays -1.
    return static_cast<int16_t>(static_cast<uint16_t>(size));
}

// A decimal number is true when not 0; otherwise "true" or "false" in any letter case.
bool DirectAccess(const QString& text)
{
    bool isNumber = false;
    const double number = text.toDouble(&isNumber);
    if (isNumber && qIsFinite(number)) {
        return number != 0.0;
    }
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        return false;
    }
    // The empty text ends here too, and that is what OptionalText makes of a JSON null.
    JsonReading::Fail(QStringLiteral("Direct_Access '%1' is neither a number nor true or false").arg(text));
}

// The first form found wins, in the order enumeration, decimal formatting, conditional; the others
// are then ignored. An enumeration without Initial_Value fails, while a missing Inc counts as "1".
// An object with none of the forms gives a bare ComplexRepresentation and no error.
std::shared_ptr<ComplexRepresentation> ReadComplexRepresentation(const QJsonObject& object)
{
    if (HasArray(object, "Enumeration")) {
        return ReadJsonEnumeration(object.value(QLatin1String("Enumeration")).toArray(),
                                   Required(object, "Initial_Value"),
                                   OptionalText(object, "Inc", QStringLiteral("1")));
    }
    if (HasObject(object, "Decimal_Formatting")) {
        const QJsonObject decimal = ObjectOf(object, "Decimal_Formatting");
        // Simple_Potentiation may be left out, which gives an empty exponent, but once it is there
        // its Exponent is required.
        const QString exponent = HasObject(decimal, "Simple_Potentiation")
                                     ? Required(ObjectOf(decimal, "Simple_Potentiation"), "Exponent")
                                     : QString();
        return std::make_shared<DecimalFormatting>(exponent);
    }
    if (HasObject(object, "Conditional")) {
        return ReadJsonEnumerationConditional(ObjectOf(object, "Conditional"));
    }
    return std::make_shared<ComplexRepresentation>();
}

// Works like ReadComplexRepresentation, but Decimal_Formatting is not looked for. Both functions
// return the results of the same enumeration readers, so the type those return must stay
// convertible to both representation types.
std::shared_ptr<StringRepresentation> ReadStringRepresentation(const QJsonObject& object)
{
    if (HasArray(object, "Enumeration")) {
        return ReadJsonEnumeration(object.value(QLatin1String("Enumeration")).toArray(),
                                   Required(object, "Initial_Value"),
                                   OptionalText(object, "Inc", QStringLiteral("1")));
    }
    if (HasObject(object, "Conditional")) {
        return ReadJsonEnumerationConditional(ObjectOf(object, "Conditional"));
    }
    return std::make_shared<StringRepresentation>();
}

// The parts every register object has besides its information and composition.
struct TRegisterParts
{
    SpecialDependency dependency;
    Constraints constraints;
    VisualFormatting formatting;
};

TRegisterParts ReadRegisterParts(const JsonReaderContext& ctx, const QJsonObject& object)
{
    TRegisterParts parts;
    if (HasObject(object, "Special_Dependency")) {
        parts.dependency = Within(QStringLiteral("Special_Dependency"), [&] {
            return ReadJsonSpecialDependency(ctx, ObjectOf(object, "Special_Dependency"));
        });
    }
    // Needed by both sections below, so the special dependency has to be read before them. Each
    // section then comes from the object itself, else from the base register, else from defaults.
    const QString base = parts.dependency.GetBaseRegister();
    if (HasObject(object, "Constraints")) {
        parts.constraints = Within(QStringLiteral("Constraints"), [&] {
            return ReadJsonConstraints(ctx, ObjectOf(object, "Constraints"), base);
        });
    } else if (!base.isEmpty()) {
        // One lookup is enough for a chain of bases, since the base took over from its own base
        // when it was read. A base not read so far raises no error: the lookup returns a bare
        // register and its default parts are used.
        parts.constraints = ctx.FindJsonReaderRegister(base)->GetConstraints();
    } else {
        // The order is writable, displayable, dynamic, lower limit, upper limit. The texts match
        // the starting values in ReadJsonConstraints, so a missing section and an empty one give
        // the same result when there is no base; change them together.
        parts.constraints =
            Constraints(Text("true"), Text("true"), Text("false"), Text("true"), Text("true"));
    }
    if (HasObject(object, "Visual_Formatting")) {
        parts.formatting = Within(QStringLiteral("Visual_Formatting"), [&] {
            return ReadJsonVisualFormatting(ctx, ObjectOf(object, "Visual_Formatting"), base);
        });
    } else if (!base.isEmpty()) {
        // The base's formatting is taken as a whole here, its string representation included. As
        // soon as the object has a Visual_Formatting of its own, ReadJsonVisualFormatting decides
        // section by section instead.
        parts.formatting = ctx.FindJsonReaderRegister(base)->GetVisualFormatting();
    }
    return parts;
}
} // namespace

std::shared_ptr<PhysicalInformation> ReadJsonPhysicalInformation(const QJsonObject& object)
{
    // Outside the try block below, so a missing Address rejects the register instead of giving the
    // default record. The mask keeps 16 bits: "0x12345" gives 0x2345, "-1" gives 0xFFFF, and a
    // text without leading digits gives 0.
    const auto address = static_cast<uint16_t>(JsonReading::LenientInt(Required(object, "Address")) & 0xFFFF);
    const QString mnemonic = OptionalText(object, "Mnemonic");
    const QString readCommand = OptionalText(object, "Read_Command");
    const QString writeCommand = OptionalText(object, "Write_Command");
    const QString directAccess = OptionalText(object, "Direct_Access", QStringLiteral("false"));
    const QString registerAttribute = OptionalText(object, "RegisterAttribute");
    const int16_t sizeConcatenation = ReadSizeConcatenation(object);
    auto isSigned = std::make_shared<Expression>(OptionalText(object, "Signed", QStringLiteral("true")));
    // Covers the three required texts and also DirectAccess, which runs while the arguments are
    // built. If one of them fails, everything read above, the address included, is dropped
    // together with it.
    try {
        const QString defaultValue = Required(object, "Default_Value");
        const QString expandedName = Required(object, "Expanded_Name");
        const QString uniqueIdentifier = Required(object, "Unique_Identifier");
        return std::make_shared<PhysicalInformation>(uniqueIdentifier, address, DirectAccess(directAccess),
                                                     mnemonic, expandedName, QString(), defaultValue,
                                                     readCommand, writeCommand, QString(), isSigned,
                                                     registerAttribute, sizeConcatenation, false);
    } catch (const JsonReading::JsonReadError&) {
        // A register with a broken identity is still listed, with the default record.
        return std::make_shared<PhysicalInformation>();
    }
}

std::shared_ptr<VirtualInformation> ReadJsonVirtualInformation(const QJsonObject& object)
{
    const QString mnemonic = OptionalText(object, "Mnemonic");
    const QString stringConcatenation = OptionalText(object, "StringConcatenation");
    const QString hideText = OptionalText(object, "HideText");
    const QString format = OptionalText(object, "Format");
    const QString file = OptionalText(object, "File");
    const QString description = OptionalText(object, "Description");
    const QString certEnableRegister = OptionalText(object, "CertEnableRegister");
    const QString certNameRegister = OptionalText(object, "CertNameRegister");
    const QString certSizeRegister = OptionalText(object, "CertSizeRegister");
    const QString certData = OptionalText(object, "CertData");
    const QString certMaxSize = OptionalText(object, "CertMaxSize");
    // Without one of these three keys the function throws, and ReadJsonVirtualRegister passes the
    // failure on; no default record takes its place as for a physical register. A null does not
    // fail but is stored as the text "null".
    const QString defaultValue = Required(object, "Default_Value");
    const QString expandedName = Required(object, "Expanded_Name");
    const QString uniqueIdentifier = Required(object, "Unique_Identifier");
    return std::make_shared<VirtualInformation>(uniqueIdentifier, mnemonic, expandedName, description,
                                                defaultValue, QString(), stringConcatenation, hideText,
                                                format, file, certEnableRegister, certNameRegister,
                                                certSizeRegister, certData, certMaxSize);
}

std::shared_ptr<PhysicalRegister> ReadJsonPhysicalRegister(const JsonReaderContext& ctx,
                                                           const QJsonObject& object)
{
    // Stands outside Within, so a missing section is reported by its key alone; failures inside
    // the section get its name as prefix.
    const QJsonObject informationObject = JsonReading::RequiredObject(object, "Physical_Information");
    std::shared_ptr<PhysicalInformation> information = Within(QStringLiteral("Physical_Information"), [&] {
        return ReadJsonPhysicalInformation(informationObject);
    });
    const TRegisterParts parts = ReadRegisterParts(ctx, object);
    // The information object was made for this call and is not used again, so its content can be
    // moved out. The parts are const, hence the explicit copies.
    return PhysicalRegister::Make(std::move(*information), SpecialDependency(parts.dependency),
                                  Constraints(parts.constraints), VisualFormatting(parts.formatting));
}

std::shared_ptr<VirtualRegister> ReadJsonVirtualRegister(const JsonReaderContext& ctx,
                                                         const QJsonObject& object)
{
    const QJsonObject informationObject = JsonReading::RequiredObject(object, "Virtual_Information");
    std::shared_ptr<VirtualInformation> information = Within(
        QStringLiteral("Virtual_Information"), [&] { return ReadJsonVirtualInformation(informationObject); });
    const TRegisterParts parts = ReadRegisterParts(ctx, object);
    Composition composition;
    const QString base = parts.dependency.GetBaseRegister();
    // An object that is present but names no components still counts as the register's own and
    // hides the composition of the base.
    if (HasObject(object, "Composition")) {
        composition = ReadJsonComposition(ObjectOf(object, "Composition"));
    } else if (!base.isEmpty()) {
        // The cast gives null when the base is not a virtual register, which includes the bare
        // register returned for an unknown identifier; the composition then stays the default one.
        const auto baseVirtual = std::dynamic_pointer_cast<VirtualRegister>(ctx.FindJsonReaderRegister(base));
        if (baseVirtual) {
            composition = baseVirtual->GetComposition();
        }
    }
    return std::make_shared<VirtualRegister>(information, parts.dependency, parts.constraints, composition,
                                             parts.formatting);
}

SpecialDependency ReadJsonSpecialDependency(const JsonReaderContext& ctx, const QJsonObject& object)
{
    const QString base = OptionalText(object, "Base_Register");
    std::shared_ptr<AfterWriteRule> afterWrite;
    if (HasObject(object, "After_Change_Rules")) {
        // After_Change_Rules may be absent, but once present it must hold Modification_Dependency.
        // The rule built from it replaces the one of the base; the two are not merged.
        const QJsonObject modification =
            JsonReading::RequiredObject(ObjectOf(object, "After_Change_Rules"), "Modification_Dependency");
        auto setValues = MakeSharedList<Statement>();
        // An absent Set_Value_List, or one that is no array, becomes an empty array and so a rule
        // without statements, not an error.
        const QJsonArray statements = modification.value(QLatin1String("Set_Value_List")).toArray();
        for (const QJsonValue statement : statements) {
            setValues->append(ReadJsonStatement(statement));
        }
        afterWrite = std::make_shared<AfterWriteRule>(MakeSharedList<ClearCachedRegisterValues>(), setValues);
    } else if (!base.isEmpty()) {
        afterWrite = ctx.FindJsonReaderRegister(base)->GetSpecialDependency().GetAfterWriteRule();
    } else {
        afterWrite = std::make_shared<AfterWriteRule>();
    }
    // The before-write rule is a new default one in every case, even when the base register
    // supplied the after-write rule.
    return SpecialDependency(base, std::make_shared<BeforeWriteRule>(), afterWrite);
}

// Access and Range are taken over from the base only as whole sections. If the base is not
// displayable and the object has an Access with nothing but Writable, displayable becomes "true"
// and not the base's statement; to keep it, the description must repeat it.
Constraints ReadJsonConstraints(const JsonReaderContext& ctx, const QJsonObject& object,
                                const QString& baseRegister)
{
    std::shared_ptr<Statement> writable = Text("true");
    std::shared_ptr<Statement> displayable = Text("true");
    std::shared_ptr<Statement> dynamic = Text("false");
    std::shared_ptr<Statement> lowerLimit = Text("true");
    std::shared_ptr<Statement> upperLimit = Text("true");
    const Constraints base =
        baseRegister.isEmpty() ? Constraints() : ctx.FindJsonReaderRegister(baseRegister)->GetConstraints();
    if (HasObject(object, "Access")) {
        const QJsonObject access = ObjectOf(object, "Access");
        // Only a JSON object is read as a statement here; a plain true or a string is passed over
        // and the default stays. The limits below differ: their values go to ReadJsonStatement
        // whatever their type.
        if (HasObject(access, "Writable")) {
            writable = ReadJsonStatement(access.value(QLatin1String("Writable")));
        }
        if (HasObject(access, "Displayable")) {
            displayable = ReadJsonStatement(access.value(QLatin1String("Displayable")));
        }
    } else if (!baseRegister.isEmpty()) {
        writable = base.GetAccess().GetWritable();
        displayable = base.GetAccess().GetDisplayable();
        // No key of Access sets this one, so apart from the base's statement it remains "false".
        dynamic = base.GetAccess().GetDynamic();
    }
    if (HasObject(object, "Range")) {
        const QJsonObject range = ObjectOf(object, "Range");
        // Both limits are required once Range is present; a single one is not completed from the
        // base.
        lowerLimit = ReadJsonStatement(RequiredValue(range, "Lower_Limit"));
        upperLimit = ReadJsonStatement(RequiredValue(range, "Upper_Limit"));
    } else if (!baseRegister.isEmpty()) {
        lowerLimit = base.GetRange().GetLowerLimit();
        upperLimit = base.GetRange().GetUpperLimit();
    }
    return Constraints(writable, displayable, dynamic, lowerLimit, upperLimit);
}

// Transformation, type conversion and complex representation are each decided on their own: the
// object's section if present, else the base's, else a default. A register can therefore replace
// its type conversion and still keep the value transformation of its base.
VisualFormatting ReadJsonVisualFormatting(const JsonReaderContext& ctx, const QJsonObject& object,
                                          const QString& baseRegister)
{
    const VisualFormatting base = baseRegister.isEmpty()
                                      ? VisualFormatting()
                                      : ctx.FindJsonReaderRegister(baseRegister)->GetVisualFormatting();
    ValueTransformation transformation;
    if (HasObject(object, "Value_Transformation")) {
        const QJsonObject values = ObjectOf(object, "Value_Transformation");
        std::shared_ptr<Statement> forward = ReadJsonStatement(RequiredValue(values, "Transformation"));
        std::shared_ptr<Statement> reverse =
            ReadJsonStatement(RequiredValue(values, "Reverse_Transformation"));
        transformation = ValueTransformation(forward, reverse);
    } else if (!baseRegister.isEmpty()) {
        transformation = base.GetValueTransformation();
    }
    TypeConversion conversion;
    if (HasObject(object, "Type_Conversion")) {
        const QJsonObject types = ObjectOf(object, "Type_Conversion");
        const QString target = Required(types, "Target_Type");
        const QString source = Required(types, "Source_Type");
        // The constructor takes the source first, the reverse of the reading order above; both are
        // texts, so a swap would compile unnoticed.
        conversion = TypeConversion(source, target);
    } else if (!baseRegister.isEmpty()) {
        conversion = base.GetTypeConversion();
    }
    std::shared_ptr<ComplexRepresentation> complex;
    if (HasObject(object, "Complex_Representation")) {
        complex = Within(QStringLiteral("Complex_Representation"), [&] {
            return ReadComplexRepresentation(ObjectOf(object, "Complex_Representation"));
        });
    } else if (!baseRegister.isEmpty()) {
        complex = base.GetComplexRepresentation();
    } else {
        complex = std::make_shared<ComplexRepresentation>();
    }
    // The string representation is never taken from the base register.
    std::shared_ptr<StringRepresentation> text = std::make_shared<StringRepresentation>();
    if (HasObject(object, "String_Representation")) {
        text = Within(QStringLiteral("String_Representation"),
                      [&] { return ReadStringRepresentation(ObjectOf(object, "String_Representation")); });
    }
    // The affix part is a default one in every case and is not taken from the base.
    return VisualFormatting(conversion, transformation, complex, text, AffixAppend());
}

Composition ReadJsonComposition(const QJsonObject& object)
{
    QJsonArray components;
    // Concatenation wins when both arrays are present, and the two are treated alike from here on.
    // With neither, the result is a composition with an empty list.
    if (HasArray(object, "Concatenation")) {
        components = object.value(QLatin1String("Concatenation")).toArray();
    } else if (HasArray(object, "Conversion")) {
        components = object.value(QLatin1String("Conversion")).toArray();
    }
    auto concatenations = MakeSharedList<Concatenation>();
    for (const QJsonValue component : components) {
        // Components keep their order in the array. Each is stored by its text, so a number 5 and
        // a string "5" give the same entry, and every entry gets its own "VALUE" expression.
        concatenations->append(std::make_shared<Concatenation>(JsonReading::ValueText(component),
                                                               Expression(QStringLiteral("VALUE"))));
    }
    return Composition(concatenations);
}
} // namespace JsonDeviceDescriptionParser
