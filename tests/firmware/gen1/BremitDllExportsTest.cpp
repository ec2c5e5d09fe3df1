// libBremitDll.so loaded as the main program loads it: exactly its 35 functions leave it, and the
// functions answer neutrally before BremitInit and BremitOpen.

#include <QtCore/QDir>
#include <QtCore/QLibrary>
#include <QtCore/QProcess>
#include <QtCore/QStringList>

#include <gtest/gtest.h>

#include "firmware/BremitDll.h"

namespace {
// Loads the library at run time and compares the symbols it exports with this list, then calls
// functions by name before and after initialisation. The fixture loads it for each test, Resolve
// turns a name into a typed function pointer, and TearDown terminates the library. An export added
// or removed needs a change both here and in the count that the first test checks.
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
    "BremitGetUpdateStepIndex",
    "BremitGetUpdateStepDescription",
    "BremitGetWriteProgress",
    "BremitGetTimeLeft",
    "BremitShow",
    "BremitHide",
};

QString LibraryPath()
{
    // ORVALIS_BIN_DIR has to be a string literal supplied by the build, because QStringLiteral
    // does not accept a run-time value.
    return QDir(QStringLiteral(ORVALIS_BIN_DIR)).filePath(QStringLiteral("libBremitDll.so"));
}

class BremitDllExportsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before loading, and to a path that does not exist, so that the results do not depend
        // on the serial ports of the machine running the tests.
        qputenv(BREMIT_ENV_SERIAL_PORTS, "/nonexistent/orvalis-port");
        m_library.setFileName(LibraryPath());
        ASSERT_TRUE(m_library.load()) << m_library.errorString().toStdString();
    }
    void TearDown() override
    {
        // Runs even when SetUp failed to load the library; the name then resolves to null and the
        // call is skipped.
        if (auto terminate = Resolve<decltype(&BremitTerminate)>("BremitTerminate")) {
            terminate();
        }
        qunsetenv(BREMIT_ENV_SERIAL_PORTS);
    }

    // The cast is unchecked, so F must match the function's real signature; taking decltype of the
    // header's declaration keeps the two together. An unknown name gives null.
    template <typename F> F Resolve(const char* name) { return reinterpret_cast<F>(m_library.resolve(name)); }

    QLibrary m_library;
};

TEST_F(BremitDllExportsTest, ExportsExactlyItsThirtyFiveFunctions)
{
    ASSERT_EQ(std::size(kExports), 35u);
    QProcess nm;
    // Lists the dynamic symbols that the library defines itself, leaving out those it imports.
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), LibraryPath()});
    ASSERT_TRUE(nm.waitForFinished(30000));
    QStringList names;
    for (const QByteArray& line : nm.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // A symbol line has an address, a type letter and a name, as in "0000000000001139 T
        // BremitInit". The empty piece after the last line break has a single field and is
        // dropped.
        if (fields.size() == 3) {
            names.append(QString::fromLatin1(fields[2]));
        }
    }
    QStringList expected;
    for (const char* name : kExports) {
        expected.append(QString::fromLatin1(name));
        EXPECT_NE(m_library.resolve(name), nullptr) << name;
    }
    // Both lists are sorted because nm has its own order; the comparison then fails on an extra, a
    // missing or a repeated name.
    names.sort();
    expected.sort();
    EXPECT_EQ(names, expected);
    EXPECT_EQ(m_library.resolve("BremitWriteSecondMemory"), nullptr);
}

TEST_F(BremitDllExportsTest, EveryFunctionIsNeutralWithoutInitOrSession)
{
    SerialPortEntry ports[BREMIT_MAX_LIST_ENTRIES];
    EXPECT_EQ(Resolve<decltype(&BremitGetSerialPortList)>("BremitGetSerialPortList")(ports, 0), 0);
    EXPECT_EQ(Resolve<decltype(&BremitOpen)>("BremitOpen")("/nonexistent/fw.cbin", 100, 512, nullptr), 0);
    // Asked before BremitInit, so the answer is 0; further down, the same function gives a real id
    // once the library is initialised.
    EXPECT_EQ(Resolve<decltype(&BremitGetBootloaderID)>("BremitGetBootloaderID")(512), 0);

    ASSERT_TRUE(Resolve<decltype(&BremitInit)>("BremitInit")());
    EXPECT_FALSE(Resolve<decltype(&BremitIsOpened)>("BremitIsOpened")());
    // Called without an argument here, so it needs its own function type instead of decltype of
    // the header's declaration.
    EXPECT_FALSE(Resolve<BremitInitBootloaderModeGen1>("BremitInitBootloaderMode")());
    EXPECT_FALSE(Resolve<decltype(&BremitEnterBootloaderMode)>("BremitEnterBootloaderMode")(0, 0));
    EXPECT_FALSE(Resolve<decltype(&BremitVerifyFirmwareUpdate)>("BremitVerifyFirmwareUpdate")());
    EXPECT_FALSE(Resolve<decltype(&BremitSetSerialNumber)>("BremitSetSerialNumber")(1234));
    EXPECT_FALSE(Resolve<decltype(&BremitWaitDeviceListChange)>("BremitWaitDeviceListChange")());
    // EXPECT_STREQ tells null from an empty string, so the description has to be a valid pointer
    // even without a session.
    EXPECT_STREQ(Resolve<decltype(&BremitGetUpdateStepDescription)>("BremitGetUpdateStepDescription")(), "");
    // Still 0 although BremitOpen failed above: that call came before BremitInit and left no error
    // behind.
    EXPECT_EQ(Resolve<decltype(&BremitGetError)>("BremitGetError")(), 0);
    // The table's lookups need no session; the bootloader expected for a device id needs the library.
    EXPECT_EQ(Resolve<decltype(&BremitGetKarvoIDFromName)>("BremitGetKarvoIDFromName")("Quendal-3G"), 544);
    EXPECT_EQ(Resolve<decltype(&BremitGetBootloaderID)>("BremitGetBootloaderID")(544), 128);

    // A file that does not open leaves its error for the caller, with no session.
    EXPECT_EQ(Resolve<decltype(&BremitOpen)>("BremitOpen")("/nonexistent/fw.cbin", 100, 544, nullptr), 0);
    EXPECT_FALSE(Resolve<decltype(&BremitIsOpened)>("BremitIsOpened")());
    EXPECT_EQ(Resolve<decltype(&BremitGetError)>("BremitGetError")(), BREMIT_ERROR_FILE);
}
} // namespace
