// The firmware-update library as the main program reaches it: loaded by absolute path with QLibrary
// and its functions resolved by name, for the tests and benchmarks that drive the exports alone
// against a BootPeer. Used on one thread.
#pragma once

#include <QtCore/QLibrary>
#include <QtCore/QString>

#include "firmware/BremitDll.h"

struct BremitLibrary
{
    /// Loads the library of the given generation (1 or 2) and resolves every export the main program
    /// uses; false with the reason in `error`.
    bool Load(const QString& path, QString* error, int libraryGeneration = 2);
    /// The preparation step of either generation; the first takes no argument.
    bool InitBootloaderMode(uint8_t skipVersion) const
    {
        return generation == 1 ? InitBootloaderModeGen1() : InitBootloaderModeGen2(skipVersion);
    }

    QLibrary library;
    int generation = 2;
    decltype(&::BremitInit) Init = nullptr;
    decltype(&::BremitTerminate) Terminate = nullptr;
    decltype(&::BremitGetSerialPortList) GetSerialPortList = nullptr;
    decltype(&::BremitGetKarvoIDFromName) GetKarvoIDFromName = nullptr;
    decltype(&::BremitGetBootloaderID) GetBootloaderID = nullptr;
    decltype(&::BremitSetCommPort) SetCommPort = nullptr;
    decltype(&::BremitOpen) Open = nullptr;
    decltype(&::BremitGetError) GetError = nullptr;
    decltype(&::BremitGetFirmwareVersion) GetFirmwareVersion = nullptr;
    decltype(&::BremitIsValidFirmwareFile) IsValidFirmwareFile = nullptr;
    decltype(&::BremitEnterBootloaderMode) EnterBootloaderMode = nullptr;
    decltype(&::BremitSelectDevice) SelectDevice = nullptr;
    BremitInitBootloaderModeGen1 InitBootloaderModeGen1 = nullptr;
    BremitInitBootloaderModeGen2 InitBootloaderModeGen2 = nullptr;
    decltype(&::BremitEraseMemory) EraseMemory = nullptr;
    decltype(&::BremitWriteMemory) WriteMemory = nullptr;
    decltype(&::BremitWriteProgramSize) WriteProgramSize = nullptr;
    decltype(&::BremitEnterAppMode) EnterAppMode = nullptr;
    decltype(&::BremitVerifyFirmwareUpdate) VerifyFirmwareUpdate = nullptr;
    decltype(&::BremitWriteSecondMemory) WriteSecondMemory = nullptr; // second generation only
    decltype(&::BremitGetUpdateStepIndex) GetUpdateStepIndex = nullptr;
    decltype(&::BremitGetUpdateStepDescription) GetUpdateStepDescription = nullptr;
    decltype(&::BremitGetWriteProgress) GetWriteProgress = nullptr;
    decltype(&::BremitShow) Show = nullptr;
    decltype(&::BremitHide) Hide = nullptr;
};

/// The library file of a generation (1 or 2) in `folder`.
QString BremitLibraryPath(const QString& folder, int libraryGeneration = 2);
