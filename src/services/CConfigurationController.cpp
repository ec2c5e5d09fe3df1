/*
 * Keeps the settings, connection parameters, current device and device password in module
 * variables guarded by s_mutex, and moves them between memory, default.ini and the password store.
 * LoadPreferences fills the state through the public setters and SavePreferences reads it through
 * the getters, so the lock is taken value by value, not for the whole transfer. The mutex is not
 * recursive: a function holding it must not call another one here that locks it. Set the folder
 * roots and any replacement password store before loading, because the file path and the password
 * are looked up through them.
 */
#include "services/CConfigurationController.h"

#include <optional>
#include <utility>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <QtCore/QStandardPaths>

#include "model/CRegisterValueCache.h"
#include "model/Device.h"
#include "services/IniFile.h"
#include "services/PasswordStore.h"

namespace CConfigurationController {
namespace {
Q_LOGGING_CATEGORY(lcConfigurationController, "orvalis.services.CConfigurationController")

const QString kPreferences = QStringLiteral("PREFERENCES");
const QString kCommunication = QStringLiteral("COMMUNICATION");
const QString kPasswordKey = QStringLiteral("PASSWORD");
// Used under both roots: the local data folder's Orvalis holds default.ini, and the Documents
// folder's Orvalis is the default work folder.
constexpr char kFolderName[] = "Orvalis";
constexpr char kPasswordStoreService[] = "Orvalis";

// Starts at zero and empty, which differs from what a load gives for absent keys: LoadPreferences
// then sets autoWrite to 2, scanEnable to 1 and feedback to 1. Getters called before the first
// load return the zeros. A new field that should outlast the run needs a line in both
// LoadPreferences and SavePreferences.
struct Settings
{
    int autoWrite = 0;
    int autoSave = 0;
    int language = 0;
    int scanEnable = 0;
    int update = 0;
    int firmwareUpdateFastMode = 0;
    int firmwareUpdateValidation = 0;
    QString firmwareFileName;
    int feedback = 0;
    // Kept as text, so leading zeros survive; SetCurrentDevice turns it into a number. It is empty
    // at the start and after ResetState, but SetPassword never leaves it empty.
    QString password;
    int telemetryDisabled = 0;
    QString directory;
    int messageCloud = 0;
    // Lives for the run: neither LoadPreferences nor SavePreferences touches it.
    bool monitoringDone = false;
};

// One short lock guards all state: the getters are copies, so workers never hold it for long.
QMutex s_mutex;
Settings s_settings;
ParametersCommunication s_parameters;
// Empty means the system's own folder; the same holds for s_documentsRoot.
QString s_dataRoot;
QString s_documentsRoot;
std::shared_ptr<PasswordStore> s_passwordStore;
// No value means "not settled yet", not "no password": GetDefaultDevicePassword then works the
// setting out again.
std::optional<QString> s_defaultPassword;

// Built on first use: a Device made during static initialisation could meet model state not yet made.
Device& HeldDevice()
{
    // The language makes this first construction thread-safe, but not later use of the object.
    // Callers hold s_mutex for that, apart from GetCurrentDeviceRef.
    static Device s_device;
    return s_device;
}

// Sets one field, chosen by a pointer to member, with the lock built in. T is deduced from both
// arguments and they must agree, so passing a bool for an int field does not compile. The value is
// copied before the lock is taken and only moved while it is held.
template <class T> void Store(T Settings::*member, T value)
{
    const QMutexLocker locker(&s_mutex);
    s_settings.*member = std::move(value);
}

// The returned copy is made before the locker is destroyed, so a setter on another thread cannot
// change the field halfway through the read.
template <class T> T Fetch(T Settings::*member)
{
    const QMutexLocker locker(&s_mutex);
    return s_settings.*member;
}

/// An optional sign and decimal digits only, within 32 bits.
std::optional<int> ParseDecimal(const QString& text)
{
    // Skips one sign at most: for "+-5" the rest is "-5", and its minus sign fails the digit test.
    // A lone "-" leaves nothing and is refused as empty.
    const QStringView digits = (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')))
                                   ? QStringView(text).mid(1)
                                   : QStringView(text);
    if (digits.isEmpty()) {
        return std::nullopt;
    }
    // Compares with the ASCII digits, so spaces, a decimal point and digits of other scripts are
    // refused.
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return std::nullopt;
        }
    }
    bool ok = false;
    // Converts the whole text, sign included. The digit test does not bound the size: "2147483647"
    // gives a value, while "2147483648" sets ok to false and gives nullopt.
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

bool MakeFolder(const QString& folder)
{
    // The whole path: on Linux the Documents and ~/.local/share folders need not exist yet.
    return QDir().mkpath(folder);
}
} // namespace

// Passes each value through its setter, using the default given here when the key is absent. Other
// threads see the new values appear one at a time, not as a single change. Call it before
// SetCurrentDevice, so that there is a password to seed the device with.
int LoadPreferences(QString* errorMessage)
{
    const IniFile ini(GetPreferencesFileName());
    SetAutoWrite(ini.ReadInteger(kPreferences, QStringLiteral("AUTOWRITE"), 2));
    SetAutoSave(ini.ReadInteger(kPreferences, QStringLiteral("AUTOSAVE"), 0));
    SetLanguage(ini.ReadInteger(kPreferences, QStringLiteral("LANGUAGE"), 0));
    SetScanEnable(ini.ReadInteger(kPreferences, QStringLiteral("SCANENABLE"), 1));
    SetUpdate(ini.ReadInteger(kPreferences, QStringLiteral("UPDATE"), 0));
    SetFirmwareUpdateFastMode(ini.ReadInteger(kPreferences, QStringLiteral("FIRMWARE_UPDATE_FAST_MODE"), 0));
    SetFirmwareUpdateValidation(
        ini.ReadInteger(kPreferences, QStringLiteral("FIRMWARE_UPDATE_VALIDATION"), 0));
    SetFirmwareFileName(ini.ReadString(kPreferences, QStringLiteral("FIRMWARE_FILE_NAME"), QString()));
    SetFeedback(ini.ReadInteger(kPreferences, QStringLiteral("FEEDBACK"), 1));

    const std::shared_ptr<PasswordStore> store = GetPasswordStore();
    if (ini.ValueExists(kPreferences, kPasswordKey)) {
        // Left in the clear by an older program: move it to the store; the next save drops the key.
        SetPassword(ini.ReadString(kPreferences, kPasswordKey, QString()));
        // Saves GetPassword() rather than the text from the file: if the PASSWORD key is present
        // but empty, SetPassword has already put the default in its place, and that default is
        // what goes to the store.
        if (store->Save(QString::fromLatin1(kPasswordStoreKey), GetPassword()) != PasswordStore::kOk) {
            qCWarning(lcConfigurationController) << "the device password could not be stored";
        }
    } else {
        QString stored;
        // Any result other than kOk counts as no password, and SetPassword turns the empty text
        // into the default setting.
        SetPassword(store->Load(QString::fromLatin1(kPasswordStoreKey), &stored) == PasswordStore::kOk
                        ? stored
                        : QString());
    }
    SetTelemetryDisabled(ini.ReadInteger(kPreferences, QStringLiteral("TELEMETRY_DISABLED"), 0));

    const QString workFolder = GetDefaultWorkFolder();
    // Checks and creates only the default folder, even when DIRECTORY names another one, since it
    // is the fallback for that key. A folder read from DIRECTORY is taken as it stands.
    if (!QDir(workFolder).exists() && !MakeFolder(workFolder)) {
        if (errorMessage) {
            *errorMessage = QStringLiteral("Cannot create ") + QDir::toNativeSeparators(workFolder) +
                            QStringLiteral(" directory.");
        }
        return kConfigCannotCreateFolder;
    }
    SetDirectory(ini.ReadString(kPreferences, QStringLiteral("DIRECTORY"), workFolder));
    SetMessageCloud(ini.ReadInteger(kPreferences, QStringLiteral("MESSAGECLOUD"), 0));

    // Filled locally and published by one setter call, so another thread sees either the old set
    // or the new one, never a mixture.
    ParametersCommunication parameters;
    // Held as UTF-8 bytes, and so is IpUrlAnsi, whatever its name suggests. SavePreferences turns
    // both back with fromUtf8, and the two sides must stay matched.
    parameters.Port = ini.ReadString(kCommunication, QStringLiteral("PORT"), QString()).toUtf8();
    parameters.BaudRateIndex = ini.ReadInteger(kCommunication, QStringLiteral("BAUDRATE"), 7);
    parameters.DataBits = ini.ReadInteger(kCommunication, QStringLiteral("DATABITS"), 3);
    parameters.Parity = ini.ReadInteger(kCommunication, QStringLiteral("PARITY"), 2);
    parameters.StopBits = ini.ReadInteger(kCommunication, QStringLiteral("STOPBITS"), 1);
    parameters.Timeout = ini.ReadInteger(kCommunication, QStringLiteral("TIMEOUT"), 3000);
    parameters.Address = 1; // the saved ADDRESS is deliberately not read back
    parameters.TcpPort = ini.ReadInteger(kCommunication, QStringLiteral("PORTATCP"), 502);
    parameters.ProtocolType = ini.ReadInteger(kCommunication, QStringLiteral("TIPOCOMUNICACAO"), 0);
    parameters.TcpProtocolType = ini.ReadInteger(kCommunication, QStringLiteral("TIPOPROTOCOLOTCP"), 0);
    parameters.IpUrlAnsi = ini.ReadString(kCommunication, QStringLiteral("IPURL"), QString()).toUtf8();
    SetCommunicationParameters(parameters);
    return kConfigOk;
}

// Collects the changes in the IniFile object and writes them out with UpdateFile at the end. The
// preferences are fetched one by one, so a setter running at the same time may be caught in part.
int SavePreferences(QString* errorMessage)
{
    if (!QDir(GetUserDataFolder()).exists()) {
        // Passes the parent folder, because CreateUserDataFolder appends "Orvalis" itself; the
        // user data folder here would give Orvalis/Orvalis.
        CreateUserDataFolder(GetLocalAppDataFolder());
    }
    IniFile ini(GetPreferencesFileName());
    ini.WriteInteger(kPreferences, QStringLiteral("AUTOWRITE"), GetAutoWrite());
    ini.WriteInteger(kPreferences, QStringLiteral("AUTOSAVE"), GetAutoSave());
    ini.WriteInteger(kPreferences, QStringLiteral("LANGUAGE"), GetLanguage());
    ini.WriteInteger(kPreferences, QStringLiteral("SCANENABLE"), GetScanEnable());
    ini.WriteInteger(kPreferences, QStringLiteral("UPDATE"), GetUpdate());
    ini.WriteInteger(kPreferences, QStringLiteral("FIRMWARE_UPDATE_FAST_MODE"), GetFirmwareUpdateFastMode());
    ini.WriteInteger(kPreferences, QStringLiteral("FIRMWARE_UPDATE_VALIDATION"),
                     GetFirmwareUpdateValidation());
    ini.WriteString(kPreferences, QStringLiteral("FIRMWARE_FILE_NAME"), GetFirmwareFileName());
    ini.WriteInteger(kPreferences, QStringLiteral("FEEDBACK"), GetFeedback());
    // With the key gone, the next LoadPreferences takes the password from the store instead of
    // from the file.
    ini.DeleteKey(kPreferences, kPasswordKey);
    ini.WriteString(kPreferences, QStringLiteral("DIRECTORY"), GetDirectory());
    ini.WriteString(kPreferences, QStringLiteral("MESSAGECLOUD"), QString::number(GetMessageCloud()));
    // Only ever set: a 1 in the file is never turned back to 0 by the program.
    if (GetTelemetryDisabled() != 0) {
        // Any non-zero setting is written as 1.
        ini.WriteString(kPreferences, QStringLiteral("TELEMETRY_DISABLED"), QStringLiteral("1"));
    }

    // One copy taken under one lock, so the values written below belong to the same set.
    const ParametersCommunication parameters = GetCommunicationParameters();
    ini.WriteString(kCommunication, QStringLiteral("PORT"), QString::fromUtf8(parameters.Port));
    ini.WriteInteger(kCommunication, QStringLiteral("BAUDRATE"), parameters.BaudRateIndex);
    ini.WriteInteger(kCommunication, QStringLiteral("DATABITS"), parameters.DataBits);
    ini.WriteInteger(kCommunication, QStringLiteral("PARITY"), parameters.Parity);
    ini.WriteInteger(kCommunication, QStringLiteral("STOPBITS"), parameters.StopBits);
    ini.WriteInteger(kCommunication, QStringLiteral("TIMEOUT"), parameters.Timeout);
    // Written from the current parameters, although a load sets Address to 1 whatever stands here.
    ini.WriteInteger(kCommunication, QStringLiteral("ADDRESS"), parameters.Address);
    ini.WriteString(kCommunication, QStringLiteral("IPURL"), QString::fromUtf8(parameters.IpUrlAnsi));
    ini.WriteInteger(kCommunication, QStringLiteral("PORTATCP"), parameters.TcpPort);
    ini.WriteInteger(kCommunication, QStringLiteral("TIPOCOMUNICACAO"), parameters.ProtocolType);
    ini.WriteInteger(kCommunication, QStringLiteral("TIPOPROTOCOLOTCP"), parameters.TcpProtocolType);

    // A store failure is logged but does not change the result: kConfigOk speaks for default.ini
    // alone.
    if (GetPasswordStore()->Save(QString::fromLatin1(kPasswordStoreKey), GetPassword()) !=
        PasswordStore::kOk) {
        qCWarning(lcConfigurationController) << "the device password could not be stored";
    }
    if (!ini.UpdateFile()) {
        if (errorMessage) {
            *errorMessage = ini.ErrorString();
        }
        return kConfigSaveFailed;
    }
    return kConfigOk;
}

void CreateUserDataFolder(const QString& localAppDataFolder)
{
    MakeFolder(localAppDataFolder + QLatin1Char('/') + QLatin1String(kFolderName));
}

void SetDataRoot(const QString& folder)
{
    const QMutexLocker locker(&s_mutex);
    s_dataRoot = folder;
}

void SetDocumentsRoot(const QString& folder)
{
    const QMutexLocker locker(&s_mutex);
    s_documentsRoot = folder;
}

QString GetLocalAppDataFolder()
{
    {
        // The inner braces release the lock before the system folder is looked up, which needs
        // none of the shared state.
        const QMutexLocker locker(&s_mutex);
        if (!s_dataRoot.isEmpty()) {
            return s_dataRoot;
        }
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString GetUserDataFolder()
{
    return GetLocalAppDataFolder() + QLatin1Char('/') + QLatin1String(kFolderName);
}

QString GetDefaultWorkFolder()
{
    QString documents;
    {
        const QMutexLocker locker(&s_mutex);
        // Copied under the lock so that the rest works on its own text. This function only names
        // the folder; LoadPreferences creates it.
        documents = s_documentsRoot;
    }
    if (documents.isEmpty()) {
        documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
    return documents + QLatin1Char('/') + QLatin1String(kFolderName);
}

QString GetPreferencesFileName() { return GetUserDataFolder() + QStringLiteral("/default.ini"); }

// Returns the text as found, not the parsed number, so "0012" stays "0012". ParseDecimal is tested
// for having a value, so "0" is accepted too. An unset variable arrives as empty text, fails the
// parse and falls through to the file. It takes no lock, which lets GetDefaultDevicePassword call
// it while holding s_mutex.
QString ResolveDefaultDevicePassword(const QString& environmentValue, const QString& settingsFile)
{
    if (ParseDecimal(environmentValue)) {
        return environmentValue;
    }
    if (!settingsFile.isEmpty()) {
        QString fromFile =
            IniFile(settingsFile)
                .ReadString(QStringLiteral("SETTINGS"), QStringLiteral("DEFAULT_PASSWORD"), {});
        if (ParseDecimal(fromFile)) {
            return fromFile;
        }
    }
    return QString::fromLatin1(kBuiltInDefaultPassword);
}

// Holds s_mutex throughout, so nothing called from here may lock it again. Once the value is
// cached, changes to the environment or the settings file go unnoticed until ResetState.
QString GetDefaultDevicePassword()
{
    const QMutexLocker locker(&s_mutex);
    if (s_defaultPassword) {
        return *s_defaultPassword;
    }
    // Beside the program is known only once the application object exists; until then, do not cache.
    const bool haveApplication = QCoreApplication::instance() != nullptr;
    const QString settingsFile = haveApplication ? QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                                                       QLatin1String(kProgramSettingsFile)
                                                 : QString();
    QString value =
        ResolveDefaultDevicePassword(qEnvironmentVariable(kDefaultPasswordEnvironment), settingsFile);
    if (haveApplication) {
        s_defaultPassword = value;
    }
    return value;
}

// Passing null makes the next GetPasswordStore build the system store again. Code that already
// holds the previous store keeps it alive through its own shared pointer.
void SetPasswordStore(std::shared_ptr<PasswordStore> store)
{
    const QMutexLocker locker(&s_mutex);
    s_passwordStore = std::move(store);
}

std::shared_ptr<PasswordStore> GetPasswordStore()
{
    // Test and creation happen under one lock, so two threads asking for the first time get the
    // same store.
    const QMutexLocker locker(&s_mutex);
    if (!s_passwordStore) {
        s_passwordStore = MakeSystemPasswordStore(QString::fromLatin1(kPasswordStoreService));
    }
    return s_passwordStore;
}

// Parses the password before touching anything, so a refusal leaves the held device as it was.
// With "9053" stored, the device is replaced and its register then receives 9053 as a read value.
int SetCurrentDevice(const Device& device)
{
    // Fetched before the lock below, because GetPassword locks s_mutex itself.
    const QString password = GetPassword();
    std::optional<int> value;
    if (!password.isEmpty()) {
        value = ParseDecimal(password);
        if (!value) {
            return kConfigInvalidPassword;
        }
    }
    {
        const QMutexLocker locker(&s_mutex);
        HeldDevice() = device;
    }
    if (value) {
        // Goes through the argument rather than the held copy; it reaches both because Device
        // copies share their registers. It runs after the lock is released.
        CRegistersLogicController::SetReadValue(
            device.GetDeviceRegisters().GetProtectionRegisters().GetPersonalization(),
            static_cast<int64_t>(*value));
    }
    return kConfigOk;
}

Device GetCurrentDevice()
{
    const QMutexLocker locker(&s_mutex);
    return HeldDevice();
}

// The reference bypasses s_mutex: neither reads nor writes through it are guarded.
Device& GetCurrentDeviceRef() { return HeldDevice(); }

// Accepts text that is not a number; SetCurrentDevice is what refuses it later. The change is in
// memory only and reaches the password store with the next SavePreferences.
void SetPassword(const QString& password)
{
    // The default is fetched before Store is called, so the two take s_mutex in turn, not one
    // inside the other.
    const QString stored = password.isEmpty() ? GetDefaultDevicePassword() : password;
    Store(&Settings::password, stored);
}

QString GetPassword() { return Fetch(&Settings::password); }

void SetCommunicationParameters(const ParametersCommunication& parameters)
{
    const QMutexLocker locker(&s_mutex);
    s_parameters = parameters;
}

ParametersCommunication GetCommunicationParameters()
{
    const QMutexLocker locker(&s_mutex);
    return s_parameters;
}

// clang-format off
void SetAutoWrite(int value) { Store(&Settings::autoWrite, value); }
int GetAutoWrite() { return Fetch(&Settings::autoWrite); }
// Like the other setters here, this changes memory only; the value outlasts the run once
// SavePreferences has written it.
void SetAutoSave(int value) { Store(&Settings::autoSave, value); }
int GetAutoSave() { return Fetch(&Settings::autoSave); }
void SetLanguage(int value) { Store(&Settings::language, value); }
int GetLanguage() { return Fetch(&Settings::language); }
void SetScanEnable(int value) { Store(&Settings::scanEnable, value); }
int GetScanEnable() { return Fetch(&Settings::scanEnable); }
void SetUpdate(int value) { Store(&Settings::update, value); }
int GetUpdate() { return Fetch(&Settings::update); }
void SetFirmwareUpdateFastMode(int value) { Store(&Settings::firmwareUpdateFastMode, value); }
int GetFirmwareUpdateFastMode() { return Fetch(&Settings::firmwareUpdateFastMode); }
void SetFirmwareUpdateValidation(int value) { Store(&Settings::firmwareUpdateValidation, value); }
int GetFirmwareUpdateValidation() { return Fetch(&Settings::firmwareUpdateValidation); }
void SetFirmwareFileName(const QString& value) { Store(&Settings::firmwareFileName, value); }
QString GetFirmwareFileName() { return Fetch(&Settings::firmwareFileName); }
void SetFeedback(int value) { Store(&Settings::feedback, value); }
int GetFeedback() { return Fetch(&Settings::feedback); }
void SetTelemetryDisabled(int value) { Store(&Settings::telemetryDisabled, value); }
int GetTelemetryDisabled() { return Fetch(&Settings::telemetryDisabled); }
void SetDirectory(const QString& value) { Store(&Settings::directory, value); }
QString GetDirectory() { return Fetch(&Settings::directory); }
void SetMessageCloud(int value) { Store(&Settings::messageCloud, value); }
int GetMessageCloud() { return Fetch(&Settings::messageCloud); }
void SetMonitoringDone(bool value) { Store(&Settings::monitoringDone, value); }
bool GetMonitoringDone() { return Fetch(&Settings::monitoringDone); }
// clang-format on

void ResetState()
{
    // Clears the cached default password as well, so the environment and settings file are
    // consulted afresh. The folder roots and the password store keep what was set.
    const QMutexLocker locker(&s_mutex);
    s_settings = Settings();
    s_parameters = ParametersCommunication();
    HeldDevice() = Device();
    s_defaultPassword.reset();
}
} // namespace CConfigurationController
