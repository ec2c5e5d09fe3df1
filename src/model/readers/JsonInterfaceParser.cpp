/*
 * Turns one JSON interface description, given as a path or as bytes, into an InterfaceStructure.
 * Both entry points load the root object and pass it to ReadRoot, which runs ReadStructure; that
 * goes down section by section, from categories to screens to register lists. Faults in the
 * content travel as JsonReadError through the nested Within scopes, which mark the place, and end
 * in ReadRoot as a return code and a message. The result is assigned only once the whole structure
 * has been built, so a rejected file leaves the caller's object as it was.
 */
#include "model/readers/JsonInterfaceParser.h"

#include <cstdint>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QLoggingCategory>
#include <QtCore/QRegularExpression>

#include "model/readers/JsonReading.h"

using JsonReading::Fail;
using JsonReading::RequiredArray;
using JsonReading::RequiredObject;
using JsonReading::RequiredValue;
using JsonReading::Within;

// Carries the rejection reasons at debug level; a Qt logging rule for this name turns them on or
// off.
Q_LOGGING_CATEGORY(lcJsonInterfaceParser, "orvalis.model.readers.JsonInterfaceParser")

namespace JsonInterfaceParser {
namespace {
// Used by ReadMonitoring when "Register_Decimal_Places" is missing or is not a scalar.
const QString kDefaultDecimalPlacesRegister = QStringLiteral("HR_INPUT_DPPO");

// Builds the place name of an array element, counted from zero: Where("Screens", 2) gives
// "Screens[2]".
QString Where(const char* list, qsizetype index)
{
    return QStringLiteral("%1[%2]").arg(QLatin1String(list)).arg(index);
}

// A scalar taken as text; null, an object or an array is a value of the wrong type.
QString TextOf(const QJsonValue& value, const QString& what)
{
    if (!JsonReading::IsScalar(value)) {
        Fail(QStringLiteral("%1 is not a text").arg(what));
    }
    // Scalars other than strings get this far too, so an identifier written as a bare number is
    // taken as its text.
    return JsonReading::ValueText(value);
}

// A missing key fails in RequiredValue, a value of the wrong type in TextOf, whose message carries
// the quoted key.
QString Text(const QJsonObject& object, const char* key)
{
    return TextOf(RequiredValue(object, key), QStringLiteral("\"%1\"").arg(QLatin1String(key)));
}

// Decimal digits with an optional sign, within 32 bits.
int32_t IntegerOf(const QJsonValue& value, const char* key)
{
    static const QRegularExpression kInteger(QStringLiteral("^[+-]?[0-9]+$"));
    const QString text = TextOf(value, QStringLiteral("\"%1\"").arg(QLatin1String(key)));
    bool fits = false;
    const int32_t number = text.toInt(&fits, 10);
    // Both tests are needed. toInt ignores spaces around the number, so " 12 " fits but fails the
    // pattern; "3000000000" matches the pattern but does not fit in 32 bits. "+7" passes both and
    // gives 7.
    if (!kInteger.match(text).hasMatch() || !fits) {
        Fail(QStringLiteral("\"%1\" '%2' is not an integer").arg(QLatin1String(key), text));
    }
    return number;
}

int32_t Integer(const QJsonObject& object, const char* key)
{
    return IntegerOf(RequiredValue(object, key), key);
}

// "true" or "false" in any letter case, or a number (not 0 is true).
bool FlagOf(const QJsonValue& value, const char* key)
{
    const QString text = TextOf(value, QStringLiteral("\"%1\"").arg(QLatin1String(key)));
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        return false;
    }
    bool isNumber = false;
    const double number = text.toDouble(&isNumber);
    if (!isNumber || !qIsFinite(number)) {
        Fail(QStringLiteral("\"%1\" '%2' is neither true, false nor a number").arg(QLatin1String(key), text));
    }
    return number != 0.0;
}

// Keeps the order of the array and any repeated identifiers; an empty array gives an empty list. A
// single bad reference fails the whole read, since nothing here catches the error.
SharedList<RegisterIdentification> ReadRegisterList(const QJsonObject& object, const char* key)
{
    const QJsonArray references = RequiredArray(object, key);
    auto list = MakeSharedList<RegisterIdentification>();
    for (qsizetype i = 0; i < references.size(); ++i) {
        Within(Where(key, i), [&] {
            if (!references.at(i).isObject()) {
                Fail(QStringLiteral("a register reference is not an object"));
            }
            list->append(std::make_shared<RegisterIdentification>(
                Text(references.at(i).toObject(), "Unique_Identifier")));
        });
    }
    return list;
}

// The elements of a required array, each required to be an object.
template <class Read> void ForEachObject(const QJsonObject& parent, const char* key, Read read)
{
    const QJsonArray elements = RequiredArray(parent, key);
    for (qsizetype i = 0; i < elements.size(); ++i) {
        Within(Where(key, i), [&] {
            if (!elements.at(i).isObject()) {
                Fail(QStringLiteral("an element is not an object"));
            }
            // Runs inside the Within scope, so a fault deep in the element is still reported under
            // this element's index.
            read(elements.at(i).toObject());
        });
    }
}

// "Device_ID" and "Firmware_Version" are required, while "UrlId" may be absent and then stays 0.
// The one firmware number fills two neighbouring arguments of DeviceIdentification, and the
// trailing texts are a fixed "0" rather than values from the file.
InterfaceIdentification ReadIdentification(const QJsonObject& object)
{
    const auto deviceId = static_cast<uint16_t>(Integer(object, "Device_ID"));
    const auto firmware = static_cast<uint16_t>(Integer(object, "Firmware_Version"));
    uint16_t urlId = 0;
    if (JsonReading::Present(object, "UrlId")) {
        urlId = static_cast<uint16_t>(Integer(object, "UrlId"));
    }
    const QString zero = QStringLiteral("0");
    const DeviceIdentification device(deviceId, 1, firmware, firmware, urlId,
                                      QStringLiteral("LiquidCrystalKarvo"), zero, zero, zero, zero, zero);
    return InterfaceIdentification(0, device);
}

std::shared_ptr<InterfaceScreen> ReadScreen(const QJsonObject& object)
{
    const QJsonObject information = RequiredObject(object, "Screen_Information");
    // Optional, and false when absent; a value that is present still has to pass FlagOf, so a text
    // such as "yes" rejects the file.
    const bool hideMnemonic = JsonReading::Present(information, "Hide_Mnemonic")
                                  ? FlagOf(information.value(QLatin1String("Hide_Mnemonic")), "Hide_Mnemonic")
                                  : false;
    const ScreenInformation screen(Text(information, "Unique_Identifier"), Text(information, "Expanded_Name"),
                                   Text(information, "Description"), QString(), false, hideMnemonic,
                                   QString(), MakeSharedList<RegisterIdentification>());
    // The register list sits beside "Screen_Information" in the screen object, not inside it.
    return std::make_shared<InterfaceScreen>(screen, CustomProperties(),
                                             ReadRegisterList(object, "Interface_Registers"));
}

// Screens keep their order in the file. Place names nest: a fault in the second screen of the
// first category is raised within "Screens[1]", itself within "Categories[0]".
std::shared_ptr<Category> ReadCategory(const QJsonObject& object)
{
    const QJsonObject information = RequiredObject(object, "Category_Information");
    const CategoryInformation category(Text(information, "Unique_Identifier"),
                                       Text(information, "Expanded_Name"), Text(information, "Description"));
    auto screens = MakeSharedList<InterfaceScreen>();
    ForEachObject(object, "Screens", [&](const QJsonObject& screen) { screens->append(ReadScreen(screen)); });
    return std::make_shared<Category>(category, screens);
}

std::shared_ptr<DiagStatus> ReadStatus(const QJsonObject& object)
{
    return std::make_shared<DiagStatus>(Text(object, "Name"), Integer(object, "Representation"),
                                        Integer(object, "Led_Color"), ReadRegisterList(object, "Registers"));
}

MonitoringScreen ReadMonitoring(const QJsonObject& object)
{
    const int32_t refreshInterval = Integer(object, "Refresh_Interval");
    const QJsonValue decimalPlaces = object.value(QLatin1String("Register_Decimal_Places"));
    // More lenient than the other members: null, an object or an array here selects the default
    // register instead of rejecting the file.
    const QString decimalPlacesRegister = JsonReading::IsScalar(decimalPlaces)
                                              ? JsonReading::ValueText(decimalPlaces)
                                              : kDefaultDecimalPlacesRegister;
    const SharedList<RegisterIdentification> diagnostic = Within(QStringLiteral("Diagnostic_Info"), [&] {
        return ReadRegisterList(RequiredObject(object, "Diagnostic_Info"), "Interface_Registers");
    });
    auto chart = MakeSharedList<RegisterIdentification>();
    auto units = MakeSharedStringList();
    // chart and units are parallel lists: units[i] belongs to chart[i]. Each entry must therefore
    // add exactly one item to both, which is why "Unit" is required even though it ends up in a
    // separate list.
    ForEachObject(object, "Chart_Registers", [&](const QJsonObject& entry) {
        const QString id = Text(entry, "Unique_Identifier");
        units->append(Text(entry, "Unit"));
        chart->append(std::make_shared<RegisterIdentification>(id));
    });
    auto status = MakeSharedList<DiagStatus>();
    ForEachObject(object, "List_Status",
                  [&](const QJsonObject& entry) { status->append(ReadStatus(entry)); });
    auto advanced = MakeSharedList<DiagStatus>();
    ForEachObject(object, "List_Advanced_Status",
                  [&](const QJsonObject& entry) { advanced->append(ReadStatus(entry)); });
    return MonitoringScreen(refreshInterval, decimalPlacesRegister, diagnostic, chart, status, advanced,
                            units);
}

// "HW_Type_Value" stays text and is not checked for being a number. The register list and the last
// argument are not read from the file: they are always an empty list and 0.
std::shared_ptr<PAInformation> ReadVariant(const QJsonObject& object)
{
    const QJsonObject information = RequiredObject(object, "Information");
    const QString identification = Text(information, "Identification");
    const QString description = Text(information, "Description");
    const QString descriptionFull = Text(information, "Description_Full");
    const QString hardwareTypeAddress = Text(information, "HW_Type_Reg");
    const QString hardwareTypeValue = Text(information, "HW_Type_Value");
    auto screens = MakeSharedStringList();
    const QJsonArray pages = RequiredArray(object, "Screens");
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // These elements are plain texts, not objects, so ForEachObject cannot be used; the place
        // goes straight into the message, as in "Screens[2] is not a text".
        screens->append(TextOf(pages.at(i), Where("Screens", i)));
    }
    return std::make_shared<PAInformation>(identification, description, descriptionFull, hardwareTypeAddress,
                                           hardwareTypeValue, MakeSharedList<RegisterIdentification>(),
                                           screens, 0);
}

// All five sections must be present, though their arrays may be empty. The first fault ends the
// read, so the order here decides which of several faults is reported.
InterfaceStructure ReadStructure(const QJsonObject& root)
{
    const InterfaceIdentification identification = Within(QStringLiteral("Identification"), [&] {
        // RequiredObject is called inside the scope, so a missing section is reported under its
        // own name as well.
        return ReadIdentification(RequiredObject(root, "Identification"));
    });
    auto categories = MakeSharedList<Category>();
    ForEachObject(root, "Categories",
                  [&](const QJsonObject& entry) { categories->append(ReadCategory(entry)); });
    const MonitoringScreen monitoring = Within(
        QStringLiteral("Monitoring"), [&] { return ReadMonitoring(RequiredObject(root, "Monitoring")); });
    auto variants = MakeSharedList<PAInformation>();
    ForEachObject(root, "PAs", [&](const QJsonObject& entry) { variants->append(ReadVariant(entry)); });
    const SharedList<RegisterIdentification> diagRegisters = Within(QStringLiteral("Diag_Info"), [&] {
        return ReadRegisterList(RequiredObject(root, "Diag_Info"), "Registers");
    });
    const DiagInfo diagInfo(diagRegisters, MakeSharedList<TrueOrFalse>(), MakeSharedList<ParameterName>());
    // Arguments without a section in this format get empty lists or default-constructed objects.
    return InterfaceStructure(categories, identification, MakeSharedList<CategoryOrder>(), monitoring,
                              variants, RASInformation(), RTSInformation(), diagInfo,
                              ViewModeIdentification(), MakeSharedList<PAInformation>());
}

// Shared end of both kinds of failure, loading and content. The caller may pass null for error;
// the reason then still goes to the log.
int Rejected(QString* error, const QString& reason)
{
    if (error != nullptr) {
        *error = reason;
    }
    qCDebug(lcJsonInterfaceParser) << "rejected:" << reason;
    return kReadRejected;
}

// The one place where JsonReadError is caught; other exceptions pass through to the caller. On
// success error is not written, so an older text may remain in it and only the return value tells
// the outcome.
int ReadRoot(const QJsonObject& root, InterfaceStructure& out, QString* error)
{
    try {
        out = ReadStructure(root);
        return kReadOk;
    } catch (const JsonReading::JsonReadError& failure) {
        return Rejected(error, failure.Message());
    }
}
} // namespace

int ReadInterfaceDescriptionJsonV1(const QString& path, InterfaceStructure& out, QString* error)
{
    QJsonObject root;
    QString reason;
    // Loading reports failure by its return value and reason, so it can stay outside the try block
    // in ReadRoot.
    if (!JsonReading::LoadDocument(path, &root, &reason)) {
        return Rejected(error, reason);
    }
    return ReadRoot(root, out, error);
}

// Differs from the path version only in the loading step, so the same content gives the same
// structure and the same content faults.
int ReadInterfaceDescriptionJsonV1FromBytes(const QByteArray& bytes, InterfaceStructure& out, QString* error)
{
    QJsonObject root;
    QString reason;
    if (!JsonReading::LoadDocumentFromBytes(bytes, &root, &reason)) {
        return Rejected(error, reason);
    }
    return ReadRoot(root, out, error);
}
} // namespace JsonInterfaceParser
