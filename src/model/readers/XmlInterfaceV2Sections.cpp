/*
 * Reads the monitoring screen, the variant lists, the diagnostic checks and the view mode, each
 * from its own child of the root. The public functions find their section, hand its entries to the
 * small readers above them and return a finished value. The context supplies the lookups, collects
 * what is to be reported and carries the device identifier of the file, which must be set before
 * the variants are read. Optional parts are tested with Has and replaced by defaults, while a
 * required number that does not convert rejects the whole file by an exception.
 */
#include "model/readers/XmlInterfaceV2Sections.h"

#include <limits>

#include "model/readers/XmlInterfaceContext.h"
#include "model/readers/XmlReading.h"

namespace XmlInterfaceParser {
namespace {
// The chart of a description without units shows the unit register twice, then percentages.
const QStringList kDefaultChartUnits = {QStringLiteral("HR_UNIT"), QStringLiteral("HR_UNIT"),
                                        QStringLiteral("%"), QStringLiteral("%")};

// Serves both status lists of the monitoring screen. A list without items gives an empty list, not
// null, and one lamp with a number that does not convert fails the whole reading.
SharedList<DiagStatus> ReadLamps(XmlInterfaceContext& ctx, const pugi::xml_node& list)
{
    auto lamps = MakeSharedList<DiagStatus>();
    for (const pugi::xml_node& item : XmlInterfaceContext::Items(list)) {
        const QString name = ctx.NamedText(item, "Name");
        const int32_t representation = ctx.RequiredInt(item, "Representation");
        const int32_t ledColor = ctx.RequiredInt(item, "LedColor");
        lamps->append(std::make_shared<DiagStatus>(name, representation, ledColor,
                                                   ctx.RegisterList(item, "Registers")));
    }
    return lamps;
}

// Never reported: a missing or unusable interval leaves the poller idle.
int32_t ReadRefreshInterval(const pugi::xml_node& node)
{
    QString text;
    int32_t value = 0;
    // The tests run from left to right, so the child is fetched only once it is known to be there
    // and the value is compared only after it converted. An interval of 0 is accepted; -5 falls
    // through to the default.
    if (XmlInterfaceContext::Has(node, "RefreshInterval") &&
        XmlInterfaceContext::TextOf(node.child("RefreshInterval"), &text) &&
        XmlInterfaceContext::TryInt(text, &value) && value >= 0) {
        return value;
    }
    return MonitoringScreen::kDefaultRefreshIntervalMs;
}

std::shared_ptr<PAInformation> ReadVariant(XmlInterfaceContext& ctx, const pugi::xml_node& item)
{
    const pugi::xml_node information = ctx.Child(item, "Information");
    const SharedList<RegisterIdentification> hiddenRegisters = ctx.RegisterList(item, "HiddenRegisters");
    auto screens = std::make_shared<QStringList>(ctx.ValueList(item, "Screens"));
    // Starts as the file's identifier and is replaced only if the variant has its own: with 7 for
    // the file, a variant without DeviceIdentifier gets 7 and one that states 9 gets 9.
    int32_t deviceIdentifier = ctx.InterfaceDeviceIdentifier;
    if (XmlInterfaceContext::Has(information, "DeviceIdentifier")) {
        const pugi::xml_node own = information.child("DeviceIdentifier");
        QString text;
        // An identifier that is present but no integer is a fault, not a reason to fall back on
        // the file's own.
        if (!XmlInterfaceContext::TextOf(own, &text) ||
            !XmlInterfaceContext::TryInt(text, &deviceIdentifier)) {
            XmlReading::Fail(own, QStringLiteral("'%1' is not an integer").arg(text));
        }
    }
    // Separate statements fix the order in which absent or empty texts are reported; as function
    // arguments they could be evaluated in any order.
    const QString hardwareTypeValue = ctx.NamedText(information, "HardwareTypeValue");
    const QString hardwareTypeAddress = ctx.NamedText(information, "HardwareTypeAddress");
    const QString descriptionFull = ctx.NamedText(information, "Descriptionfull");
    const QString description = ctx.NamedText(information, "Description");
    const QString identification = ctx.NamedText(information, "Identification");
    // The five texts are passed in the reverse of their reading order. All are QString, so the
    // compiler would not notice two of them swapped.
    return std::make_shared<PAInformation>(identification, description, descriptionFull, hardwareTypeAddress,
                                           hardwareTypeValue, hiddenRegisters, screens, deviceIdentifier);
}

std::shared_ptr<TrueOrFalse> ReadTrueOrFalse(XmlInterfaceContext& ctx, const pugi::xml_node& item)
{
    // The registers and the values are read independently; their counts are not compared here.
    const SharedList<RegisterIdentification> registers = ctx.RegisterList(item, "Registers");
    auto values = std::make_shared<QList<int32_t>>();
    for (const pugi::xml_node& valueItem : XmlInterfaceContext::Items(ctx.Child(item, "Values"))) {
        // Declared inside the loop, so a failing item is reported with its own text and not with
        // that of the item before.
        QString text;
        int32_t value = 0;
        if (!XmlInterfaceContext::TextOf(valueItem, &text) || !XmlInterfaceContext::TryInt(text, &value)) {
            XmlReading::Fail(valueItem, QStringLiteral("'%1' is not an integer").arg(text));
        }
        values->append(value);
    }
    return std::make_shared<TrueOrFalse>(registers, values);
}

std::shared_ptr<ParameterName> ReadParameterName(XmlInterfaceContext& ctx, const pugi::xml_node& item)
{
    // Read before Value, so a fault in the registers is the one reported when both are wrong. The
    // single value belongs to the whole register list.
    const SharedList<RegisterIdentification> registers = ctx.RegisterList(item, "Registers");
    return std::make_shared<ParameterName>(registers, ctx.RequiredInt(item, "Value"));
}
} // namespace

MonitoringScreen ReadMonitoring(XmlInterfaceContext& ctx, pugi::xml_node root)
{
    const pugi::xml_node node = ctx.Child(root, "Monitoring");
    const int32_t refreshInterval = ReadRefreshInterval(node);
    QString decimalPlaces;
    // Optional and kept as text, without a check that it is a number; if it is absent or cannot be
    // read as text, it stays empty and the reading goes on.
    if (XmlInterfaceContext::Has(node, "RegisterDecimalPlaces") &&
        !XmlInterfaceContext::TextOf(node.child("RegisterDecimalPlaces"), &decimalPlaces)) {
        decimalPlaces.clear();
    }
    const SharedList<RegisterIdentification> diagnosticInfo =
        ctx.RegisterList(ctx.Child(node, "DiagnosticInfo"), "Registers");
    const pugi::xml_node chart = ctx.Child(node, "Chart");
    const SharedList<RegisterIdentification> chartRegisters = ctx.RegisterList(chart, "Registers");
    // The defaults apply only when Has finds no Units; otherwise the description's own list is
    // taken as it is, whatever its length. The screen gets its own list object, so the shared
    // constant stays unchanged.
    auto units = std::make_shared<QStringList>(
        XmlInterfaceContext::Has(chart, "Units") ? ctx.ValueList(chart, "Units") : kDefaultChartUnits);
    // The two lists have the same layout and differ only in the element they come from.
    const SharedList<DiagStatus> listStatus = ReadLamps(ctx, ctx.Child(node, "ListStatus"));
    const SharedList<DiagStatus> listAdvancedStatus = ReadLamps(ctx, ctx.Child(node, "ListAdvancedStatus"));
    return MonitoringScreen(refreshInterval, decimalPlaces, diagnosticInfo, chartRegisters, listStatus,
                            listAdvancedStatus, units);
}

SharedList<PAInformation> ReadVariants(XmlInterfaceContext& ctx, pugi::xml_node root, const char* name)
{
    auto variants = MakeSharedList<PAInformation>();
    // Every child element is an entry whatever it is called; name selects just the list, so both
    // kinds of list follow the same rules. The entries keep their document order.
    for (const pugi::xml_node& item : XmlInterfaceContext::Items(ctx.Child(root, name))) {
        variants->append(ReadVariant(ctx, item));
    }
    return variants;
}

DiagInfo ReadDiagInfo(XmlInterfaceContext& ctx, pugi::xml_node root)
{
    const pugi::xml_node node = ctx.Child(root, "DiagInfo");
    const SharedList<RegisterIdentification> registers = ctx.RegisterList(node, "Registers");
    auto checkTrueOrFalse = MakeSharedList<TrueOrFalse>();
    // Has is asked first so that an absent list is simply skipped and leaves an empty list, not
    // null. The same holds for CheckParameterName below.
    if (XmlInterfaceContext::Has(node, "CheckTrueOrFalse")) {
        for (const pugi::xml_node& item : XmlInterfaceContext::Items(node.child("CheckTrueOrFalse"))) {
            checkTrueOrFalse->append(ReadTrueOrFalse(ctx, item));
        }
    }
    auto checkParameterName = MakeSharedList<ParameterName>();
    if (XmlInterfaceContext::Has(node, "CheckParameterName")) {
        for (const pugi::xml_node& item : XmlInterfaceContext::Items(node.child("CheckParameterName"))) {
            checkParameterName->append(ReadParameterName(ctx, item));
        }
    }
    return DiagInfo(registers, checkTrueOrFalse, checkParameterName);
}

ViewModeIdentification ReadViewMode(XmlInterfaceContext& ctx, pugi::xml_node root)
{
    // Only a missing section gets the defaults. Once ViewMode is there, a value that does not
    // convert fails the reading instead of falling back on them.
    if (!XmlInterfaceContext::Has(root, "ViewMode")) {
        return ViewModeIdentification();
    }
    const pugi::xml_node node = root.child("ViewMode");
    // Read before ViewIconVisible, so when both are wrong the fault names this one.
    const auto viewModeDefault = static_cast<uint8_t>(ctx.RequiredInt(node, "ViewModeDefault"));
    const bool viewIconVisible = ctx.RequiredBool(node, "ViewIconVisible");
    return ViewModeIdentification(viewModeDefault, viewIconVisible);
}
} // namespace XmlInterfaceParser
