// Feeds arbitrary files to the favourite-file reader (exported favourites that users exchange). The
// first byte of an input gives how many favourites the model already has (0 to 7), the rest is the
// file. Only an import that succeeds may change the current device, the value cache or the model's
// favourites file; it then adds exactly one favourite under a name no other favourite has (an export
// without a name gives an empty one, as the import reads it).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QtCore/QFile>
#include <QtCore/QSet>

#include "FileTestModels.h"
#include "FuzzInputFile.h"
#include "model/CRegisterValueCache.h"
#include "services/CConfigurationController.h"
#include "services/CFilesControllerFavorites.h"
#include "services/MemoryPasswordStore.h"
#include "session/CFavoriteFileReader.h"

namespace {
QString CurrentModel() { return CConfigurationController::GetCurrentDevice().GetAbout().GetProductName(); }

QByteArray Content(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzInputFile input(QStringLiteral("favorite.orvf"));
    static const FuzzInputFile favorites(QStringLiteral("KX100.orvf"));
    static const SharedList<Device> catalogue = FileTestModels::Catalogue();
    if (size == 0) {
        return 0;
    }
    input.Write(data + 1, size - 1);
    QFile::remove(favorites.Path());
    for (int index = 0; index < data[0] % (CFilesController::kMaxFavorites + 1); ++index) {
        if (CFilesController::AddFavorite(favorites.Path(), QStringLiteral("F%1").arg(index),
                                          {QStringLiteral("HR_SP=1")}) != CFilesController::kFilesOk) {
            std::abort();
        }
    }
    CConfigurationController::ResetState();
    CConfigurationController::SetPasswordStore(std::make_shared<MemoryPasswordStore>());
    CRegistersLogicController::ClearValues();
    if (CConfigurationController::SetCurrentDevice(FileTestModels::Rack()) !=
        CConfigurationController::kConfigOk) {
        std::abort();
    }
    CRegistersLogicController::SetValue(QStringLiteral("HR_STATUS"), 99);
    const QByteArray before = Content(favorites.Path());
    const size_t countBefore = CFilesController::ReadFavorites(favorites.Path()).size();

    CFavoriteFileReader::ImportedFavorite imported;
    QStringList log;
    const int result =
        CFavoriteFileReader::OpenFavoriteFile(input.Path(), catalogue, favorites.Folder(), &imported, &log);
    if (result != CFavoriteFileReader::kFavoriteOk) {
        if (CurrentModel() != QLatin1String("KR8") ||
            CRegistersLogicController::GetValue(QStringLiteral("HR_STATUS")) != 99 ||
            Content(favorites.Path()) != before) {
            std::abort();
        }
        return 0;
    }
    if (CurrentModel() != QLatin1String("KX100") ||
        imported.device.GetAbout().GetProductName() != QLatin1String("KX100")) {
        std::abort();
    }
    const std::vector<strFavorite> after = CFilesController::ReadFavorites(favorites.Path());
    if (after.size() != countBefore + 1) {
        std::abort();
    }
    QSet<QString> names;
    for (const strFavorite& favorite : after) {
        if (names.contains(favorite.Name)) {
            std::abort();
        }
        names.insert(favorite.Name);
    }
    return 0;
}
