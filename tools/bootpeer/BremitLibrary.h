// The firmware-update library as the main program reaches it: loaded by absolute path with QLibrary
// and its functions resolved by name, for the tests and benchmarks that drive the exports alone
// against a BootPeer. Used on one thread.
#pragma once

#include <QtCore/QLibrary>
#include <QtCore/QString>

#include "firmware/BremitDll.h"

struct BremitLibrary
{
    /// Loads the library and resolves every export; false with the reason in `error`.
    bool Load(const QString& path, QString* error);

    QLibrary library;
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
    decltype(&::BremitInitBootloaderMode) InitBootloaderMode = nullptr;
    decltype(&::BremitEraseMemory) EraseMemory = nullptr;
    decltype(&::BremitWriteMemory) WriteMemory = nullptr;
    decltype(&::BremitWriteProgramSize) WriteProgramSize = nullptr;
    decltype(&::BremitEnterAppMode) EnterAppMode = nullptr;
    decltype(&::BremitVerifyFirmwareUpdate) VerifyFirmwareUpdate = nullptr;
    decltype(&::BremitWriteSecondMemory) WriteSecondMemory = nullptr;
    decltype(&::BremitGetUpdateStepIndex) GetUpdateStepIndex = nullptr;
    decltype(&::BremitGetUpdateStepDescription) GetUpdateStepDescription = nullptr;
    decltype(&::BremitGetWriteProgress) GetWriteProgress = nullptr;
    decltype(&::BremitShow) Show = nullptr;
    decltype(&::BremitHide) Hide = nullptr;
};

/// The second-generation library file in `folder`.
QString BremitLibraryPath(const QString& folder);
