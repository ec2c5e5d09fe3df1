/*
 * Builds an InterfaceStructure from the XML tree of a version-1 or version-2 interface file. Each
 * entry point makes its own context and passes Run a lambda that reads the sections one after
 * another, descending from categories to screens to registers. The identification comes first
 * because it stores the device identifier in the context for later sections. The result is
 * assigned only when every section has been read, so a reading that fails midway leaves the
 * caller's structure as it was. Bad numbers in the identification are tolerated, while faults
 * raised as exceptions reject the file.
 */
#include "model/readers/XmlInterfaceParser.h"

#include <exception>
#include <functional>

#include "model/readers/XmlInterfaceContext.h"
#include "model/readers/XmlInterfacePrograms.h"
#include "model/readers/XmlInterfaceV2Sections.h"
#include "model/readers/XmlReading.h"

namespace XmlInterfaceParser {
namespace {
// A number that does not convert yields a default identification rather than a rejected file.
// Reading stops at the first such number, so the elements after it are neither looked up nor
// reported.
DeviceIdentification ReadDeviceIdentification(XmlInterfaceContext& ctx, const pugi::xml_node& node)
{
    if (ctx.IsVersion2()) {
        // Variants and conversion targets of this file fall back to it, even when a later number of
        // the identification turns out bad.
        int32_t identifier = 0;
        if (!XmlInterfaceContext::TryInt(ctx.NamedText(node, "DeviceIdentifier"), &identifier)) {
            return {};
        }
        // The context keeps all 32 bits, while the identification built below keeps 16: for the
        // text "65537" the context holds 65537 and the identification gets 1.
        ctx.InterfaceDeviceIdentifier = identifier;
    }
    const char* const kNames[] = {"DeviceFirmwareVersion", "DeviceHardwareVersion", "DeviceVersion",
                                  "DeviceIdentifier"};
    // Filled in the order of kNames and handed to the constructor in reverse, so numbers[3], the
    // DeviceIdentifier, goes first. Keep both in step when changing either.
    int32_t numbers[4] = {};
    for (int i = 0; i < 4; ++i) {
        if (!XmlInterfaceContext::TryInt(ctx.NamedText(node, kNames[i]), &numbers[i])) {
            return {};
        }
    }
    // The numbers are 16-bit fields: their low bits are kept.
    return DeviceIdentification(static_cast<uint16_t>(numbers[3]), static_cast<uint16_t>(numbers[2]),
                                static_cast<uint16_t>(numbers[1]), static_cast<uint16_t>(numbers[0]), 0,
                                QStringLiteral("LiquidCrystalKarvo"), {}, {}, {}, {}, {});
}

// Optional elements are tested with Has first, since NamedText would append a missing one and
// report it. An optional element that is present but empty is still reported.
ScreenInformation ReadScreenInformation(XmlInterfaceContext& ctx, const pugi::xml_node& node)
{
    bool afterModules = false;
    bool hideMnemonic = false;
    QString regDisplayable;
    auto customInfo = MakeSharedList<RegisterIdentification>();
    QString protectedExpression;
    if (ctx.IsVersion2()) {
        if (XmlInterfaceContext::Has(node, "AfterModules")) {
            // Compared as exact text, not through TryBool: "1" sets the flag and "true" does not.
            afterModules = ctx.NamedText(node, "AfterModules") == QLatin1String("1");
        }
        if (XmlInterfaceContext::Has(node, "HideMnemonic")) {
            // Here the exact lower-case "true" is needed; "1" or "True" leaves the flag false.
            hideMnemonic = ctx.NamedText(node, "HideMnemonic") == QLatin1String("true");
        }
        if (XmlInterfaceContext::Has(node, "RegDisplayable")) {
            regDisplayable = ctx.NamedText(node, "RegDisplayable");
        }
        if (XmlInterfaceContext::Has(node, "CustomInfo")) {
            customInfo = ctx.RegisterList(node, "CustomInfo");
        }
        if (XmlInterfaceContext::Has(node, "Protected")) {
            // A Protected element without an Expression gives a message and an empty text, the
            // same value as when Protected is absent.
            protectedExpression = ctx.NamedText(ctx.Child(node, "Protected"), "Expression");
        }
    }
    // These three are mandatory in version 2, and their reading order is the order of the
    // messages; the constructor takes them the other way round.
    const QString description = ctx.NamedText(node, "Description");
    const QString expandedName = ctx.NamedText(node, "ExpandedName");
    const QString uniqueIdentifier = ctx.NamedText(node, "UniqueIdentifier");
    return ScreenInformation(uniqueIdentifier, expandedName, description, protectedExpression, afterModules,
                             hideMnemonic, regDisplayable, customInfo);
}

std::shared_ptr<InterfaceScreen> ReadScreen(XmlInterfaceContext& ctx, const pugi::xml_node& node)
{
    // A screen without this element still gets built: Child supplies an empty one, and its texts
    // come out empty, with a message for each in version 2.
    const ScreenInformation information = ReadScreenInformation(ctx, ctx.Child(node, "ScreenInformation"));
    // Pages of the version-1 layout have no custom properties: every value is the default.
    CustomProperties custom;
    if (ctx.IsVersion2() && XmlInterfaceContext::Has(node, "CustomProperties")) {
        custom = ReadCustomProperties(ctx, ctx.Child(node, "CustomProperties"));
    }
    return std::make_shared<InterfaceScreen>(information, custom, ctx.RegisterList(node, "Registers"));
}

std::shared_ptr<Category> ReadCategory(XmlInterfaceContext& ctx, const pugi::xml_node& node)
{
    const pugi::xml_node informationNode = ctx.Child(node, "CategoryInformation");
    const QString description = ctx.NamedText(informationNode, "Description");
    const QString expandedName = ctx.NamedText(informationNode, "ExpandedName");
    const QString uniqueIdentifier = ctx.NamedText(informationNode, "UniqueIdentifier");
    auto screens = MakeSharedList<InterfaceScreen>();
    // Items is a snapshot of handles, so the elements that ReadScreen may append below a screen do
    // not disturb the loop. A missing Screens element gives a category without screens.
    for (const pugi::xml_node& item : XmlInterfaceContext::Items(ctx.Child(node, "Screens"))) {
        screens->append(ReadScreen(ctx, item));
    }
    return std::make_shared<Category>(CategoryInformation(uniqueIdentifier, expandedName, description),
                                      screens);
}

// Text that does not convert counts as false, so unlike RequiredBool this cannot reject the file
// over a bad value.
bool BoolOrFalse(const QString& text)
{
    bool value = false;
    return XmlInterfaceContext::TryBool(text, &value) && value;
}

// Absence is silent here; only an element that is present without usable text leads to the
// version-2 message.
QString OptionalText(XmlInterfaceContext& ctx, const pugi::xml_node& node, const char* name)
{
    return XmlInterfaceContext::Has(node, name) ? ctx.NamedText(node, name) : QString();
}

std::shared_ptr<SourceChannelMQTT> ReadSource(XmlInterfaceContext& ctx, const pugi::xml_node& node)
{
    const QString tag = ctx.NamedText(node, "Tag");
    return std::make_shared<SourceChannelMQTT>(tag, ctx.RegisterList(node, "Registers"));
}

// Runs one reading; a fault anywhere rejects the whole file, and the user's messages so far are kept.
int Run(XmlInterfaceContext& ctx, ReadNotes* notes, const std::function<void()>& read)
{
    // The notes are filled after both outcomes, so a successful reading also delivers its messages
    // and warnings, with an empty error text.
    int code = kReadOk;
    QString error;
    try {
        read();
    } catch (const XmlReading::XmlReadError& fault) {
        code = kReadRejected;
        error = fault.Message();
    } catch (const std::exception& fault) {
        // Catches standard exceptions from the libraries or the runtime too, such as
        // std::bad_alloc, so they become a rejected file instead of leaving the reader. Their text
        // is taken in the local 8-bit encoding.
        code = kReadRejected;
        error = QString::fromLocal8Bit(fault.what());
    }
    if (notes != nullptr) {
        notes->error = error;
        notes->messages = ctx.Messages();
        notes->warnings = ctx.Warnings();
    }
    return code;
}
} // namespace

InterfaceIdentification ReadIdentification(XmlInterfaceContext& ctx, pugi::xml_node root)
{
    const pugi::xml_node node = ctx.Child(root, "Identification");
    int32_t version = 0;
    if (!XmlInterfaceContext::TryInt(ctx.NamedText(node, "Version"), &version)) {
        // An unreadable version does not reject the file; it is set to 0 here whatever the failed
        // conversion left in the variable.
        version = 0;
    }
    return InterfaceIdentification(version,
                                   ReadDeviceIdentification(ctx, ctx.Child(node, "DeviceIdentification")));
}

SharedList<Category> ReadCategories(XmlInterfaceContext& ctx, pugi::xml_node root)
{
    auto categories = MakeSharedList<Category>();
    for (const pugi::xml_node& item : XmlInterfaceContext::Items(ctx.Child(root, "Categories"))) {
        categories->append(ReadCategory(ctx, item));
    }
    return categories;
}

SharedList<CategoryOrder> ReadOrder(XmlInterfaceContext& ctx, pugi::xml_node root)
{
    auto order = MakeSharedList<CategoryOrder>();
    // The test keeps ValueList from appending an empty Order to the tree. An absent and an empty
    // Order both give an empty list, but an item without a value rejects the file.
    if (!XmlInterfaceContext::Has(root, "Order")) {
        return order;
    }
    for (const QString& id : ctx.ValueList(root, "Order")) {
        order->append(std::make_shared<CategoryOrder>(id));
    }
    return order;
}

// MaxNumChannels decides between two forms. Without it only the screen type is read and the rest
// stays at defaults, with no messages about the other elements. With it the full set is read, and
// the number is cut to a byte: 300 becomes 44.
CustomProperties ReadCustomProperties(XmlInterfaceContext& ctx, pugi::xml_node node)
{
    const QString screenType = ctx.NamedText(node, "CustomScreenType");
    if (!XmlInterfaceContext::Has(node, "MaxNumChannels")) {
        return CustomProperties(screenType, 0, false, false, {}, false, MakeSharedList<SourceChannelMQTT>(),
                                {}, {}, {}, {}, {}, false);
    }
    // A byte field: the low 8 bits of the number, 0 for a text without one.
    const auto maxNumChannels =
        static_cast<uint8_t>(XmlReading::LenientInt(ctx.NamedText(node, "MaxNumChannels").trimmed()));
    // The flags go through NamedText without a presence test, so in this full form a missing one
    // is reported in version 2 and then counts as false.
    const bool bottomActionButton = BoolOrFalse(ctx.NamedText(node, "BottomActionButton"));
    const bool deleteButton = BoolOrFalse(ctx.NamedText(node, "DeleteButton"));
    const bool writingInfo = BoolOrFalse(ctx.NamedText(node, "WritingInfo"));
    // These texts may be missing without a message, unlike the flags around them.
    const QString numChannels = OptionalText(ctx, node, "NumChannels");
    const QString varTags = OptionalText(ctx, node, "MQTTVarTags");
    const QString varCtrl = OptionalText(ctx, node, "MQTTVarCtrl");
    const QString varScr = OptionalText(ctx, node, "MQTTVarScr");
    const QString varFormatIn = OptionalText(ctx, node, "MQTTVarFormatIn");
    const QString varFormatOut = OptionalText(ctx, node, "MQTTVarFormatOut");
    const bool varDppoOut = BoolOrFalse(ctx.NamedText(node, "MQTTVarDppoOut"));
    auto sources = MakeSharedList<SourceChannelMQTT>();
    // Without Sources the list stays empty but is still a valid list object, and the tree gains no
    // element.
    if (XmlInterfaceContext::Has(node, "Sources")) {
        for (const pugi::xml_node& item : XmlInterfaceContext::Items(ctx.Child(node, "Sources"))) {
            sources->append(ReadSource(ctx, item));
        }
    }
    return CustomProperties(screenType, maxNumChannels, bottomActionButton, deleteButton, numChannels,
                            writingInfo, sources, varTags, varCtrl, varScr, varFormatIn, varFormatOut,
                            varDppoOut);
}

// Reads just the three sections this layout has and fills the others with default objects and
// empty lists. Its context is made with false, so missing texts are read as empty without
// messages.
int ReadInterfaceDescriptionV1(pugi::xml_node root, InterfaceStructure& out, ReadNotes* notes)
{
    XmlInterfaceContext ctx(false);
    return Run(ctx, notes, [&]() {
        const InterfaceIdentification identification = ReadIdentification(ctx, root);
        const SharedList<Category> categories = ReadCategories(ctx, root);
        const SharedList<CategoryOrder> order = ReadOrder(ctx, root);
        out = InterfaceStructure(categories, identification, order, MonitoringScreen(),
                                 MakeSharedList<PAInformation>(), RASInformation(), RTSInformation(),
                                 DiagInfo(), ViewModeIdentification(), MakeSharedList<PAInformation>());
    });
}

int ReadInterfaceDescriptionV2(pugi::xml_node root, InterfaceStructure& out, ReadNotes* notes)
{
    // A fresh context per file: the device identifier of one file never reaches the next.
    XmlInterfaceContext ctx(true);
    return Run(ctx, notes, [&]() {
        // Must stay ahead of the variant sections, which fall back to the device identifier that
        // this call puts in the context; read later, they would see the initial 0.
        const InterfaceIdentification identification = ReadIdentification(ctx, root);
        const SharedList<Category> categories = ReadCategories(ctx, root);
        const SharedList<CategoryOrder> order = ReadOrder(ctx, root);
        const MonitoringScreen monitoring = ReadMonitoring(ctx, root);
        // Both variant lists use one reader and differ only in the element name. The model
        // conversion is read second but passed last to the constructor, so moving these calls
        // changes the message order, not the result's layout.
        const SharedList<PAInformation> pas = ReadVariants(ctx, root, "PAS");
        const SharedList<PAInformation> modelConversion = ReadVariants(ctx, root, "ModelConversion");
        const RASInformation ras = ReadRAS(ctx, root);
        const RTSInformation rts = ReadRTS(ctx, root);
        const DiagInfo diagInfo = ReadDiagInfo(ctx, root);
        const ViewModeIdentification viewMode = ReadViewMode(ctx, root);
        // Reached only if no section threw, so the caller never sees a half-filled structure from
        // a rejected file.
        out = InterfaceStructure(categories, identification, order, monitoring, pas, ras, rts, diagInfo,
                                 viewMode, modelConversion);
    });
}
} // namespace XmlInterfaceParser
