// The configuration screen of each shipped sample model, opened offline as a person opens it: the model's
// tile chosen on the model selection and the selection's proceed button pressed (a rack model is asked
// whether it has modules: no), then its Resources and Cycles pages.

#include <QtCore/QTimer>
#include <QtWidgets/QToolButton>

#include "ScreenshotRegistry.h"
#include "ScreenshotSupport.h"
#include "logic/CRegisterLookup.h"
#include "logic/CRegisterValueCache.h"
#include "ui/connections/TFrameSelectDevice.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/main/TFormMain.h"

namespace {
const char* const kModels[] = {"KC480", "KG100", "KL400", "KR800", "KT210",
                               "KM2AO", "KM4AI", "KM4RO", "KM8DI"};

TFrameDeviceImage* ModelTile(TFrameSelectDevice& selection, const QString& productName)
{
    for (TFrameDeviceImage* tile : selection.ModelTiles()) {
        if (tile->description.GetAbout().GetProductName() == productName) {
            return tile;
        }
    }
    return nullptr;
}

QWidget* ConfigurationOf(const QString& productName, int page)
{
    Device::SetRegisterLookup(&CRegistersLogicController::FindRegister);
    // As in a program just started: no values of the model shot before.
    CRegistersLogicController::ClearValues();
    TFrameConfigurationScreen::RegisterFactory();
    TFormMain* form = ScreenshotSupport::ModelSelectionWindow();
    auto* selection = dynamic_cast<TFrameSelectDevice*>(form->SelectDeviceScreen());
    TFrameDeviceImage* tile = selection != nullptr ? ModelTile(*selection, productName) : nullptr;
    if (tile == nullptr) {
        return form;
    }
    ScreenshotSupport::Click(tile->btnImage);
    {
        const std::unique_ptr<QTimer> answer = ScreenshotSupport::AnswerDialogs(QStringLiteral("ButtonNegative"));
        form->btnSelectNewDeviceClick();
    }
    if (auto* configuration = dynamic_cast<TFrameConfigurationScreen*>(form->ConfigurationScreen())) {
        (void)ScreenshotRegistry::WaitFor([configuration] { return configuration->AreListPagesBuilt(); });
        configuration->SelectConfigPage(page);
    }
    ScreenshotSupport::Settle();
    return form;
}

void ForgetScreens()
{
    TScreenFrames::SetConfigurationFactory({});
    TScreenFrames::SetFactory(2, {});
}

const bool s_registered = [] {
    for (const char* model : kModels) {
        const QString name = QString::fromLatin1(model);
        ScreenshotRegistry::Register(
            QStringLiteral("configuration-%1-resources").arg(name.toLower()),
            [name] { return ConfigurationOf(name, TFrameConfigurationScreen::kResourcesPage); },
            ForgetScreens);
        ScreenshotRegistry::Register(
            QStringLiteral("configuration-%1-cycles").arg(name.toLower()),
            [name] { return ConfigurationOf(name, TFrameConfigurationScreen::kCyclesPage); }, ForgetScreens);
    }
    return true;
}();
} // namespace
