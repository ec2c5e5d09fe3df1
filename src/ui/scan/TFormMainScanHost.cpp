#include "ui/scan/TFormMainScanHost.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include "comm/CCommunicationOperations.h"
#include "logic/CAfterRules.h"
#include "logic/CComposedRegisters.h"
#include "logic/CRegisterValueCache.h"
#include "model/readers/CDescriptionsController.h"
#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "ui/main/TDialog.h"
#include "ui/main/TFormMain.h"
#include "ui/main/TScreenFrame.h"
#include "ui/scan/TFrameDeviceScanScreen.h"
#include "ui/tools/TFExternalModules.h"

namespace {
constexpr int kTextReading = 259;
constexpr int kTextNotConnected = 249;
constexpr int kMonitoringState = 6;
constexpr int kModuleReadFailed = 1;
constexpr int kModuleUnknown = 2;

/// Reads one register by its unique identifier into the value cache; its value, or nothing.
std::optional<int64_t> ReadRegister(const QString& identifier)
{
    auto list = MakeSharedList<RegisterIdentification>();
    list->append(std::make_shared<RegisterIdentification>(identifier));
    if (CCommunicationController::ReadRegisterList(list, 0, 65535, false) !=
        CCommunicationController::kResultOk) {
        return std::nullopt;
    }
    return CRegistersLogicController::GetReadValue(identifier);
}
} // namespace

TFormMainScanHost::TFormMainScanHost(TFormMain& owner)
    : m_owner(owner)
{
}

int TFormMainScanHost::ScreenState() const { return m_owner.ScreenState(); }

int TFormMainScanHost::TargetScreenState() const { return m_owner.ScanTarget(); }

void TFormMainScanHost::SetOverlayText(const QString& text) { m_owner.SetOverlayText(text); }

void TFormMainScanHost::ShowBusyOverlay(bool on) { m_owner.ShowBusyOverlay(on); }

bool TFormMainScanHost::SetBluetoothEnabled(bool enabled)
{
    (void)enabled;
    return true; // the window's Bluetooth LE component is switched by the discovery sequence
}

QString TFormMainScanHost::SearchText() const
{
    const auto* edit = m_owner.findChild<QLineEdit*>(QStringLiteral("edtSearch"));
    return edit ? edit->text() : QString();
}

void TFormMainScanHost::SetClearFilterVisible(bool visible)
{
    if (auto* label = m_owner.findChild<QLabel*>(QStringLiteral("lbClearFilter"))) {
        label->setVisible(visible);
    }
}

void TFormMainScanHost::CountUsage(int position)
{
    if (position >= 0 && position < static_cast<int>(m_usage.size())) {
        ++m_usage[static_cast<size_t>(position)];
    }
}

void TFormMainScanHost::SetCurrentDeviceCopy(const Device& device) { m_owner.SetCurrentDeviceCopy(device); }

int TFormMainScanHost::LoadCompatibleModules(const Device& device)
{
    TFExternalModules* modules = m_owner.FormExternalModules();
    if (modules == nullptr) {
        return 0;
    }
    (void)modules->Rack().SetSlotCount(static_cast<int>(device.GetRackDimensions().GetSlotCount()));
    const SharedList<Device> catalogue = CDescriptionsController::GetDeviceList();
    const SharedStringList compatible = device.GetCompatibleModules();
    if (!compatible) {
        return 0;
    }
    for (const QString& id : std::as_const(*compatible)) {
        QString line = QStringLiteral("Compatible Module ID: ") + id;
        bool found = false;
        for (const auto& description : std::as_const(*catalogue)) {
            if (QString::number(description->GetIdentification().GetDeviceIdentifier()) == id) {
                line += QStringLiteral(" - Name: ") + description->GetAbout().GetProductName() +
                        QStringLiteral(" - Size: ") +
                        QString::number(description->GetIdentification().GetModuleSize());
                found = true;
                break;
            }
        }
        if (!found) {
            line += QStringLiteral(" - Not found");
        }
        m_owner.WriteLog(line);
    }
    return 0;
}

int TFormMainScanHost::ReadExternalModules(Device* device)
{
    if (device == nullptr) {
        return 0;
    }
    TFExternalModules* window = m_owner.FormExternalModules();
    const SharedList<Device> catalogue = CDescriptionsController::GetDeviceList();
    const int slotCount = static_cast<int>(device->GetRackDimensions().GetSlotCount());
    for (int slot = 1; slot <= slotCount; ++slot) {
        const std::optional<int64_t> id =
            ReadRegister(QStringLiteral("HR_ID_EXT_MOD_") + QString::number(slot));
        const std::optional<int64_t> firmware =
            ReadRegister(QStringLiteral("HR_FW_VERSION_EXT_MOD_") + QString::number(slot));
        if (!id || !firmware) {
            return kModuleReadFailed;
        }
        if (*id == 0) {
            continue; // an empty slot
        }
        std::shared_ptr<Device> module;
        for (const auto& description : std::as_const(*catalogue)) {
            const DeviceIdentification identity = description->GetIdentification();
            if (identity.GetDeviceIdentifier() == *id &&
                identity.GetFirmwareVersion() / 10 == *firmware / 10) {
                module = description;
                break;
            }
        }
        if (!module) {
            m_owner.WriteLog(QStringLiteral("Incompatible module: ") + QString::number(*id));
            return kModuleUnknown;
        }
        if (window != nullptr) {
            CModule placed;
            (void)placed.SetId(static_cast<uint32_t>(*id));
            (void)placed.SetVersion(static_cast<uint32_t>(*firmware / 10));
            (void)placed.SetName(module->GetAbout().GetProductName());
            (void)placed.SetSize(std::max(1, module->GetIdentification().GetModuleSize()));
            (void)window->Rack().InsertModule(placed, slot - 1);
        }
    }
    return 0;
}

void TFormMainScanHost::ShowConfigurationScreen(bool runAfterRead, bool offline, const QString& caption,
                                                bool reachedOverUsb)
{
    (void)reachedOverUsb;
    const Device device = CConfigurationController::GetCurrentDevice();
    if (!offline) {
        // The device's registers into the value cache, then the screen built from them.
        m_owner.SetOverlayText(CTranslationController::GetText(kTextReading));
        m_owner.ShowBusyOverlay(true);
        auto list = MakeSharedList<RegisterIdentification>();
        for (const auto& reg : std::as_const(*device.GetDeviceRegisters().GetRegisters())) {
            list->append(
                std::make_shared<RegisterIdentification>(reg->GetInformation()->GetUniqueIdentifier()));
        }
        const int result = CCommunicationController::ReadRegisterList(list, 0, 65535, false);
        m_owner.ShowBusyOverlay(false);
        if (result != CCommunicationController::kResultOk) {
            TDialog dialog(&m_owner, false, 3, 1);
            dialog.SetTexts(QStringLiteral("Orvalis"), CTranslationController::GetText(kTextNotConnected),
                            QStringLiteral("ok"));
            (void)dialog.exec();
            return;
        }
        for (const auto& reg : std::as_const(*device.GetDeviceRegisters().GetRegisters())) {
            CRegistersLogicController::ComposeValue(reg->GetInformation()->GetUniqueIdentifier());
        }
        if (runAfterRead) {
            (void)CRegistersLogicController::RunAfterReadRule(device.GetAfterReadRule(), 0);
        }
    }
    TScreenFrame* screen = TScreenFrames::CreateConfigurationScreen(m_owner, QStringList(), offline);
    screen->LoadDevice();
    m_owner.HostConfigurationScreen(screen);
    (void)caption; // the main window fills in its own caption
}

void TFormMainScanHost::CheckFoundDeviceForSend()
{
    // The comparison with the configuration to send belongs to the sending; until it exists the found
    // device is opened like a read one.
    ShowConfigurationScreen(true, false, QString(), false);
}

void TFormMainScanHost::OpenMonitoringScreen()
{
    m_owner.HostMonitoringScreen(TScreenFrames::Create(kMonitoringState, m_owner));
}

namespace TScanScreenRegistration {
void Register()
{
    TScreenFrames::SetFactory(1, [](TFormMain& owner) -> TScreenFrame* {
        auto* screen = new TFrameDeviceScanScreen(&owner, nullptr);
        screen->SetHost(std::make_unique<TFormMainScanHost>(owner));
        return screen;
    });
}
} // namespace TScanScreenRegistration
