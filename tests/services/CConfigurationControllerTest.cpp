/*
 * Exercises the controller that holds the preferences, the device password and the current device
 * as state shared by the whole process. The fixture points it at a temporary folder and an
 * in-memory password store, and resets it before and after each test. Most tests write a
 * preferences file, load it, perhaps change something, save, and then look at the getters or the
 * bytes on disk. The others set a device and check the register cache, where the password is
 * seeded, or check in which order the sources of the default password are consulted.
 */
#include "services/CConfigurationController.h"

#include <memory>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include "model/CRegisterValueCache.h"
#include "model/Device.h"
#include "services/IniFile.h"
#include "services/MemoryPasswordStore.h"

namespace Cfg = CConfigurationController;
using CRegistersLogicController::NoValue;

namespace {
// Builds a device with a single register, HR_PASSWORD, whatever the argument is. The argument goes
// into the protection registers only and names the identifier under which the password is to be
// seeded, so it need not match a register the device has.
Device MakeDevice(const QString& personalization)
{
    auto registers = MakeSharedList<CRegister>();
    auto information = std::make_shared<PhysicalInformation>();
    information->SetUniqueIdentifier(QStringLiteral("HR_PASSWORD"));
    registers->append(std::make_shared<PhysicalRegister>(information, SpecialDependency(), Constraints(),
                                                         VisualFormatting()));
    const DeviceRegisters deviceRegisters(
        registers, IdentificationRegisters(), CommunicationRegisters(),
        ProtectionRegisters(QStringLiteral("HR_AUTH"), personalization, false, 0, 0), OpenSessionRegisters(),
        QString());
    return Device(DeviceIdentification(), About(), QString(), QString(), deviceRegisters, Communication(),
                  AfterReadRule(), RackDimensions(), LocalModulesList(), RegisterBlockArrays(),
                  CompatibleModules(), ModuleChannels(), RegisterFields(), MakeSharedStringList());
}

// Returns the shared list itself and not a copy of its elements, so comparing two results tells
// whether two devices hold the same registers.
SharedList<CRegister> RegistersOf(const Device& device) { return device.GetDeviceRegisters().GetRegisters(); }

// The controller and the register cache outlive a single test, so both are cleared at each end.
// Tests of this fixture must not run side by side within one process.
class CConfigurationControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // A password set in the environment of the test run would replace the built-in default
        // that several tests expect.
        qunsetenv(Cfg::kDefaultPasswordEnvironment);
        Cfg::ResetState();
        CRegistersLogicController::ClearValues();
        // The fixture keeps its own reference to the store, so that tests can look into it
        // directly, without going through the controller.
        m_store = std::make_shared<MemoryPasswordStore>();
        Cfg::SetPasswordStore(m_store);
        Cfg::SetDataRoot(m_dir.filePath(QStringLiteral("appdata")));
        Cfg::SetDocumentsRoot(m_dir.filePath(QStringLiteral("documents")));
        // Only the documents root is created. The data folder is left to WritePreferences, or to
        // the controller when a test saves without having written a file first.
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("documents"))));
    }

    // Runs even when SetUp stopped at a failed assertion. Clearing the roots and the store keeps
    // later tests in the process from using this test's folder, which is deleted together with the
    // fixture.
    void TearDown() override
    {
        Cfg::SetDataRoot(QString());
        Cfg::SetDocumentsRoot(QString());
        Cfg::SetPasswordStore(nullptr);
        Cfg::ResetState();
        CRegistersLogicController::ClearValues();
    }

    // Opening for writing empties an existing file, so a second call in one test replaces the
    // whole contents. The file is closed on return, which puts the bytes on disk before a Load
    // follows. A failed assertion here leaves this helper only, not the calling test.
    void WritePreferences(const QByteArray& bytes) const
    {
        ASSERT_TRUE(QDir().mkpath(Cfg::GetUserDataFolder()));
        QFile file(Cfg::GetPreferencesFileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // A file that cannot be opened reads as empty, so a check that some text is absent also passes
    // when there is no file at all.
    static QByteArray ReadPreferences()
    {
        QFile file(Cfg::GetPreferencesFileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The assertion ends this helper and marks the test as failed, but the test body carries on
    // after the call. Tests that expect a load error call LoadPreferences themselves.
    static void Load()
    {
        QString error;
        ASSERT_EQ(Cfg::LoadPreferences(&error), Cfg::kConfigOk) << error.toStdString();
    }

    static void Save()
    {
        QString error;
        ASSERT_EQ(Cfg::SavePreferences(&error), Cfg::kConfigOk) << error.toStdString();
    }

    QTemporaryDir m_dir;
    std::shared_ptr<MemoryPasswordStore> m_store;
};

TEST_F(CConfigurationControllerTest, StartsEmptyWithDefaultDevice)
{
    EXPECT_EQ(Cfg::GetLanguage(), 0);
    // Zero here is the state before any load. Loading without a file gives 2 instead, as the next
    // test shows, so the defaults come from the load and not from the reset.
    EXPECT_EQ(Cfg::GetAutoWrite(), 0);
    EXPECT_TRUE(Cfg::GetPassword().isEmpty());
    EXPECT_EQ(Cfg::GetCommunicationParameters(), ParametersCommunication());
    EXPECT_FALSE(Cfg::GetMonitoringDone());
    const Device device = Cfg::GetCurrentDevice();
    ASSERT_TRUE(RegistersOf(device));
    EXPECT_TRUE(RegistersOf(device)->isEmpty());
}

TEST_F(CConfigurationControllerTest, LoadsEveryDefaultWithoutFileAndCreatesWorkFolder)
{
    Load();
    EXPECT_EQ(Cfg::GetAutoWrite(), 2);
    EXPECT_EQ(Cfg::GetAutoSave(), 0);
    EXPECT_EQ(Cfg::GetLanguage(), 0);
    EXPECT_EQ(Cfg::GetScanEnable(), 1);
    EXPECT_EQ(Cfg::GetUpdate(), 0);
    EXPECT_EQ(Cfg::GetFirmwareUpdateFastMode(), 0);
    EXPECT_EQ(Cfg::GetFirmwareUpdateValidation(), 0);
    EXPECT_TRUE(Cfg::GetFirmwareFileName().isEmpty());
    EXPECT_EQ(Cfg::GetFeedback(), 1);
    EXPECT_EQ(Cfg::GetPassword(), QStringLiteral("9053"));
    EXPECT_EQ(Cfg::GetTelemetryDisabled(), 0);
    EXPECT_EQ(Cfg::GetMessageCloud(), 0);
    const QString workFolder = m_dir.filePath(QStringLiteral("documents/Orvalis"));
    // The default folder is the documents root plus Orvalis, and loading creates it; SetUp made
    // only the root.
    EXPECT_EQ(Cfg::GetDirectory(), workFolder);
    EXPECT_TRUE(QDir(workFolder).exists());

    const ParametersCommunication p = Cfg::GetCommunicationParameters();
    EXPECT_TRUE(p.Port.isEmpty());
    EXPECT_EQ(p.BaudRateIndex, 7);
    EXPECT_EQ(p.DataBits, 3);
    EXPECT_EQ(p.Parity, 2);
    EXPECT_EQ(p.StopBits, 1);
    EXPECT_EQ(p.Timeout, 3000);
    EXPECT_EQ(p.Address, 1);
    EXPECT_TRUE(p.IpUrl.isEmpty());
    EXPECT_EQ(p.ProtocolType, 0);
    EXPECT_EQ(p.TcpProtocolType, 0);
    EXPECT_EQ(p.TcpPort, 502);
    EXPECT_TRUE(p.IpUrlAnsi.isEmpty());
}

TEST_F(CConfigurationControllerTest, SavesBackUnchangedKeepingUnknownKeysAndOrder)
{
    // The comment line, the CUSTOM key and the OTHER section are unknown to the controller and
    // must survive in place. ADDRESS has to be 1 here: the load ignores the key and the save
    // writes the value in memory, so any other number would come back as 1 and break the
    // comparison of bytes. Most other keys differ from their defaults, so that a key not read
    // would show.
    const QByteArray original = "; kept\n"
                                "[PREFERENCES]\n"
                                "LANGUAGE=3\n"
                                "AUTOWRITE=1\n"
                                "CUSTOM=kept value\n"
                                "AUTOSAVE=1\n"
                                "SCANENABLE=0\n"
                                "UPDATE=1\n"
                                "FIRMWARE_UPDATE_FAST_MODE=1\n"
                                "FIRMWARE_UPDATE_VALIDATION=1\n"
                                "FIRMWARE_FILE_NAME=/opt/fw/x.hex\n"
                                "FEEDBACK=0\n"
                                "TELEMETRY_DISABLED=1\n"
                                "DIRECTORY=/srv/configurations\n"
                                "MESSAGECLOUD=1\n"
                                "\n"
                                "[OTHER]\n"
                                "A=1\n"
                                "[COMMUNICATION]\n"
                                "PORT=/dev/serial/by-id/usb-Karvo_Bridge_0001-if00-port0\n"
                                "BAUDRATE=4\n"
                                "DATABITS=3\n"
                                "PARITY=0\n"
                                "STOPBITS=0\n"
                                "TIMEOUT=1500\n"
                                "ADDRESS=1\n"
                                "IPURL=192.168.0.10\n"
                                "PORTATCP=1502\n"
                                "TIPOCOMUNICACAO=1\n"
                                "TIPOPROTOCOLOTCP=1\n";
    WritePreferences(original);
    Load();
    EXPECT_EQ(Cfg::GetLanguage(), 3);
    EXPECT_EQ(Cfg::GetFirmwareFileName(), QStringLiteral("/opt/fw/x.hex"));
    EXPECT_EQ(Cfg::GetDirectory(), QStringLiteral("/srv/configurations"));
    const ParametersCommunication p = Cfg::GetCommunicationParameters();
    EXPECT_EQ(p.Port, QByteArray("/dev/serial/by-id/usb-Karvo_Bridge_0001-if00-port0"));
    EXPECT_EQ(p.TcpPort, 1502);
    // The address from the file arrives in the byte field only; the other address field stays
    // empty after a load.
    EXPECT_EQ(p.IpUrlAnsi, QByteArray("192.168.0.10"));
    EXPECT_TRUE(p.IpUrl.isEmpty());
    Save();
    EXPECT_EQ(ReadPreferences(), original);
}

TEST_F(CConfigurationControllerTest, SaveWithoutFileWritesEveryKeyInOrder)
{
    Load();
    Save();
    // Two keys are missing on purpose: TELEMETRY_DISABLED, which is not added while its value is
    // zero, and PASSWORD, which does not go into the file. The order of the others is part of what
    // is checked, as the file is compared byte for byte.
    const QByteArray expected =
        "[PREFERENCES]\n"
        "AUTOWRITE=2\nAUTOSAVE=0\nLANGUAGE=0\nSCANENABLE=1\nUPDATE=0\n"
        "FIRMWARE_UPDATE_FAST_MODE=0\nFIRMWARE_UPDATE_VALIDATION=0\nFIRMWARE_FILE_NAME=\n"
        "FEEDBACK=1\nDIRECTORY=" +
        m_dir.filePath(QStringLiteral("documents/Orvalis")).toUtf8() +
        "\nMESSAGECLOUD=0\n"
        "[COMMUNICATION]\n"
        "PORT=\nBAUDRATE=7\nDATABITS=3\nPARITY=2\nSTOPBITS=1\nTIMEOUT=3000\nADDRESS=1\nIPURL=\n"
        "PORTATCP=502\nTIPOCOMUNICACAO=0\nTIPOPROTOCOLOTCP=0\n";
    EXPECT_EQ(ReadPreferences(), expected);
}

TEST_F(CConfigurationControllerTest, AddressIsNotReadButSaved)
{
    WritePreferences("[COMMUNICATION]\nADDRESS=17\n");
    Load();
    ParametersCommunication p = Cfg::GetCommunicationParameters();
    EXPECT_EQ(p.Address, 1);
    // The number in the file was ignored, but one set in memory is written, so the file changes
    // from 17 to 42.
    p.Address = 42;
    Cfg::SetCommunicationParameters(p);
    Save();
    // A new IniFile reads the saved file afresh, so the check does not depend on the controller's
    // state. The fallback of 0 differs from 42 and would reveal a missing key.
    EXPECT_EQ(IniFile(Cfg::GetPreferencesFileName())
                  .ReadInteger(QStringLiteral("COMMUNICATION"), QStringLiteral("ADDRESS"), 0),
              42);
}

TEST_F(CConfigurationControllerTest, TelemetryDisabledIsNeverWrittenBackToZero)
{
    WritePreferences("[PREFERENCES]\nTELEMETRY_DISABLED=1\n");
    Load();
    EXPECT_EQ(Cfg::GetTelemetryDisabled(), 1);
    // Turning the setting off in memory does not touch the file: a zero is not written, so the 1
    // already there stays.
    Cfg::SetTelemetryDisabled(0);
    Save();
    EXPECT_EQ(IniFile(Cfg::GetPreferencesFileName())
                  .ReadString(QStringLiteral("PREFERENCES"), QStringLiteral("TELEMETRY_DISABLED"), {}),
              QStringLiteral("1"));

    // This file lacks the key, so the load gives 0 and the save adds nothing. Only after the value
    // is set to 1 does the save write the key.
    WritePreferences("[PREFERENCES]\nLANGUAGE=1\n");
    Load();
    Save();
    EXPECT_FALSE(IniFile(Cfg::GetPreferencesFileName())
                     .ValueExists(QStringLiteral("PREFERENCES"), QStringLiteral("TELEMETRY_DISABLED")));
    Cfg::SetTelemetryDisabled(1);
    Save();
    EXPECT_TRUE(IniFile(Cfg::GetPreferencesFileName())
                    .ValueExists(QStringLiteral("PREFERENCES"), QStringLiteral("TELEMETRY_DISABLED")));
}

TEST_F(CConfigurationControllerTest, IntegerKeyThatIsNotAnIntegerTakesItsDefault)
{
    // Each bad value shows the default it falls back to: two gives 2, an empty timeout gives 3000,
    // and 5o2, with a letter in the middle, gives 502. LANGUAGE=0x2 is a valid hexadecimal number;
    // its result of 2 differs from the default 0, which proves it was read.
    WritePreferences("[PREFERENCES]\nAUTOWRITE=two\nLANGUAGE=0x2\n[COMMUNICATION]\nTIMEOUT=\nPORTATCP=5o2\n");
    Load();
    EXPECT_EQ(Cfg::GetAutoWrite(), 2);
    EXPECT_EQ(Cfg::GetLanguage(), 2);
    EXPECT_EQ(Cfg::GetCommunicationParameters().Timeout, 3000);
    EXPECT_EQ(Cfg::GetCommunicationParameters().TcpPort, 502);
}

TEST_F(CConfigurationControllerTest, MissingDirectoryLoadsUnchangedAndOnlyDefaultFolderIsCreated)
{
    // Neither this folder nor its parent exists. The setting must be kept as written, without
    // creating it, since only the default work folder is created by a load.
    const QString elsewhere = m_dir.filePath(QStringLiteral("not/there"));
    WritePreferences("[PREFERENCES]\nDIRECTORY=" + elsewhere.toUtf8() + "\n");
    Load();
    EXPECT_EQ(Cfg::GetDirectory(), elsewhere);
    EXPECT_FALSE(QDir(elsewhere).exists());
    EXPECT_TRUE(QDir(Cfg::GetDefaultWorkFolder()).exists());
}

TEST_F(CConfigurationControllerTest, WorkFolderThatCannotBeCreatedIsAReturnedError)
{
    // A regular file where the Documents folder should be: nothing can be created below it.
    const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    Cfg::SetDocumentsRoot(blocker);
    // The keys are chosen to show how far a load gets when the folder cannot be created. LANGUAGE
    // is taken over before that step; DIRECTORY, MESSAGECLOUD and the communication section come
    // after it and keep their initial values, although the file gives others.
    WritePreferences(
        "[PREFERENCES]\nLANGUAGE=2\nDIRECTORY=/x\nMESSAGECLOUD=1\n[COMMUNICATION]\nTIMEOUT=10\n");

    QString error;
    EXPECT_EQ(Cfg::LoadPreferences(&error), Cfg::kConfigCannotCreateFolder);
    EXPECT_EQ(error, QStringLiteral("Cannot create ") + blocker + QStringLiteral("/Orvalis directory."));
    EXPECT_EQ(Cfg::GetLanguage(), 2);
    EXPECT_TRUE(Cfg::GetDirectory().isEmpty());
    EXPECT_EQ(Cfg::GetMessageCloud(), 0);
    EXPECT_EQ(Cfg::GetCommunicationParameters(), ParametersCommunication());
}

TEST_F(CConfigurationControllerTest, SaveFailureIsReported)
{
    ASSERT_TRUE(QDir().mkpath(Cfg::GetPreferencesFileName())); // a folder where the file should be
    // With a folder in the file's place the load still succeeds; only the save has to report an
    // error, with a text to go with it.
    Load();
    QString error;
    EXPECT_EQ(Cfg::SavePreferences(&error), Cfg::kConfigSaveFailed);
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(CConfigurationControllerTest, EmptyPasswordIsTheDefaultPassword)
{
    WritePreferences("[PREFERENCES]\nPASSWORD=\n");
    Load();
    EXPECT_EQ(Cfg::GetPassword(), QStringLiteral("9053"));
    // A different password is set first, so that the default seen afterwards must come from
    // setting the empty one and not from the load.
    Cfg::SetPassword(QStringLiteral("1111"));
    Cfg::SetPassword(QString());
    EXPECT_EQ(Cfg::GetPassword(), QStringLiteral("9053"));
}

TEST_F(CConfigurationControllerTest, PasswordInFileMovesToStoreAndLeavesTheFile)
{
    WritePreferences("[PREFERENCES]\nLANGUAGE=1\nPASSWORD=4321\nFEEDBACK=1\n");
    Load();
    EXPECT_EQ(Cfg::GetPassword(), QStringLiteral("4321"));
    QString stored;
    // Looked up before any save: the load by itself has already moved the password into the store.
    ASSERT_EQ(m_store->Load(QString::fromLatin1(Cfg::kPasswordStoreKey), &stored), PasswordStore::kOk);
    EXPECT_EQ(stored, QStringLiteral("4321"));

    // Loading leaves the file alone; it is the save that takes the key out. Both the digits and
    // the key are checked, so a key left behind with an empty value would fail as well.
    Save();
    EXPECT_FALSE(ReadPreferences().contains("4321"));
    EXPECT_FALSE(IniFile(Cfg::GetPreferencesFileName())
                     .ValueExists(QStringLiteral("PREFERENCES"), QStringLiteral("PASSWORD")));

    // Forgets the password held in memory, while the store and the folders set by the fixture stay
    // in use. The file no longer has the key, so the second load can get the password only from
    // the store.
    Cfg::ResetState();
    Load();
    EXPECT_EQ(Cfg::GetPassword(), QStringLiteral("4321"));
}

TEST_F(CConfigurationControllerTest, ChangedPasswordIsSavedToStoreOnly)
{
    Load();
    Cfg::SetPassword(QStringLiteral("2468"));
    Save();
    // The new password must reach the store during the save and leave no trace in the file.
    EXPECT_FALSE(ReadPreferences().contains("2468"));
    QString stored;
    ASSERT_EQ(m_store->Load(QString::fromLatin1(Cfg::kPasswordStoreKey), &stored), PasswordStore::kOk);
    EXPECT_EQ(stored, QStringLiteral("2468"));
}

TEST_F(CConfigurationControllerTest, SetCurrentDeviceBeforeLoadSeedsNothing)
{
    // Before a load the password is empty. The call still succeeds and replaces the device, but
    // the register keeps NoValue instead of being seeded with a default.
    ASSERT_EQ(Cfg::SetCurrentDevice(MakeDevice(QStringLiteral("HR_PASSWORD"))), Cfg::kConfigOk);
    EXPECT_EQ(CRegistersLogicController::GetReadValue(QStringLiteral("HR_PASSWORD")), NoValue);
    EXPECT_EQ(RegistersOf(Cfg::GetCurrentDevice())->size(), 1);
}

TEST_F(CConfigurationControllerTest, CurrentDeviceCopiesShareTheRegisters)
{
    const Device device = MakeDevice(QStringLiteral("HR_PASSWORD"));
    ASSERT_EQ(Cfg::SetCurrentDevice(device), Cfg::kConfigOk);
    // Compares the shared lists themselves, so registers that were merely copied with equal
    // contents would fail. The getter that returns a copy and the one that returns a reference
    // must both lead to the same list.
    EXPECT_EQ(RegistersOf(Cfg::GetCurrentDevice()), RegistersOf(device));
    EXPECT_EQ(RegistersOf(Cfg::GetCurrentDeviceRef()), RegistersOf(device));
}

TEST_F(CConfigurationControllerTest, DeviceWithoutPasswordRegisterSeedsTheEmptyIdentifier)
{
    Cfg::SetPassword(QStringLiteral("77"));
    ASSERT_EQ(Cfg::SetCurrentDevice(MakeDevice(QString())), Cfg::kConfigOk);
    // An empty identifier is not treated as a reason to skip the seeding: the value is stored in
    // the cache under the empty name.
    EXPECT_EQ(CRegistersLogicController::GetReadValue(QString()), 77);
}

// Rows that are refused expect NoValue, meaning that the register was never written.
struct TSeedCase
{
    const char* name;
    const char* password;
    int expectedResult;
    int64_t expectedValue;
};

void PrintTo(const TSeedCase& row, std::ostream* os) { *os << row.name; }

// The password must be a whole decimal number within 32 signed bits: 0042 seeds 42 and -5 is
// accepted, but a leading blank, a lone sign or 2147483648, one above the largest, is refused.
// Hexadecimal is refused too, although the integer keys of the preferences accept it.
const TSeedCase kSeedCases[] = {
    {"Digits", "1234", Cfg::kConfigOk, 1234},
    {"LeadingZeros", "0042", Cfg::kConfigOk, 42},
    {"Negative", "-5", Cfg::kConfigOk, -5},
    {"Int32Max", "2147483647", Cfg::kConfigOk, 2147483647},
    {"Letters", "12ab", Cfg::kConfigInvalidPassword, NoValue},
    {"Blank", " 12", Cfg::kConfigInvalidPassword, NoValue},
    {"Hex", "0x10", Cfg::kConfigInvalidPassword, NoValue},
    {"TooLarge", "2147483648", Cfg::kConfigInvalidPassword, NoValue},
    {"SignOnly", "-", Cfg::kConfigInvalidPassword, NoValue},
};

// Joins the fixture's set-up and clean-up with a table row, so every password starts from a
// cleared controller and cache.
class CConfigurationControllerSeedTest : public CConfigurationControllerTest,
                                         public ::testing::WithParamInterface<TSeedCase>
{
};

TEST_P(CConfigurationControllerSeedTest, SeedsPasswordRegisterOrChangesNothing)
{
    // Set while the password is still empty, so it succeeds and seeds nothing. It gives the
    // controller a known earlier device, to be found again when the next one is refused.
    const Device before = MakeDevice(QStringLiteral("HR_OLD"));
    ASSERT_EQ(Cfg::SetCurrentDevice(before), Cfg::kConfigOk);
    Cfg::SetPassword(QString::fromLatin1(GetParam().password));

    const Device next = MakeDevice(QStringLiteral("HR_PASSWORD"));
    EXPECT_EQ(Cfg::SetCurrentDevice(next), GetParam().expectedResult);
    // Both ways of reading the cache are checked: after success each gives the number, and after a
    // refusal neither may hold anything.
    EXPECT_EQ(CRegistersLogicController::GetReadValue(QStringLiteral("HR_PASSWORD")),
              GetParam().expectedValue);
    EXPECT_EQ(CRegistersLogicController::GetValue(QStringLiteral("HR_PASSWORD")), GetParam().expectedValue);
    // The password is checked before the device is replaced: on refusal the earlier device remains
    // current, so the device and the seeded value change together or not at all.
    const bool replaced = GetParam().expectedResult == Cfg::kConfigOk;
    EXPECT_EQ(RegistersOf(Cfg::GetCurrentDevice()), replaced ? RegistersOf(next) : RegistersOf(before));
}

INSTANTIATE_TEST_SUITE_P(Passwords, CConfigurationControllerSeedTest, ::testing::ValuesIn(kSeedCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct TDefaultPasswordCase
{
    const char* name;
    const char* environment;
    const char* fileContents; // nullptr: no settings file
    const char* expected;
};

void PrintTo(const TDefaultPasswordCase& row, std::ostream* os) { *os << row.name; }

// The environment wins over the file, and the file over the built-in value. A source whose value
// is unusable is passed over instead of causing an error: letters in the environment lead on to
// the file, and an empty entry in the file leads on to the built-in value.
const TDefaultPasswordCase kDefaultPasswordCases[] = {
    {"BuiltIn", "", nullptr, "9053"},
    {"Environment", "1357", "[SETTINGS]\nDEFAULT_PASSWORD=2468\n", "1357"},
    {"File", "", "[SETTINGS]\nDEFAULT_PASSWORD=2468\n", "2468"},
    {"BadEnvironmentFallsToFile", "abc", "[SETTINGS]\nDEFAULT_PASSWORD=2468\n", "2468"},
    {"BadFile", "", "[SETTINGS]\nDEFAULT_PASSWORD=\n", "9053"},
};

class CConfigurationControllerDefaultPasswordTest : public ::testing::TestWithParam<TDefaultPasswordCase>
{
};

// The environment text is passed as an argument and not read from the process, so this test needs
// neither the fixture nor any clean-up of the controller.
TEST_P(CConfigurationControllerDefaultPasswordTest, ResolvesEnvironmentThenFileThenBuiltIn)
{
    QTemporaryDir dir;
    QString settingsFile = dir.filePath(QString::fromLatin1(Cfg::kProgramSettingsFile));
    // Rows without contents create no file, so the path names one that does not exist. The file
    // object ends with this block, which closes the file before its contents are read below.
    if (GetParam().fileContents) {
        QFile file(settingsFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(GetParam().fileContents);
    }
    EXPECT_EQ(Cfg::ResolveDefaultDevicePassword(QString::fromLatin1(GetParam().environment), settingsFile),
              QString::fromLatin1(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Sources, CConfigurationControllerDefaultPasswordTest,
                         ::testing::ValuesIn(kDefaultPasswordCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(CConfigurationControllerTest, EnvironmentSetsTheDefaultPassword)
{
    // Set after SetUp removed the variable, and before the reset and the load, so that both
    // already run with it in place.
    qputenv(Cfg::kDefaultPasswordEnvironment, "8642");
    Cfg::ResetState();
    Load();
    EXPECT_EQ(Cfg::GetPassword(), QStringLiteral("8642"));
    // Variables belong to the whole process, and tests outside this fixture do not clear this one.
    // The line is reached even when a check above fails, because a failed assertion inside Load
    // leaves only that helper.
    qunsetenv(Cfg::kDefaultPasswordEnvironment);
}
} // namespace
