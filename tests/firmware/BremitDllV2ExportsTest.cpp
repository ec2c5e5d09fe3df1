// The shared library loaded as the main program loads it: QLibrary by absolute path, functions
// resolved by name; every function answers neutrally before BremitInit and BremitOpen.

#include <cstring>
#include <string>

#include <QtCore/QDir>
#include <QtCore/QLibrary>
#include <QtCore/QProcess>

#include <gtest/gtest.h>

#include "firmware/BremitDll.h"

namespace {
// The complete list of exported names, used in both directions: each must resolve, and the library
// may define no others. Adding, renaming or removing an export means changing this list too.
constexpr const char* kExports[] = {
    "BremitInit",
    "BremitTerminate",
    "BremitGetDllVersion",
    "BremitGetDeviceList",
    "BremitWaitDeviceListChange",
    "BremitRead",
    "BremitWrite",
    "BremitGetSerialPortList",
    "BremitGetKarvoIDFromName",
    "BremitGetKarvoIDFromBootID",
    "BremitGetDeviceName",
    "BremitGetBootloaderID",
    "BremitSetCommPort",
    "BremitOpen",
    "BremitIsOpened",
    "BremitGetError",
    "BremitGetFirmwareVersion",
    "BremitGetBootloaderIDFromFirmwareFile",
    "BremitIsValidFirmwareFile",
    "BremitEnterBootloaderMode",
    "BremitSelectDevice",
    "BremitInitBootloaderMode",
    "BremitEraseMemory",
    "BremitWriteMemory",
    "BremitWriteProgramSize",
    "BremitEnterAppMode",
    "BremitVerifyFirmwareUpdate",
    "BremitGetSerialNumber",
    "BremitSetSerialNumber",
    "BremitWriteSecondMemory",
    "BremitGetUpdateStepIndex",
    "BremitGetUpdateStepDescription",
    "BremitGetWriteProgress",
    "BremitGetTimeLeft",
    "BremitShow",
    "BremitHide",
};

QString LibraryPath()
{
    return QDir(QStringLiteral(ORVALIS_BIN_DIR)).filePath(QStringLiteral("libBremitDllV2.so"));
}

// Calls the library only through pointers resolved by name. The header supplies just the types:
// decltype(&BremitInit) is not evaluated, so the test needs no linking against the library. State
// inside the library can outlive a test, which is why the tests compare the error code with an
// earlier reading instead of with 0.
class BremitDllV2ExportsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // No ports: the port list must not depend on the machine.
        qputenv(BREMIT_ENV_SERIAL_PORTS, "/nonexistent/orvalis-port");
        // The variable above is set before the library is loaded, so it is in place whenever the
        // library reads it.
        m_library.setFileName(LibraryPath());
        ASSERT_TRUE(m_library.load()) << m_library.errorString().toStdString();
    }
    void TearDown() override
    {
        // TearDown also runs when loading failed in SetUp; resolve then gives null and the call is
        // skipped. Some tests never call BremitInit, so BremitTerminate has to cope without it.
        if (auto terminate = Resolve<decltype(&BremitTerminate)>("BremitTerminate")) {
            terminate();
        }
        qunsetenv(BREMIT_ENV_SERIAL_PORTS);
    }

    // Gives null when the library has no such name. The cast accepts any function type, so the
    // type F and the text must name the same function; the compiler cannot notice a mismatch.
    template <typename F> F Resolve(const char* name) { return reinterpret_cast<F>(m_library.resolve(name)); }

    /// The error code a failed open of an earlier test in this process may have left.
    uint8_t Error() { return Resolve<decltype(&BremitGetError)>("BremitGetError")(); }

    /// Every update function answers false or 0 and the error stays as it was (without a session it
    /// is the code of the last failed open).
    void ExpectUpdateFunctionsNeutral(uint8_t error)
    {
        EXPECT_FALSE(Resolve<decltype(&BremitIsOpened)>("BremitIsOpened")());
        EXPECT_EQ(Resolve<decltype(&BremitGetFirmwareVersion)>("BremitGetFirmwareVersion")(), 0);
        EXPECT_EQ(Resolve<decltype(&BremitGetBootloaderIDFromFirmwareFile)>(
                      "BremitGetBootloaderIDFromFirmwareFile")(),
                  0);
        EXPECT_FALSE(Resolve<decltype(&BremitIsValidFirmwareFile)>("BremitIsValidFirmwareFile")(512));
        EXPECT_FALSE(Resolve<decltype(&BremitEnterBootloaderMode)>("BremitEnterBootloaderMode")(0, 0));
        EXPECT_FALSE(Resolve<decltype(&BremitSelectDevice)>("BremitSelectDevice")(
            BREMIT_USB_VENDOR_ID, BREMIT_USB_BOOTLOADER_PRODUCT_ID, 80));
        EXPECT_FALSE(Resolve<decltype(&BremitInitBootloaderMode)>("BremitInitBootloaderMode")(0));
        EXPECT_FALSE(Resolve<decltype(&BremitEraseMemory)>("BremitEraseMemory")());
        EXPECT_FALSE(Resolve<decltype(&BremitWriteMemory)>("BremitWriteMemory")());
        EXPECT_FALSE(Resolve<decltype(&BremitWriteProgramSize)>("BremitWriteProgramSize")(0));
        EXPECT_FALSE(Resolve<decltype(&BremitEnterAppMode)>("BremitEnterAppMode")(0, 0));
        EXPECT_FALSE(Resolve<decltype(&BremitVerifyFirmwareUpdate)>("BremitVerifyFirmwareUpdate")());
        EXPECT_EQ(Resolve<decltype(&BremitGetSerialNumber)>("BremitGetSerialNumber")(), 0u);
        EXPECT_FALSE(Resolve<decltype(&BremitSetSerialNumber)>("BremitSetSerialNumber")(1234));
        EXPECT_FALSE(Resolve<decltype(&BremitWriteSecondMemory)>("BremitWriteSecondMemory")());
        EXPECT_EQ(Resolve<decltype(&BremitGetUpdateStepIndex)>("BremitGetUpdateStepIndex")(), 0);
        const char* step =
            Resolve<decltype(&BremitGetUpdateStepDescription)>("BremitGetUpdateStepDescription")();
        // Checked before the text is compared: callers get an empty string, not null. A failed
        // ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_NE(step, nullptr);
        EXPECT_STREQ(step, "");
        EXPECT_EQ(Resolve<decltype(&BremitGetWriteProgress)>("BremitGetWriteProgress")(), 0);
        EXPECT_EQ(Resolve<decltype(&BremitGetTimeLeft)>("BremitGetTimeLeft")(), 0.0);
        // These two return nothing; the check is that they come back without a session, and with a
        // null first argument.
        Resolve<decltype(&BremitShow)>("BremitShow")(nullptr, 7);
        Resolve<decltype(&BremitHide)>("BremitHide")();
        // 512 is a known device, "Quendal-BLE" in the device table, so the empty name comes from
        // the missing session and not from an unknown id.
        const char* name = Resolve<decltype(&BremitGetDeviceName)>("BremitGetDeviceName")(512);
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, "");
        // Id 0 asks for the connected device, and there is none. With an id such as 512 the same
        // function answers without a session.
        EXPECT_EQ(Resolve<decltype(&BremitGetBootloaderID)>("BremitGetBootloaderID")(0), 0);
        // Comes last so that it covers all the calls above: none of them may change the error
        // code.
        EXPECT_EQ(Error(), error);
    }

    // Destroying a QLibrary does not unload the library, so its static data carries over to the
    // next test in the same process.
    QLibrary m_library;
};

TEST_F(BremitDllV2ExportsTest, ResolvesEveryExport)
{
    // EXPECT instead of ASSERT, so that one run names all the missing exports.
    for (const char* name : kExports) {
        EXPECT_NE(m_library.resolve(name), nullptr) << name;
    }
}

TEST_F(BremitDllV2ExportsTest, ExportsNothingButItsFunctions)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), LibraryPath()});
    // Also false when nm could not be started, so the test needs that tool on the machine.
    ASSERT_TRUE(nm.waitForFinished(30000));
    QStringList names;
    for (const QByteArray& line : nm.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // A defined symbol is printed as address, type and name, as in "0000000000001139 T
        // BremitInit", and the third field is kept. The empty piece after the last line break has
        // a single field and is skipped.
        if (fields.size() == 3) {
            names.append(QString::fromLatin1(fields[2]));
        }
    }
    QStringList expected;
    for (const char* name : kExports) {
        expected.append(QString::fromLatin1(name));
    }
    // nm prints in its own order and kExports follows another, so both are sorted before the
    // comparison. Equality also catches an additional symbol, for instance a C++ function that
    // became visible.
    names.sort();
    expected.sort();
    EXPECT_EQ(names, expected);
}

TEST_F(BremitDllV2ExportsTest, EveryFunctionIsNeutralBeforeInit)
{
    // Read before any other call. With repeated or shuffled runs, FailedOpenKeepsItsError may have
    // run earlier in this process and left its code.
    const uint8_t error = Error();
    HidDeviceEntry devices[BREMIT_MAX_LIST_ENTRIES];
    SerialPortEntry ports[BREMIT_MAX_LIST_ENTRIES];
    uint8_t buffer[64] = {};
    int count = -1;
    EXPECT_EQ(Resolve<decltype(&BremitGetDeviceList)>("BremitGetDeviceList")(devices), 0);
    EXPECT_FALSE(Resolve<decltype(&BremitWaitDeviceListChange)>("BremitWaitDeviceListChange")());
    EXPECT_FALSE(Resolve<decltype(&BremitRead)>("BremitRead")(buffer, sizeof(buffer), &count));
    EXPECT_FALSE(Resolve<decltype(&BremitWrite)>("BremitWrite")(buffer, sizeof(buffer)));
    EXPECT_EQ(Resolve<decltype(&BremitGetSerialPortList)>("BremitGetSerialPortList")(ports, 0), 0);
    // BremitOpen needs BremitInit: it answers 0 without looking at the file.
    EXPECT_EQ(Resolve<decltype(&BremitOpen)>("BremitOpen")("/nonexistent/fw.cbin", 100, 512, nullptr), 0);
    // The error must be unchanged even after the BremitOpen above: without BremitInit a refused
    // open records no error of its own.
    ExpectUpdateFunctionsNeutral(error);
}

TEST_F(BremitDllV2ExportsTest, UpdateFunctionsAreNeutralBeforeOpenAndAfterTerminate)
{
    const uint8_t error = Error();
    ASSERT_TRUE(Resolve<decltype(&BremitInit)>("BremitInit")());
    ASSERT_TRUE(Resolve<decltype(&BremitInit)>("BremitInit")()); // a second one replaces the first
    ExpectUpdateFunctionsNeutral(error);
    // TearDown terminates again, so a second BremitTerminate in a row must be harmless.
    Resolve<decltype(&BremitTerminate)>("BremitTerminate")();
    ExpectUpdateFunctionsNeutral(error);
}

TEST_F(BremitDllV2ExportsTest, LookupsNeedNoSession)
{
    // "Q7120HC" also contains the name "Q7120", which has id 1; the longer name has to win.
    EXPECT_EQ(Resolve<decltype(&BremitGetKarvoIDFromName)>("BremitGetKarvoIDFromName")("Q7120HC"), 18);
    EXPECT_EQ(Resolve<decltype(&BremitGetKarvoIDFromName)>("BremitGetKarvoIDFromName")(nullptr), 0);
    EXPECT_EQ(Resolve<decltype(&BremitGetKarvoIDFromBootID)>("BremitGetKarvoIDFromBootID")(39), 2);
    EXPECT_EQ(Resolve<decltype(&BremitGetBootloaderID)>("BremitGetBootloaderID")(512), 0x50);
    EXPECT_EQ(Resolve<decltype(&BremitGetBootloaderID)>("BremitGetBootloaderID")(1), 0); // no class
}

TEST_F(BremitDllV2ExportsTest, VersionComesFromTheProjectVersion)
{
    const std::string version = Resolve<decltype(&BremitGetDllVersion)>("BremitGetDllVersion")();
    // Minor and patch are padded to two digits and major is not: 1, 2 and 3 give "1.02.03".
    EXPECT_EQ(version, QStringLiteral("%1.%2.%3")
                           .arg(ORVALIS_PROJECT_VERSION_MAJOR)
                           .arg(ORVALIS_PROJECT_VERSION_MINOR, 2, 10, QLatin1Char('0'))
                           .arg(ORVALIS_PROJECT_VERSION_PATCH, 2, 10, QLatin1Char('0'))
                           .toStdString());
}

TEST_F(BremitDllV2ExportsTest, FailedOpenKeepsItsError)
{
    ASSERT_TRUE(Resolve<decltype(&BremitInit)>("BremitInit")());
    EXPECT_EQ(Resolve<decltype(&BremitOpen)>("BremitOpen")("/nonexistent/fw.cbin", 100, 512, nullptr), 0);
    EXPECT_EQ(Resolve<decltype(&BremitGetError)>("BremitGetError")(), BREMIT_ERROR_FILE);
    EXPECT_FALSE(Resolve<decltype(&BremitIsOpened)>("BremitIsOpened")());
    // The file is missing here as well, yet the error is about the device class: the class of id 1
    // is looked up before the file is opened. Each failed open replaces the error of the one
    // before.
    EXPECT_EQ(Resolve<decltype(&BremitOpen)>("BremitOpen")("/nonexistent/fw.cbin", 100, 1, nullptr), 0);
    EXPECT_EQ(Resolve<decltype(&BremitGetError)>("BremitGetError")(), BREMIT_ERROR_NO_DEVICE_CLASS);
}
} // namespace
