// The program's preferences (default.ini), the current connection parameters, the current device and
// the stored device password: module-level state shared by every screen and worker. The getters hand
// out copies (a Device copy shares the description's lists and registers); each access takes a short
// lock, so workers may call them while the main thread changes the state.
//
// The default device password is one setting, "9053" unless overridden, in this order:
//   1. the environment variable ORVALIS_DEFAULT_PASSWORD;
//   2. the key DEFAULT_PASSWORD of section SETTINGS in "orvalis-settings.ini" beside the program.
// Only a decimal integer is taken; anything else leaves the built-in default.
//
// The stored device password is never written to default.ini: it lives in the PasswordStore (the
// system keyring, else memory for the run). A PASSWORD key left in default.ini by an older program is
// read once, moved to the store, and removed from the file at the next SavePreferences.
#pragma once

#include <memory>

#include <QtCore/QString>

#include "services/ParametersCommunication.h"

class Device;
class PasswordStore;

namespace CConfigurationController {
inline constexpr int kConfigOk = 0;
inline constexpr int kConfigCannotCreateFolder = 1; // LoadPreferences: the default work folder
inline constexpr int kConfigSaveFailed = 2;         // SavePreferences: default.ini could not be written
inline constexpr int kConfigInvalidPassword = 3;    // SetCurrentDevice: stored password not a decimal int

inline constexpr char kBuiltInDefaultPassword[] = "9053";
inline constexpr char kDefaultPasswordEnvironment[] = "ORVALIS_DEFAULT_PASSWORD";
inline constexpr char kProgramSettingsFile[] = "orvalis-settings.ini";
inline constexpr char kPasswordStoreKey[] = "PASSWORD";

// Preferences file. errorMessage, when given, receives the text for the user on failure.
/// Reads default.ini into the settings and the connection parameters. On kConfigCannotCreateFolder
/// ("Cannot create <folder> directory.") the settings read before the work folder keep their new
/// values and DIRECTORY, MESSAGECLOUD and the connection parameters are left as they were.
[[nodiscard]] int LoadPreferences(QString* errorMessage = nullptr);
/// Writes the settings and the connection parameters to default.ini, keeping unknown keys and order.
[[nodiscard]] int SavePreferences(QString* errorMessage = nullptr);
/// Creates the folder "Orvalis" in localAppDataFolder; a failure is not reported.
void CreateUserDataFolder(const QString& localAppDataFolder);

// Folders. The roots stand for the user's local application-data and Documents folders; tests point
// them elsewhere. An empty text restores the system's folder.
void SetDataRoot(const QString& folder);
void SetDocumentsRoot(const QString& folder);
QString GetLocalAppDataFolder();
QString GetUserDataFolder();      // <local application data>/Orvalis
QString GetDefaultWorkFolder();   // <Documents>/Orvalis
QString GetPreferencesFileName(); // <user data folder>/default.ini

// The default device password setting.
QString GetDefaultDevicePassword();
/// The setting from an environment value and a settings file (either may be empty or missing).
QString ResolveDefaultDevicePassword(const QString& environmentValue, const QString& settingsFile);

/// Where the stored device password is kept; the default is the system keyring with memory fallback.
void SetPasswordStore(std::shared_ptr<PasswordStore> store);
std::shared_ptr<PasswordStore> GetPasswordStore();

// Current device.
/// Seeds the device's password register (Personalization) with the stored password, as read from the
/// device. A stored password that is not a decimal 32-bit integer changes nothing and gives
/// kConfigInvalidPassword. With no password stored yet the device is replaced and nothing is seeded.
[[nodiscard]] int SetCurrentDevice(const Device& device);
Device GetCurrentDevice();
/// The held device itself; only for the main thread while no worker runs.
Device& GetCurrentDeviceRef();

// Stored device password; an empty text stores the default device password setting.
void SetPassword(const QString& password);
QString GetPassword();

// Current connection parameters.
void SetCommunicationParameters(const ParametersCommunication& parameters);
ParametersCommunication GetCommunicationParameters();

// Preferences (section PREFERENCES of default.ini). Setters store without checks.
void SetAutoWrite(int value);
int GetAutoWrite();
void SetAutoSave(int value);
int GetAutoSave();
void SetLanguage(int value);
int GetLanguage();
void SetScanEnable(int value);
int GetScanEnable();
void SetUpdate(int value);
int GetUpdate();
void SetFirmwareUpdateFastMode(int value);
int GetFirmwareUpdateFastMode();
void SetFirmwareUpdateValidation(int value);
int GetFirmwareUpdateValidation();
void SetFirmwareFileName(const QString& value);
QString GetFirmwareFileName();
void SetFeedback(int value);
int GetFeedback();
void SetTelemetryDisabled(int value);
int GetTelemetryDisabled();
void SetDirectory(const QString& value);
QString GetDirectory();
void SetMessageCloud(int value);
int GetMessageCloud();

// Process-wide, not saved.
void SetMonitoringDone(bool value);
bool GetMonitoringDone();

/// Back to the state at program start (tests): settings 0 and empty, default device, no password.
void ResetState();
} // namespace CConfigurationController
