// Saving the configuration screen's values to a configuration file: with a dialog and a confirmation
// for the user, or without a word to the work folder when leaving.
#include <QtCore/QDir>
#include <QtWidgets/QFileDialog>

#include "model/CRegisterValueCache.h"
#include "model/Device.h"
#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "session/CConfigurationFileWriter.h"
#include "ui/dialogs/TDialogAbout.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/editor/TFrameFavoriteConfiguration.h"

namespace {
constexpr int kTextSavedTo = 213;
constexpr int kTextConfigurationFiles = 3881;
} // namespace

void TFrameConfigurationScreen::SaveConfiguration(bool automatic, bool toApplicationData)
{
    (void)toApplicationData;
    // The automatic save runs on leaving, after the leave check took the typed value.
    if (!automatic && !CommitPendingEdit()) {
        return;
    }
    const Device device = CConfigurationController::GetCurrentDevice();
    auto registers = MakeSharedList<RegisterIdentification>();
    for (const auto& reg : std::as_const(*device.GetDeviceRegisters().GetRegisters())) {
        registers->append(
            std::make_shared<RegisterIdentification>(reg->GetInformation()->GetUniqueIdentifier()));
    }
    // Only a written file holds the changes: a cancelled or failed save leaves them unsaved.
    if (WriteConfigurationFile(registers, automatic)) {
        valuesChanged = false;
        keptValues = CRegistersLogicController::TakeSnapshot().currentValues;
    }
}

QString TFrameConfigurationScreen::AskConfigurationPath()
{
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("SaveConfigurationDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(
        CTranslationController::GetText(kTextConfigurationFiles).arg(QStringLiteral("*.orvc")));
    dialog.setDefaultSuffix(QStringLiteral("orvc"));
    // Start in the work folder: without a folder the dialog would open wherever the program was
    // started from.
    const QString workFolder = CConfigurationController::GetDirectory();
    if (!workFolder.isEmpty() && QDir(workFolder).exists()) {
        dialog.setDirectory(workFolder);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().first();
}

bool TFrameConfigurationScreen::WriteConfigurationFile(const SharedList<RegisterIdentification>& registers,
                                                       bool automatic)
{
    const Device device = CConfigurationController::GetCurrentDevice();
    const QString path = automatic ? CConfigurationFileWriter::AutomaticPath(device) : AskConfigurationPath();
    if (path.isEmpty()) {
        return false;
    }
    if (!offline) {
        // Registers never read yet are read now, so that the file holds the device's values.
        ReadMissingValues(registers);
    }
    if (activeConfigPage == kFavoritesPage && favoritesPage != nullptr) {
        // The file holds what the favourite shows, also where a row was not left yet.
        favoritesPage->CommitActiveFavorite();
    }
    QString error;
    if (CConfigurationFileWriter::WriteConfigurationFile(
            path, device, registers, hardwareVariantText, TDialogAbout::GetVersionText(), &error,
            fileValuesKept) != CConfigurationFileWriter::kWriteOk) {
        ShowMessage(error, QString());
        return false;
    }
    if (!automatic) {
        ShowMessage(CTranslationController::GetText(kTextSavedTo) + path, QString());
    }
    return true;
}
