// The firmware-update library as the program reaches it: one generation's shared object loaded by
// absolute path with QLibrary (never through the loader's search order) and its functions resolved by
// name. The update screen, the tests and the benchmarks all bind through this one loader. Not
// thread-safe: one thread calls the resolved functions at a time.
#pragma once

#include <QtCore/QLibrary>
#include <QtCore/QString>

#include "firmware/BremitDll.h"

struct BremitLibrary
{
    /// The number of names that must resolve for the library to be usable.
    static constexpr int kRequiredNames = 34;

    /// Loads the library file at an absolute path as the given generation (1 or 2) and resolves the
    /// required names in their fixed order, stopping at the first that is missing; false with the
    /// reason in `error`. The step index and the second image are resolved when present: a library
    /// without them still binds. A relative path is refused.
    bool Load(const QString& path, QString* error, int libraryGeneration = 2);
    /// The preparation step of either generation; the first takes no argument.
    bool InitBootloaderMode(uint8_t skipVersion) const
    {
        return generation == 1 ? InitBootloaderModeGen1() : InitBootloaderModeGen2(skipVersion);
    }
    bool IsBound() const { return m_bound; }

    QLibrary library;
    int generation = 2;
    // In the binding order.
    decltype(&::BremitEnterAppMode) EnterAppMode = nullptr;
    decltype(&::BremitEnterBootloaderMode) EnterBootloaderMode = nullptr;
    decltype(&::BremitEraseMemory) EraseMemory = nullptr;
    decltype(&::BremitGetBootloaderID) GetBootloaderID = nullptr;
    decltype(&::BremitGetBootloaderIDFromFirmwareFile) GetBootloaderIDFromFirmwareFile = nullptr;
    decltype(&::BremitGetDeviceList) GetDeviceList = nullptr;
    decltype(&::BremitGetDeviceName) GetDeviceName = nullptr;
    decltype(&::BremitGetDllVersion) GetDllVersion = nullptr;
    decltype(&::BremitGetError) GetError = nullptr;
    decltype(&::BremitGetFirmwareVersion) GetFirmwareVersion = nullptr;
    decltype(&::BremitGetKarvoIDFromName) GetKarvoIDFromName = nullptr;
    decltype(&::BremitGetKarvoIDFromBootID) GetKarvoIDFromBootID = nullptr;
    decltype(&::BremitGetSerialNumber) GetSerialNumber = nullptr;
    decltype(&::BremitGetSerialPortList) GetSerialPortList = nullptr;
    decltype(&::BremitGetTimeLeft) GetTimeLeft = nullptr;
    decltype(&::BremitGetUpdateStepDescription) GetUpdateStepDescription = nullptr;
    decltype(&::BremitGetWriteProgress) GetWriteProgress = nullptr;
    decltype(&::BremitHide) Hide = nullptr;
    decltype(&::BremitInit) Init = nullptr;
    BremitInitBootloaderModeGen1 InitBootloaderModeGen1 = nullptr;
    BremitInitBootloaderModeGen2 InitBootloaderModeGen2 = nullptr;
    decltype(&::BremitIsOpened) IsOpened = nullptr;
    decltype(&::BremitIsValidFirmwareFile) IsValidFirmwareFile = nullptr;
    decltype(&::BremitOpen) Open = nullptr;
    decltype(&::BremitRead) Read = nullptr;
    decltype(&::BremitSelectDevice) SelectDevice = nullptr;
    decltype(&::BremitSetCommPort) SetCommPort = nullptr;
    decltype(&::BremitSetSerialNumber) SetSerialNumber = nullptr;
    decltype(&::BremitShow) Show = nullptr;
    decltype(&::BremitTerminate) Terminate = nullptr;
    decltype(&::BremitVerifyFirmwareUpdate) VerifyFirmwareUpdate = nullptr;
    decltype(&::BremitWaitDeviceListChange) WaitDeviceListChange = nullptr;
    decltype(&::BremitWriteMemory) WriteMemory = nullptr;
    decltype(&::BremitWrite) Write = nullptr;
    decltype(&::BremitWriteProgramSize) WriteProgramSize = nullptr;
    // Optional.
    decltype(&::BremitWriteSecondMemory) WriteSecondMemory = nullptr; // second generation only
    decltype(&::BremitGetUpdateStepIndex) GetUpdateStepIndex = nullptr;

private:
    bool m_bound = false;
};

/// The library file of a generation (1 or 2) in `folder`, as an absolute path.
QString BremitLibraryPath(const QString& folder, int libraryGeneration = 2);
