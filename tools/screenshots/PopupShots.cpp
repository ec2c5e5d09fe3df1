// The list pages' pop-up editors and tools: the MQTT channel editor and channel rows of the shipped
// gateway, the time-program editor and program rows of the authored time-program controller, the
// faceplates of every kind and the module tiles of 8- and 16-slot racks.

#include <QtCore/QCoreApplication>
#include <QtGui/QEnterEvent>
#include <QtGui/QPalette>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include "DescriptionDevice.h"
#include "ScreenshotRegistry.h"
#include "ScreenshotSupport.h"
#include "model/CRegisterValueCache.h"
#include "model/Register.h"
#include "model/RegisterInformation.h"
#include "model/readers/CDescriptionsController.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "session/CSlots.h"
#include "ui/pages/TFrameAddMQTTChannelScreen.h"
#include "ui/pages/TFrameAddProgramScreen.h"
#include "ui/pages/TFrameListTools.h"
#include "ui/pages/TFrameMQTTChannel.h"
#include "ui/pages/TFrameMQTTChannelList.h"
#include "ui/pages/TFrameProgramList.h"
#include "ui/pages/TPopupEditorOwner.h"

namespace RL = CRegistersLogicController;

namespace {
/// The device of a descriptions folder made the current one, with an empty cache.
Device MakeCurrent(const QString& folder, const QString& productName)
{
    // The steps run in a fixed order: readers and loaders first, then the catalogue, then the
    // value cache, and last the search for the product. The returned device is a copy of the
    // catalogue's entry.
    DescriptionDevice::InstallProgramReaders();
    // An earlier shot may have left loaders that hand out no descriptions: this folder is read instead.
    CDescriptionsController::SetDeviceLoader({});
    CDescriptionsController::SetInterfaceLoader({});
    // The folder is set just for the catalogue build and put back to an empty string right after
    // it, so later reads do not stay tied to this shot's folder.
    CDeviceDescriptionController::SetDescriptorsFolder(folder);
    CDescriptionsController::BuildCatalogue();
    CDeviceDescriptionController::SetDescriptorsFolder(QString());
    // Cleared before the defaults are written: a register without a usable default would otherwise
    // keep the value of an earlier shot.
    RL::ClearValues();
    // The local variable keeps the list alive while the loop walks over what it points to.
    const SharedList<Device> devices = CDescriptionsController::GetDeviceList();
    for (const auto& device : std::as_const(*devices)) {
        if (device->GetAbout().GetProductName() == productName) {
            (void)CConfigurationController::SetCurrentDevice(*device);
            // As read from a fresh device: every register at its default.
            for (const auto& reg : std::as_const(*device->GetDeviceRegisters().GetRegisters())) {
                bool ok = false;
                // A default that does not convert to a whole number leaves ok false, and that
                // register stays out of the cache instead of being set to 0.
                const qint64 value = reg->GetInformation()->GetDefaultValue().toLongLong(&ok);
                if (ok) {
                    RL::SetValue(reg->GetInformation()->GetUniqueIdentifier(), value);
                }
            }
            return *device;
        }
    }
    // With no product of that name the caller gets a default-constructed device; the current
    // device is unchanged and the cache is empty.
    return {};
}

// Makes the gateway the current device, then searches its interface category by category and
// returns the properties of the first screen of the MQTT channels type. Since MakeCurrent resets
// the cache, channel values must be written after this call, as ChannelRows does.
CustomProperties ChannelProperties()
{
    const Device device =
        MakeCurrent(QCoreApplication::applicationDirPath() + QStringLiteral("/descriptors"), QStringLiteral("KG100"));
    const auto categories = CDescriptionsController::GetInterfaceStructure(device).GetCategories();
    for (const auto& category : std::as_const(*categories)) {
        for (const auto& screen : std::as_const(*category->GetScreens())) {
            if (screen->GetCustomProperties().GetCustomScreenType() == QLatin1String("MQTTCHANNELS")) {
                return screen->GetCustomProperties();
            }
        }
    }
    // Reached when no screen has that type; callers then work with default-constructed properties.
    return {};
}

// MakeCurrent has to run first, because it clears the cache and fills in the defaults. The values
// below then replace some of them, and registers not in the table keep their default.
RTSInformation ProgramDevice()
{
    const Device device =
        MakeCurrent(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots/programs"),
                    QStringLiteral("KTP10"));
    // Pairs of register name and value as text, converted to a number when written: "-50" is
    // stored as -50. The second program is given just a time and a set point for its first step.
    const char* const values[][2] = {{"HR_R1_T1", "90"},    {"HR_R1_RATE1", "125"}, {"HR_R1_SP1", "1000"},
                                     {"HR_R1_E1", "1"},     {"HR_R1_T2", "600"},    {"HR_R1_RATE2", "50"},
                                     {"HR_R1_SP2", "1500"}, {"HR_R2_T1", "30"},     {"HR_R2_SP1", "-50"}};
    for (const auto& value : values) {
        RL::SetValue(QString::fromLatin1(value[0]), QByteArray(value[1]).toLongLong());
    }
    return CDescriptionsController::GetInterfaceStructure(device).GetRTS();
}

// Stands in for the page that normally owns the pop-up editors and lists. Updates and close
// requests do nothing, so a shot cannot change stored data through it; the program names are the
// one answer it gives.
class TShotOwner : public TPopupEditorOwner
{
public:
    void UpdateProgram(int, const QString&, const QList<Step_Info>&) override {}
    void UpdateMqttChannel(int, const MQTT_Channel&) override {}
    void CloseAuxForm() override {}
    QStringList ProgramNames() const override
    {
        return {CTranslationController::Translate(QStringLiteral("Program 1")),
                CTranslationController::Translate(QStringLiteral("Program 2"))};
    }
};
// Static because the list frames receive its address and are still in use after the function that
// built them has returned.
TShotOwner s_owner;

// Places the content at the top of a white window of the given width. The content becomes a child
// of the window, which from then on owns it.
QWidget* Framed(QWidget* content, int width)
{
    auto* window = new QWidget();
    window->setAutoFillBackground(true);
    // palette() returns a constant reference, so a copy is changed and set back.
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, Qt::white);
    window->setPalette(palette);
    auto* layout = new QVBoxLayout(window);
    content->setParent(window);
    layout->addWidget(content);
    layout->addStretch(1);
    // The height follows the content's size hint plus 40 pixels for the layout margins and some
    // free space: a hint of 200 gives a window of 240. The stretch added above takes up what is
    // left over.
    window->resize(width, content->sizeHint().height() + 40);
    return window;
}

// A new channel needs the screen properties alone; an existing one is passed as a filled channel
// together with the sources it can choose from. Both branches return a TFrameAddMQTTChannelScreen,
// which the hovered shot relies on for its cast.
QWidget* MqttEditor(bool existing)
{
    const CustomProperties properties = ChannelProperties();
    if (!existing) {
        return new TFrameAddMQTTChannelScreen(nullptr, properties);
    }
    MQTT_Channel channel;
    channel.Tag = QStringLiteral("boiler_temp");
    channel.Source = 1;
    channel.Register = 1234;
    channel.SendingType = 1;
    channel.OutputFormat = 2;
    channel.Decimals = 2;
    channel.DecimalsAllowed = true;
    return new TFrameAddMQTTChannelScreen(nullptr, channel, properties.GetSources());
}

QWidget* ChannelRows()
{
    const CustomProperties properties = ChannelProperties();
    auto* list = new TFrameMQTTChannelList(nullptr, &s_owner, properties, 0);
    MQTT_Channel channel;
    const char* const tags[] = {"boiler_temp", "pump_state", "alarm-1"};
    // One channel object is reused, so fields not set here are the same in each row. The rows
    // differ by index: sources 0, 1, 0, registers 100 to 102 and output formats 0 to 2.
    for (int i = 0; i < 3; ++i) {
        channel.Tag = QString::fromLatin1(tags[i]);
        channel.Source = i % 2;
        channel.Register = 100 + i;
        channel.OutputFormat = i;
        CMqttChannels::WriteChannel(properties, 0, i, channel);
    }
    // Called after the channels are written, so that the rows are built from them.
    list->Build();
    // The list under the page's headings, as the page shows it.
    auto* table = new QWidget();
    auto* layout = new QVBoxLayout(table);
    // Without margins and spacing the headings sit directly on the rows and line up with them.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* headings = new QFrame(table);
    headings->setObjectName(QStringLiteral("pnlMQTTChannels"));
    TFrameMQTTChannel::FillHeadings(headings);
    layout->addWidget(headings);
    list->setParent(table);
    layout->addWidget(list);
    return Framed(table, 1000);
}

// ProgramDevice must come before the steps are read, because it puts the program's values into the
// cache. With stepOpen the editor also has one step open for editing.
QWidget* ProgramEditor(bool stepOpen)
{
    const RTSInformation rts = ProgramDevice();
    // The stored first program opened from its row's edit button, named as the owner lists it.
    auto* editor = new TFrameAddProgramScreen(nullptr, s_owner.ProgramNames().constFirst(),
                                              CTimePrograms::ReadProgramSteps(rts, 0));
    editor->SetEditsExistingProgram(true);
    if (stepOpen) {
        editor->EditStep(1);
    }
    return editor;
}

// The program values are prepared first, and the list is then built from the same structure that
// the editor shot uses.
QWidget* ProgramRows()
{
    const RTSInformation rts = ProgramDevice();
    auto* list = new TFrameProgramList(nullptr, &s_owner);
    list->Build(rts);
    return Framed(list, 900);
}

QWidget* Faceplates()
{
    auto* window = new QWidget();
    auto* grid = new QGridLayout(window);
    // Thirteen kinds fill a grid of five columns: kind 7 goes to row 1, column 2, and the last
    // one, kind 12, to row 2, column 2.
    for (int kind = 0; kind < 13; ++kind) {
        auto* modules = new QFrame(window);
        // The frame and the label are there because the constructor takes them. They belong to no
        // layout, so if left visible they would be drawn over the window's top left corner.
        modules->hide();
        auto* link = new QLabel(window);
        link->hide();
        auto* tools = new TFrameListTools(window, modules, link);
        tools->SelectFaceplate(kind, QString());
        tools->PreviewOnFaceplate(QStringLiteral("SP%1").arg(kind), QStringLiteral("100.0"));
        grid->addWidget(tools, kind / 5, kind % 5);
    }
    return window;
}

QWidget* Tiles()
{
    auto* window = new QWidget();
    auto* layout = new QHBoxLayout(window);
    // Each rack size gets a column of its own, with its own tools, tile frame and link, so the two
    // racks share no widgets.
    for (const int slotCount : {8, 16}) {
        auto* modules = new QFrame(window);
        auto* link = new QLabel(QStringLiteral("192.168.4.1/upgrade"), window);
        auto* column = new QWidget(window);
        auto* columnLayout = new QVBoxLayout(column);
        auto* tools = new TFrameListTools(column, modules, link);
        columnLayout->addWidget(tools);
        columnLayout->addWidget(modules);
        columnLayout->addWidget(link);
        columnLayout->addStretch(1);
        CSlots rack;
        (void)rack.SetSlotCount(slotCount);
        // Name, width and first slot of each module. KM2AO covers slots 2 and 3, and KM4RO slots 8
        // to 11. Slots 8 and 15 lie beyond the 8-slot rack; the result of the insertion is
        // ignored, so one table serves both racks.
        const struct
        {
            const char* name;
            int size;
            int slot;
        } plugged[] = {{"KM4AI", 1, 0}, {"KM2AO", 2, 2}, {"KM8DI", 1, 5}, {"KM4RO", 4, 8}, {"KM4AI", 1, 15}};
        for (const auto& entry : plugged) {
            CModule module;
            (void)module.SetName(QString::fromLatin1(entry.name));
            (void)module.SetSize(entry.size);
            (void)rack.InsertModule(module, entry.slot);
        }
        tools->SelectFaceplate(9, QString());
        tools->ShowModuleTiles(rack, 2);
        // The ramp/soak button as a programs page shows it; the second column as the mouse is over it.
        tools->pnlRASButton->show();
        if (slotCount == 16) {
            // The event can live on the stack because sendEvent delivers it before returning;
            // postEvent would need one allocated on the heap.
            QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
            QCoreApplication::sendEvent(tools->btnEditModules, &enter);
            QCoreApplication::sendEvent(tools->btnRASTool, &enter);
        }
        layout->addWidget(column);
    }
    return window;
}
} // namespace

ORVALIS_SCREENSHOT(kMqttEditorNew, "mqtt-editor-new", [] { return MqttEditor(false); });
ORVALIS_SCREENSHOT(kMqttEditorExisting, "mqtt-editor-existing", [] { return MqttEditor(true); });
ORVALIS_SCREENSHOT(kMqttEditorHovered, "mqtt-editor-hovered", [] {
    // The cast holds because MqttEditor returns this type for a new channel; the panel is then
    // reachable as a member.
    auto* editor = static_cast<TFrameAddMQTTChannelScreen*>(MqttEditor(false));
    // The mouse over the source's panel: its border shows.
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QCoreApplication::sendEvent(editor->pnlSource, &enter);
    return static_cast<QWidget*>(editor);
});
ORVALIS_SCREENSHOT(kMqttChannelRows, "mqtt-channel-rows", [] { return ChannelRows(); });
ORVALIS_SCREENSHOT(kProgramEditor, "time-program-editor", [] { return ProgramEditor(false); });
ORVALIS_SCREENSHOT(kProgramEditorStep, "time-program-editor-step", [] { return ProgramEditor(true); });
ORVALIS_SCREENSHOT(kProgramRows, "time-program-rows", [] { return ProgramRows(); });
ORVALIS_SCREENSHOT(kFaceplates, "faceplates", [] { return Faceplates(); });
ORVALIS_SCREENSHOT(kModuleTiles, "module-tiles", [] { return Tiles(); });
