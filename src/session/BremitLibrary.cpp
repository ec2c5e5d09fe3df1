/*
 * Loads a shared library from an absolute path and binds its exported functions by name to
 * function pointers. Load checks the path, opens the library, resolves the required names in
 * sequence through Resolve and then looks up two optional ones. The bound flag is cleared at the
 * start and set only at the end, so a failure at any step leaves the object marked as unbound.
 */
#include "session/BremitLibrary.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

namespace {
// The pointer's type is deduced from the member passed in and the symbol is cast to it unchecked,
// so the member's declaration must match the library's function exactly.
template <typename Function>
bool Resolve(QLibrary& library, const char* name, Function& function, QString* error)
{
    function = reinterpret_cast<Function>(library.resolve(name));
    // Writes only into an empty error, so a text that is already there stays.
    if (function == nullptr && error != nullptr && error->isEmpty()) {
        *error = QStringLiteral("missing export %1").arg(QLatin1String(name));
    }
    return function != nullptr;
}
} // namespace

QString BremitLibraryPath(const QString& folder, int libraryGeneration)
{
    // Any generation other than 1 selects the V2 file.
    return QDir(folder).absoluteFilePath(libraryGeneration == 1 ? QStringLiteral("libBremitDll.so")
                                                                : QStringLiteral("libBremitDllV2.so"));
}

bool BremitLibrary::Load(const QString& path, QString* error, int libraryGeneration)
{
    // Cleared before the first check, so a failed reload does not leave the flag of an earlier
    // success standing.
    m_bound = false;
    generation = libraryGeneration;
    // A bare or relative name would go through the loader's search path and could bind any file of
    // that name; only the file at the given place is acceptable.
    if (!QFileInfo(path).isAbsolute()) {
        if (error != nullptr) {
            *error = QStringLiteral("not an absolute path: %1").arg(path);
        }
        return false;
    }
    library.setFileName(path);
    if (!library.load()) {
        if (error != nullptr) {
            *error = library.errorString();
        }
        return false;
    }
    // Both generations export this name, but each has its own pointer here, so the generation
    // decides which one is filled. The other keeps its value.
    const auto initBootloader = [&] {
        return generation == 1 ? Resolve(library, "BremitInitBootloaderMode", InitBootloaderModeGen1, error)
                               : Resolve(library, "BremitInitBootloaderMode", InitBootloaderModeGen2, error);
    };
    // The fixed order; the first missing name ends the binding, the later entries keep what they held.
    const bool all =
        Resolve(library, "BremitEnterAppMode", EnterAppMode, error) &&
        Resolve(library, "BremitEnterBootloaderMode", EnterBootloaderMode, error) &&
        Resolve(library, "BremitEraseMemory", EraseMemory, error) &&
        Resolve(library, "BremitGetBootloaderID", GetBootloaderID, error) &&
        Resolve(library, "BremitGetBootloaderIDFromFirmwareFile", GetBootloaderIDFromFirmwareFile, error) &&
        Resolve(library, "BremitGetDeviceList", GetDeviceList, error) &&
        Resolve(library, "BremitGetDeviceName", GetDeviceName, error) &&
        Resolve(library, "BremitGetDllVersion", GetDllVersion, error) &&
        Resolve(library, "BremitGetError", GetError, error) &&
        Resolve(library, "BremitGetFirmwareVersion", GetFirmwareVersion, error) &&
        Resolve(library, "BremitGetKarvoIDFromName", GetKarvoIDFromName, error) &&
        Resolve(library, "BremitGetKarvoIDFromBootID", GetKarvoIDFromBootID, error) &&
        Resolve(library, "BremitGetSerialNumber", GetSerialNumber, error) &&
        Resolve(library, "BremitGetSerialPortList", GetSerialPortList, error) &&
        Resolve(library, "BremitGetTimeLeft", GetTimeLeft, error) &&
        Resolve(library, "BremitGetUpdateStepDescription", GetUpdateStepDescription, error) &&
        Resolve(library, "BremitGetWriteProgress", GetWriteProgress, error) &&
        Resolve(library, "BremitHide", Hide, error) && Resolve(library, "BremitInit", Init, error) &&
        initBootloader() && Resolve(library, "BremitIsOpened", IsOpened, error) &&
        Resolve(library, "BremitIsValidFirmwareFile", IsValidFirmwareFile, error) &&
        Resolve(library, "BremitOpen", Open, error) && Resolve(library, "BremitRead", Read, error) &&
        Resolve(library, "BremitSelectDevice", SelectDevice, error) &&
        Resolve(library, "BremitSetCommPort", SetCommPort, error) &&
        Resolve(library, "BremitSetSerialNumber", SetSerialNumber, error) &&
        Resolve(library, "BremitShow", Show, error) &&
        Resolve(library, "BremitTerminate", Terminate, error) &&
        Resolve(library, "BremitVerifyFirmwareUpdate", VerifyFirmwareUpdate, error) &&
        Resolve(library, "BremitWaitDeviceListChange", WaitDeviceListChange, error) &&
        Resolve(library, "BremitWriteMemory", WriteMemory, error) &&
        Resolve(library, "BremitWrite", Write, error) &&
        Resolve(library, "BremitWriteProgramSize", WriteProgramSize, error);
    // The library stays loaded here and some pointers may already be bound; only the flag tells
    // that the set is incomplete.
    if (!all) {
        return false;
    }
    // Optional: a missing export gives null and does not fail the load, so test the pointer before
    // calling it. For generation 1 the name is not even looked up, and null clears what an earlier
    // load may have bound.
    WriteSecondMemory =
        generation == 1
            ? nullptr
            : reinterpret_cast<decltype(WriteSecondMemory)>(library.resolve("BremitWriteSecondMemory"));
    // Optional in both generations and null when the library lacks it.
    GetUpdateStepIndex =
        reinterpret_cast<decltype(GetUpdateStepIndex)>(library.resolve("BremitGetUpdateStepIndex"));
    m_bound = true;
    return true;
}
