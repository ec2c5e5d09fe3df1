// The configuration screen's expansion modules: the module pages of a rack device, the module edit
// that rebuilds them, the write sessions around a send and the protected pages.
#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtWidgets/QTabBar>

#include "comm/CCommunicationOperations.h"
#include "logic/CComposedRegisters.h"
#include "logic/CValueToText.h"
#include "model/CRegisterValueCache.h"
#include "model/readers/CDescriptionsController.h"
#include "services/CConfigurationController.h"
#include "services/CFilesControllerUsage.h"
#include "services/CFilesControllerWriting.h"
#include "services/CTranslationController.h"
#include "session/CModuleBlocks.h"
#include "session/CModuleSessions.h"
#include "ui/editor/CModuleScreens.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/main/TFormMain.h"
#include "ui/pages/TFrameCyclesConfiguration.h"
#include "ui/pages/TFrameListConfiguration.h"
#include "ui/pages/TFrameResourcesConfiguration.h"
#include "ui/tools/TFExternalModules.h"

namespace {
constexpr int kTextProgramNamesNotKept = 3651; // %1 reason
} // namespace

TFExternalModules* TFrameConfigurationScreen::ModulesWindow() const
{
    return mainForm ? mainForm->FormExternalModules() : nullptr;
}

void TFrameConfigurationScreen::AddModuleScreens(std::vector<Tab_Config>& tabRecords,
                                                 const QList<std::shared_ptr<InterfaceScreen>>& afterModules)
{
    const TFExternalModules* window = ModulesWindow();
    if (window == nullptr) {
        CModuleScreens::AddModuleScreens(tabRecords, afterModules, resourceScreenIds, CSlots(), {});
        return;
    }
    CModuleScreens::AddModuleScreens(tabRecords, afterModules, resourceScreenIds, window->Rack(),
                                     window->moduleDescriptions);
}

int TFrameConfigurationScreen::CompareSlots(std::vector<bool>& changed, const CSlots& oldRack,
                                            const CSlots& newRack)
{
    return CModuleScreens::CompareSlots(changed, oldRack, newRack,
                                        [this](const QString& line) { LogLine(line); });
}

void TFrameConfigurationScreen::RemoveSlotRegisters(int slotNumber, const CSlots& oldRack)
{
    if (const TFExternalModules* window = ModulesWindow()) {
        (void)CModuleScreens::RemoveSlotRegisters(CConfigurationController::GetCurrentDevice(), slotNumber,
                                                  oldRack, window->moduleDescriptions);
    }
}

void TFrameConfigurationScreen::AddSlotRegisters(int slotNumber, const CSlot& slot)
{
    const TFExternalModules* window = ModulesWindow();
    if (window == nullptr) {
        return;
    }
    const std::vector<CModuleScreens::TSlotValue> values = CModuleScreens::AddSlotRegisters(
        CConfigurationController::GetCurrentDevice(), slotNumber, slot, window->moduleDescriptions);
    auto identifiers = MakeSharedList<RegisterIdentification>();
    std::vector<int64_t> numbers;
    for (const CModuleScreens::TSlotValue& value : values) {
        identifiers->append(std::make_shared<RegisterIdentification>(value.uniqueIdentifier));
        numbers.push_back(value.value);
    }
    RestoreRegisterValues(identifiers, numbers);
}

void TFrameConfigurationScreen::RebuildTabs()
{
    TFExternalModules* window = ModulesWindow();
    if (window == nullptr || !hasRack) {
        return;
    }
    const Device device = CConfigurationController::GetCurrentDevice();
    window->LoadCompatibleModules(CModuleScreens::CompatibleModules(device, window->moduleDescriptions));
    const CSlots oldRack = window->Rack();
    (void)window->ShowModal();
    const CSlots newRack = window->Rack();
    std::vector<bool> changed;
    if (CompareSlots(changed, oldRack, newRack) == 0) {
        return;
    }
    // A moved module leaves its old slot and arrives in its new one: removals first.
    for (int n = 1; n <= static_cast<int>(changed.size()); ++n) {
        if (changed[n - 1] && oldRack.GetSlot(n - 1).IsModuleStart()) {
            RemoveSlotRegisters(n, oldRack);
        }
    }
    for (int n = 1; n <= static_cast<int>(changed.size()); ++n) {
        if (changed[n - 1] && newRack.GetSlot(n - 1).IsModuleStart()) {
            AddSlotRegisters(n, newRack.GetSlot(n - 1));
        }
    }
    RebuildModulePages();
}

void TFrameConfigurationScreen::RebuildModulePages()
{
    // The pages of the Resources and Cycles categories are built again from the description and the
    // new rack: module pages follow the device's own, and merged Resources screens start over.
    while (!registerPresenceReady && registerPresenceWorker && registerPresenceWorker->IsRunning()) {
        QThread::msleep(1);
        QCoreApplication::processEvents();
    }
    const Device device = CConfigurationController::GetCurrentDevice();
    pluggedModules = PluggedModules();
    const std::atomic<bool> keepGoing{true};
    registerPresence.Fill(device, pluggedModules, &keepGoing);

    const int resourcesActive = resourcesPage != nullptr ? resourcesPage->ActivePageIndex() : 0;
    const int cyclesActive = cyclesPage != nullptr ? cyclesPage->ActivePageIndex() : 0;
    const InterfaceStructure interfaceStructure = CDescriptionsController::GetInterfaceStructure(device);
    CTabStructure::TCollectedTabs collected = CTabStructure::CollectTabRecords(interfaceStructure);
    resourceScreenIds = collected.resourceScreenIds;
    tabs = collected.tabs;
    afterModulesScreens = collected.afterModules;
    AddModuleScreens(tabs, afterModulesScreens);

    currentListPage = nullptr;
    SetCurrentInterfaceScreen(nullptr);
    delete resourcesPage;
    delete cyclesPage;
    resourcesPage = nullptr;
    cyclesPage = nullptr;
    resourcesReady = false;
    cyclesReady = false;
    resourcesProgramsReady = false;
    cyclesProgramsReady = false;
    pagesBuilt = 0;
    resourcesProgramsPage = -1;
    cyclesProgramsPage = -1;
    shownRegisterNames.clear();
    BuildTabs(tabs);
    while (!AreListPagesBuilt()) {
        QThread::msleep(1);
        QCoreApplication::processEvents();
    }
    UpdateTabVisibility(true);
    const auto restore = [](TFrameScreenPager* pager, int active) {
        if (pager != nullptr && active > 0 && active < pager->listPages.size()) {
            pager->SetActivePageIndex(active);
        }
    };
    restore(resourcesPage, resourcesActive);
    restore(cyclesPage, cyclesActive);
    if (TFrameScreenPager* pager = ShownPager()) {
        MirrorTabButtons(*pager);
        pager->ShowActivePage();
    }
}

CModuleSessions::TSessionContext TFrameConfigurationScreen::SessionContext()
{
    CModuleSessions::TSessionContext context;
    context.device = CConfigurationController::GetCurrentDevice();
    if (const TFExternalModules* window = ModulesWindow()) {
        context.rack = window->Rack();
        context.descriptions = window->moduleDescriptions;
    }
    // The sessions' writes run on the communication worker: their lines reach the log window later.
    context.log = CWorkerCall::OnMainThread(this, [this](const QString& line) { LogLine(line); });
    // The session opens with the password the send's check accepted.
    bool numeric = false;
    const qlonglong accepted = acceptedPassword.trimmed().toLongLong(&numeric);
    if (numeric) {
        context.devicePassword = accepted;
    }
    return context;
}

int TFrameConfigurationScreen::OpenModuleSessions()
{
    const CModuleSessions::TSessionContext context = SessionContext();
    return communicationWorker.Result([&] { return CModuleSessions::OpenModuleSessions(context); });
}

int TFrameConfigurationScreen::CloseModuleSessions()
{
    const CModuleSessions::TSessionContext context = SessionContext();
    return communicationWorker.Result([&] { return CModuleSessions::CloseModuleSessions(context); });
}

int TFrameConfigurationScreen::CloseModuleSessionsAfterAddress(int busAddress)
{
    const ParametersCommunication line = CConfigurationController::GetCommunicationParameters();
    if (busAddress != line.Address) {
        ParametersCommunication moved = line;
        moved.Address = busAddress;
        CConfigurationController::SetCommunicationParameters(moved);
        const bool ended = CloseModuleSessions() == 0;
        // The line keeps its own address: the next device of a batch is expected there.
        CConfigurationController::SetCommunicationParameters(line);
        if (ended) {
            return 0;
        }
        // A device that takes its new address only once its session ends still answers at the old one.
        LogLine(QStringLiteral("Session end not answered at address %1; ending it at %2")
                    .arg(busAddress)
                    .arg(line.Address));
    }
    return CloseModuleSessions();
}

int TFrameConfigurationScreen::WriteModuleBlocks(bool offline)
{
    const Device device = CConfigurationController::GetCurrentDevice();
    const QString serialRegister = device.GetAbout().GetSerialNumberRegister();
    TRegisterList serial = MakeSharedList<RegisterIdentification>();
    if (!serialRegister.isEmpty()) {
        serial->append(std::make_shared<RegisterIdentification>(serialRegister));
    }
    const CModuleSessions::TSessionContext context = SessionContext();
    const auto blocks = CModuleBlocks::CollectModuleBlocks(context.rack, context.descriptions, context.log);
    const int result = communicationWorker.Result([&] {
        if (!serial->isEmpty()) {
            // Only names the section of the program names below; a failed read keeps the value read
            // before.
            (void)CCommunicationController::ReadRegisterList(serial, 0, 65535, false);
        }
        return CModuleBlocks::WriteModuleBlocks(blocks, offline, context.log);
    });
    return result;
}

QString TFrameConfigurationScreen::KeepProgramNames(bool offline)
{
    const Device device = CConfigurationController::GetCurrentDevice();
    const QString serialRegister = device.GetAbout().GetSerialNumberRegister();
    if (serialRegister.isEmpty()) {
        return {};
    }
    if (offline && !device.HasRack()) {
        // An offline configuration names no device: the names go under the serial number of the one
        // written (a rack device's was read before its modules).
        TRegisterList serial = MakeSharedList<RegisterIdentification>();
        serial->append(std::make_shared<RegisterIdentification>(serialRegister));
        (void)communicationWorker.Result(
            [&] { return CCommunicationController::ReadRegisterList(serial, 0, 65535, false); });
    }
    CRegistersLogicController::ComposeValue(serialRegister);
    if (CRegistersLogicController::GetValue(serialRegister) == CRegistersLogicController::NoValue) {
        return {}; // no serial number to keep them under
    }
    const int saved = CFilesController::SaveProgramNames(
        CRegistersLogicController::GetDisplayText(serialRegister, false, false), programNames);
    if (saved != CFilesController::kFilesWriteFailed) {
        return {};
    }
    return CTranslationController::GetText(kTextProgramNamesNotKept)
        .arg(CFilesController::LastWriteFailure());
}

bool TFrameConfigurationScreen::HasModuleBlockChanges(bool offline) const
{
    const TFExternalModules* window = ModulesWindow();
    if (window == nullptr) {
        return false;
    }
    return CModuleBlocks::HasChanges(
        CModuleBlocks::CollectModuleBlocks(window->Rack(), window->moduleDescriptions, {}), offline);
}

QStringList TFrameConfigurationScreen::ModuleBlockRegisters() const
{
    QStringList ids;
    const TFExternalModules* window = ModulesWindow();
    if (window == nullptr) {
        return ids;
    }
    for (const CModuleBlocks::TModuleBlock& block :
         CModuleBlocks::CollectModuleBlocks(window->Rack(), window->moduleDescriptions, {})) {
        for (qsizetype i = 0; block.registers && i < block.registers->size(); ++i) {
            ids.append(block.registers->at(i)->GetUniqueIdentifier());
        }
    }
    return ids;
}

void TFrameConfigurationScreen::EditModules()
{
    if (mainForm) {
        mainForm->EditModules();
    }
}

void TFrameConfigurationScreen::ShowRampSoakEditor()
{
    if (mainForm) {
        mainForm->btnRASClick();
    }
}

bool TFrameConfigurationScreen::CheckProtectedPage(TFrameListConfiguration* page)
{
    // The password prompt is the main window's: a screen shown without one (as on its own in a test
    // harness) has no check to run, like the other main-window services it skips.
    if (page == nullptr || !page->interfaceScreen || !protectedPagesLocked || !mainForm ||
        !CTabStructure::IsScreenLocked(page->interfaceScreen->GetScreenInformation(), offline)) {
        return true;
    }
    // The same gate as a send: the no-password marker, the description's default password and the
    // devices with their own password rules count here too.
    const bool accepted = PassPasswordGate();
    protectedPagesLocked = !accepted;
    return accepted;
}
