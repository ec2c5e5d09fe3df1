/*
 * Imports an exported favourite into the model it belongs to. CheckFile holds the refusals made
 * before anything is written, and both public entry points run it, so asking beforehand and
 * importing apply the same tests. The import then makes the model current, lets the caller add
 * module registers, has the favourites file written, and only after that fills the value cache. If
 * the write fails, the previous device becomes current again.
 */
#include "session/CFavoriteFileReader.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include "model/CRegisterValueCache.h"
#include "services/CConfigurationController.h"
#include "services/CFilesControllerFavorites.h"
#include "services/IniFile.h"
#include "session/CConfigurationFileReader.h"
#include "session/CFavoriteExport.h"

namespace CFavoriteFileReader {
namespace {
const QString kIdentification = QStringLiteral("FAVORITE IDENTIFICATION");
const QString kRegisters = QStringLiteral("REGISTERS");

// Gives each register that has information its default as value, leaving out the password
// register. One bad default does not stop the loop: it is logged, if a log was given, and the next
// register follows.
void StoreDefaultValues(const Device& device, QStringList* logLines)
{
    const DeviceRegisters registers = device.GetDeviceRegisters();
    // This is a register identifier, not a password text: it is compared with the identifiers in
    // the loop below.
    const QString password = registers.GetProtectionRegisters().GetAutentication();
    if (!registers.GetRegisters()) {
        return;
    }
    for (const std::shared_ptr<CRegister>& reg : *registers.GetRegisters()) {
        const std::shared_ptr<RegisterInformation> information = reg->GetInformation();
        if (information == nullptr) {
            continue;
        }
        const QString identifier = information->GetUniqueIdentifier();
        if (identifier == password) {
            continue;
        }
        QString text = information->GetDefaultValue();
        // An empty default counts as 0. A default of blanks only is not empty here, so it fails
        // the conversion after trimming and is logged; " 12 " gives 12, "1.5" is refused.
        if (text.isEmpty()) {
            text = QStringLiteral("0");
        }
        bool ok = false;
        const qlonglong value = text.trimmed().toLongLong(&ok);
        if (!ok) {
            if (logLines != nullptr) {
                *logLines << QStringLiteral("Favourite file: the default value \"%1\" of %2 is not a number; "
                                            "the register keeps its value.")
                                 .arg(text, identifier);
            }
            continue;
        }
        CRegistersLogicController::SetValue(identifier, value);
    }
}

void StoreFavoriteValues(const IniFile& file, QStringList* logLines)
{
    // By key: only registers of this model, whole numbers within their limits; the others are logged.
    (void)CFavoriteExport::StoreImportedValues(file.ReadSectionPairs(kRegisters), nullptr, logLines);
}
} // namespace

bool IsExportedFavorite(const IniFile& file) { return file.SectionExists(kIdentification); }

QString FavoritesFileOf(const QString& favoritesFolder, const Device& device)
{
    return QDir(favoritesFolder).filePath(device.GetAbout().GetProductName() + QStringLiteral(".orvf"));
}

namespace {
/// The checks of CheckFavoriteFile over the read file; the matching model on success.
int CheckFile(const IniFile& file, const SharedList<Device>& catalogue, const QString& favoritesFolder,
              std::optional<Device>* matched, QStringList* logLines)
{
    if (!IsExportedFavorite(file)) {
        return kFavoriteNotExported;
    }
    const CConfigurationFileReader::FileIdentity identity = CConfigurationFileReader::ReadIdentity(file);
    std::optional<Device> device = CConfigurationFileReader::MatchDescription(
        catalogue, identity.id, identity.firmware, identity.hardware);
    if (!device) {
        if (logLines != nullptr) {
            *logLines << QStringLiteral("Favourite file: no known model has identifier %1, firmware %2 and "
                                        "hardware %3.")
                             .arg(identity.id)
                             .arg(identity.firmware)
                             .arg(identity.hardware);
        }
        return kFavoriteNoModel;
    }
    // The target path needs the product name, so the two tests on the favourites file can only
    // follow the model match.
    const QString target = FavoritesFileOf(favoritesFolder, *device);
    if (CFilesController::ReadFavorites(target).size() >= CFilesController::kMaxFavorites) {
        return kFavoriteListFull;
    }
    // A folder where the favourites file belongs can never be written.
    if (QFileInfo(target).isDir()) {
        return kFavoriteImportFailed;
    }
    *matched = std::move(device);
    return kFavoriteOk;
}
} // namespace

int CheckFavoriteFile(const QString& path, const SharedList<Device>& catalogue,
                      const QString& favoritesFolder, QStringList* logLines)
{
    std::optional<Device> device;
    // The matched model is dropped here; OpenFavoriteFile reads the file and matches again, so it
    // does not depend on an earlier check.
    return CheckFile(IniFile(path), catalogue, favoritesFolder, &device, logLines);
}

int OpenFavoriteFile(const QString& path, const SharedList<Device>& catalogue, const QString& favoritesFolder,
                     ImportedFavorite* imported, QStringList* logLines,
                     const std::function<void(const Device&)>& addModuleRegisters)
{
    const IniFile file(path);
    std::optional<Device> device;
    // Must stay ahead of every change below: a refusal returns while the current device, the file
    // and the cache are untouched, and device holds a model only after kFavoriteOk.
    if (const int refused = CheckFile(file, catalogue, favoritesFolder, &device, logLines);
        refused != kFavoriteOk) {
        return refused;
    }
    const QString target = FavoritesFileOf(favoritesFolder, *device);
    // The import looks the favourite's registers up in the current device.
    const Device previous = CConfigurationController::GetCurrentDevice();
    (void)CConfigurationController::SetCurrentDevice(*device);
    // An empty std::function counts as false, so a caller that passes none skips the module step,
    // and the failure path then has nothing to take out.
    const bool withModules = device->HasRack() && addModuleRegisters;
    if (withModules) {
        addModuleRegisters(*device);
    }
    QStringList values;
    QStringList keys;
    // On failure the steps are undone in reverse order, module registers first and then the
    // current device. No value has been stored yet, so the cache needs no undoing.
    if (!CFilesController::ImportFavorite(path, target, values, &keys)) {
        if (withModules) {
            device->GetDeviceRegisters().RemoveModuleRegisters();
        }
        (void)CConfigurationController::SetCurrentDevice(previous);
        return kFavoriteImportFailed;
    }
    // Defaults go first so that the favourite wins: with default 5 and favourite value 8 the
    // register ends at 8, while the other order would end at 5. Registers the favourite does not
    // name stay at their default.
    StoreDefaultValues(*device, logLines);
    StoreFavoriteValues(file, logLines);
    // Filled on success only; after a refusal the caller's structure is unchanged.
    if (imported != nullptr) {
        imported->device = *device;
        imported->values = values;
        imported->keys = keys;
    }
    return kFavoriteOk;
}
} // namespace CFavoriteFileReader
