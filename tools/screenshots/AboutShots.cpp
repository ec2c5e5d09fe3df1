// The about dialog over the shipped descriptions (and with the search button under the mouse), and the
// new-version notice with a what's-new text in the shot's language.

#include "ScreenshotRegistry.h"
#include "model/legacy/LegacyDeviceReaders.h"
#include "model/readers/CDescriptionsController.h"
#include "model/readers/JsonDeviceDescriptionParser.h"
#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "ui/dialogs/TDialog.h"
#include "ui/dialogs/TDialogAbout.h"
#include "ui/main/NewVersionNotice.h"

namespace {
/// The catalogue the program builds at start from the descriptions beside it.
void ShippedCatalogue()
{
    JsonDeviceDescriptionParser::RegisterJsonDeviceReader();
    LegacyDeviceReaders::RegisterLegacyDeviceReaders();
    CDescriptionsController::SetDeviceLoader({});
    CDescriptionsController::SetInterfaceLoader({});
    CDescriptionsController::BuildCatalogue();
}

TDialogAbout* About(bool hover)
{
    ShippedCatalogue();
    auto* dialog = new TDialogAbout(nullptr);
    if (hover) {
        dialog->SetButtonHover(dialog->btnSearchForUpdates, true);
    }
    return dialog;
}

/// The what's-new text the update server publishes for each language (0 pt, 1 en, 2 es, 3 fr).
QStringList WhatsNew(int language)
{
    switch (language) {
    case 0:
        return {QStringLiteral("- Carregamento mais rápido dos descritores."),
                QStringLiteral("- Descritor do transmissor KT210 atualizado.")};
    case 2:
        return {QStringLiteral("- Carga más rápida de las descripciones de los dispositivos."),
                QStringLiteral("- Descripción del transmisor KT210 actualizada.")};
    case 3:
        return {QStringLiteral("- Chargement plus rapide des descriptions des appareils."),
                QStringLiteral("- Description du transmetteur KT210 mise à jour.")};
    default:
        return {QStringLiteral("- Faster loading of the device descriptions."),
                QStringLiteral("- Updated description of the KT210 transmitter.")};
    }
}

ORVALIS_SCREENSHOT(kAbout, "about", [] { return About(false); });
ORVALIS_SCREENSHOT(kAboutHover, "about-hover", [] { return About(true); });
ORVALIS_SCREENSHOT(kNewVersionNotice, "new-version-notice", [] {
    // As the update check builds them: the sentence, the blank line, the language's what's-new lines.
    QStringList lines{CTranslationController::GetText(268), QStringLiteral("\n")};
    lines << WhatsNew(CConfigurationController::GetLanguage());
    return NewVersionNotice::BuildNotice(nullptr, lines).release();
});
} // namespace
