/*
 * Loads one generation of the firmware-update library at run time and fills a struct of typed
 * function pointers from its exports. The path helper picks the file name by generation, and Load
 * opens that file and looks up each name through one shared template. The generation kept by Load
 * later decides which preparation function the struct calls. The pointers are fit for use once
 * Load has returned true.
 */
#include "BremitLibrary.h"

#include <QtCore/QDir>

namespace {
// Looks one export up by name and casts it to the pointer's own type. The lookup checks the name
// alone, so the declared signature must match the library's. Only the first missing name is
// reported, since a text already in `error` is kept; the caller should pass an empty string.
template <typename Function>
bool Resolve(QLibrary& library, const char* name, Function& function, QString* error)
{
    function = reinterpret_cast<Function>(library.resolve(name));
    if (function == nullptr && error != nullptr && error->isEmpty()) {
        *error = QStringLiteral("missing export %1").arg(QLatin1String(name));
    }
    return function != nullptr;
}
} // namespace

QString BremitLibraryPath(const QString& folder, int libraryGeneration)
{
    return QDir(folder).absoluteFilePath(libraryGeneration == 1 ? QStringLiteral("libBremitDll.so")
                                                                : QStringLiteral("libBremitDllV2.so"));
}

bool BremitLibrary::Load(const QString& path, QString* error, int libraryGeneration)
{
    generation = libraryGeneration;
    library.setFileName(path);
    if (!library.load()) {
        if (error != nullptr) {
            *error = library.errorString();
        }
        return false;
    }
    bool ok = true;
    // The call stands before `&& ok`, so a missing export does not stop the later lookups.
    ok = Resolve(library, "BremitInit", Init, error) && ok;
    ok = Resolve(library, "BremitTerminate", Terminate, error) && ok;
    ok = Resolve(library, "BremitGetSerialPortList", GetSerialPortList, error) && ok;
    ok = Resolve(library, "BremitGetKarvoIDFromName", GetKarvoIDFromName, error) && ok;
    ok = Resolve(library, "BremitGetBootloaderID", GetBootloaderID, error) && ok;
    ok = Resolve(library, "BremitSetCommPort", SetCommPort, error) && ok;
    ok = Resolve(library, "BremitOpen", Open, error) && ok;
    ok = Resolve(library, "BremitGetError", GetError, error) && ok;
    ok = Resolve(library, "BremitGetFirmwareVersion", GetFirmwareVersion, error) && ok;
    ok = Resolve(library, "BremitIsValidFirmwareFile", IsValidFirmwareFile, error) && ok;
    ok = Resolve(library, "BremitEnterBootloaderMode", EnterBootloaderMode, error) && ok;
    ok = Resolve(library, "BremitSelectDevice", SelectDevice, error) && ok;
    // Both generations export this name with different parameters, so only the pointer with the
    // matching signature is filled.
    ok = (generation == 1 ? Resolve(library, "BremitInitBootloaderMode", InitBootloaderModeGen1, error)
                          : Resolve(library, "BremitInitBootloaderMode", InitBootloaderModeGen2, error)) &&
         ok;
    ok = Resolve(library, "BremitEraseMemory", EraseMemory, error) && ok;
    ok = Resolve(library, "BremitWriteMemory", WriteMemory, error) && ok;
    ok = Resolve(library, "BremitWriteProgramSize", WriteProgramSize, error) && ok;
    ok = Resolve(library, "BremitEnterAppMode", EnterAppMode, error) && ok;
    ok = Resolve(library, "BremitVerifyFirmwareUpdate", VerifyFirmwareUpdate, error) && ok;
    if (generation != 1) { // the first generation has no second image
        ok = Resolve(library, "BremitWriteSecondMemory", WriteSecondMemory, error) && ok;
    }
    ok = Resolve(library, "BremitGetUpdateStepIndex", GetUpdateStepIndex, error) && ok;
    ok = Resolve(library, "BremitGetUpdateStepDescription", GetUpdateStepDescription, error) && ok;
    ok = Resolve(library, "BremitGetWriteProgress", GetWriteProgress, error) && ok;
    ok = Resolve(library, "BremitShow", Show, error) && ok;
    ok = Resolve(library, "BremitHide", Hide, error) && ok;
    return ok;
}
