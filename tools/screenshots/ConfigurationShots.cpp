// The configuration screen of each shipped sample model on its Basic, Resources and Cycles pages, opened as a
// person opens it: a model of the model selection offline (its tile chosen and the selection's proceed
// button pressed; a rack model is asked whether it has modules: no); an expansion module, which the model
// selection does not offer, read from a simulated device.

#include "ConfigurationShots.h"

#include <QtCore/QTimer>
#include <QtWidgets/QToolButton>

#include "ReadDeviceShots.h"
#include "ScreenshotRegistry.h"
#include "ScreenshotSupport.h"
#include "logic/CRegisterLookup.h"
#include "model/CRegisterValueCache.h"
#include "ui/connections/TFrameSelectDevice.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/main/TFormMain.h"

namespace {
// Registers one shot per page for each model and module listed here, 27 in all: five models and
// four modules on three pages each. Models go through OfflineConfigurationWindow, which drives the
// real main window by clicks; modules go through ReadDeviceWindow. Each shot has a clean-up,
// because the screen factories are program-wide and would otherwise reach the next shot.
const char* const kModels[] = {"KC480", "KG100", "KL400", "KR800", "KT210"};
const char* const kModules[] = {"KM2AO", "KM4AI", "KM4RO", "KM8DI"};

TFrameDeviceImage* ModelTile(TFrameSelectDevice& selection, const QString& productName)
{
    for (TFrameDeviceImage* tile : selection.ModelTiles()) {
        if (tile->description.GetAbout().GetProductName() == productName) {
            return tile;
        }
    }
    // No tile has this product name; the caller then returns the window still on the model
    // selection.
    return nullptr;
}
} // namespace

QWidget* OfflineConfigurationWindow(const QString& productName, int page)
{
    Device::SetRegisterLookup(&CRegistersLogicController::FindRegister);
    // As in a program just started: no values of the model shot before.
    CRegistersLogicController::ClearValues();
    // Needed for each shot, since ForgetOfflineConfiguration empties the configuration factory
    // after the one before.
    TFrameConfigurationScreen::RegisterFactory();
    TFormMain* form = ScreenshotSupport::ModelSelectionWindow();
    auto* selection = dynamic_cast<TFrameSelectDevice*>(form->SelectDeviceScreen());
    TFrameDeviceImage* tile = selection != nullptr ? ModelTile(*selection, productName) : nullptr;
    if (tile == nullptr) {
        return form;
    }
    // The tile has to be chosen first: the proceed button below opens the model that is selected.
    ScreenshotSupport::Click(tile->btnImage);
    {
        // Set up before the press, because the rack question appears during it. The timer goes at
        // the end of this block, so later dialogs are not answered.
        const std::unique_ptr<QTimer> answer = ScreenshotSupport::AnswerDialogs(QStringLiteral("ButtonNegative"));
        form->btnSelectNewDeviceClick();
    }
    if (auto* configuration = dynamic_cast<TFrameConfigurationScreen*>(form->ConfigurationScreen())) {
        (void)ScreenshotRegistry::WaitFor([configuration] {
            // Both parts must be built before a page is selected. The result of the wait is
            // dropped, so the page is selected even if the wait gives up.
            return configuration->AreListPagesBuilt() && configuration->IsBasicPageBuilt();
        });
        configuration->SelectConfigPage(page);
    }
    ScreenshotSupport::Settle();
    return form;
}

void ForgetOfflineConfiguration()
{
    // Empties the factories that the shot left set, so the next one starts without them.
    TScreenFrames::SetConfigurationFactory({});
    TScreenFrames::SetFactory(2, {});
}

namespace {

// The value itself means nothing; initialising it runs the registrations at program start.
const bool s_registered = [] {
    for (const char* model : kModels) {
        // Captured by copy below, as the shots run long after this loop. The shot's name uses
        // lower case ("configuration-kc480-basic"), while the tile search needs the product name
        // as written.
        const QString name = QString::fromLatin1(model);
        ScreenshotRegistry::Register(
            QStringLiteral("configuration-%1-basic").arg(name.toLower()),
            [name] { return OfflineConfigurationWindow(name, TFrameConfigurationScreen::kBasicPage); },
            ForgetOfflineConfiguration);
        ScreenshotRegistry::Register(
            QStringLiteral("configuration-%1-resources").arg(name.toLower()),
            [name] { return OfflineConfigurationWindow(name, TFrameConfigurationScreen::kResourcesPage); },
            ForgetOfflineConfiguration);
        ScreenshotRegistry::Register(
            QStringLiteral("configuration-%1-cycles").arg(name.toLower()),
            [name] { return OfflineConfigurationWindow(name, TFrameConfigurationScreen::kCyclesPage); }, ForgetOfflineConfiguration);
    }
    for (const char* module : kModules) {
        const QString name = QString::fromLatin1(module);
        for (const int page : {TFrameConfigurationScreen::kBasicPage, TFrameConfigurationScreen::kResourcesPage,
                               TFrameConfigurationScreen::kCyclesPage}) {
            // Turns the page constant into the last part of the shot's name, as in
            // "configuration-km2ao-cycles".
            const QString pageName = page == TFrameConfigurationScreen::kBasicPage       ? QStringLiteral("basic")
                                     : page == TFrameConfigurationScreen::kResourcesPage ? QStringLiteral("resources")
                                                                                         : QStringLiteral("cycles");
            ScreenshotRegistry::Register(
                QStringLiteral("configuration-%1-%2").arg(name.toLower(), pageName),
                [name, page] { return ReadDeviceWindow(name, {}, page); }, ForgetDevice);
        }
    }
    return true;
}();
} // namespace
