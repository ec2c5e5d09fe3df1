// The log window's reload of the descriptions: the start-up loader runs again on its worker, only in
// the home layout with no screen open (the screens hold the descriptions they show).

#include "logic/TTimerThread.h"
#include "services/CTranslationController.h"
#include "session/CToolBarLayout.h"
#include "ui/main/TFormMain.h"

namespace {
constexpr int kTextReloadOnlyAtHome = 2075;
constexpr int kTextReloading = 2078;
constexpr int kTextAlreadyLoading = 2079;
} // namespace

void TFormMain::ReloadDescriptions()
{
    if (screenState != CToolBarLayout::kStateHome || ShownFrame() != nullptr) {
        WriteLog(CTranslationController::GetText(kTextReloadOnlyAtHome));
        return;
    }
    if (!descriptionsLoaded || (descriptorThread && descriptorThread->IsRunning())) {
        WriteLog(CTranslationController::GetText(kTextAlreadyLoading));
        return;
    }
    WriteLog(CTranslationController::GetText(kTextReloading));
    // The home actions wait (with their wait dialog) until the new catalogue is there.
    descriptionsLoaded = false;
    descriptorThread.reset();
    try {
        descriptorThread = std::make_unique<TTimerThread>(true, nullptr, 0);
    } catch (const std::exception&) {
        descriptorThread.reset();
        descriptionsLoaded = true; // the catalogue loaded before stays
        return;
    }
    descriptorThread->SetCallback([this](TTimerThread& worker) { LoadDescriptions(worker); });
    // Not DescriptionsLoaded: the command-line file and the usage upload belong to the start only.
    connect(
        descriptorThread.get(), &QThread::finished, this, [this] { descriptionsLoaded = true; },
        Qt::QueuedConnection);
    descriptorThread->Start();
}
