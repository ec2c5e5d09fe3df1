/*
 * Checks that the loader finds description files in a folder, picks a reader for each by format
 * and version, and returns the devices in file order. The fixture writes files to a temporary
 * folder, points the loader at it and collects the log lines; tests then compare identifiers, log
 * lines or progress. Folder, readers and log sink are shared by the whole program, so they are set
 * before each test and cleared after it. The last case measures heap use in a child process.
 */
#include "model/readers/CDeviceDescriptionController.h"

#include <mutex>
#include <stdexcept>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// The address sanitizer keeps heaps of its own, which glibc's figures do not see.
#if defined(__SANITIZE_ADDRESS__)
#define ORVALIS_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature. The check needs an #if of its own, since a
// compiler without that macro could not parse the call.
#define ORVALIS_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef ORVALIS_ADDRESS_SANITIZER
#define ORVALIS_ADDRESS_SANITIZER 0
#endif

#include "DescriptionGenerator.h"
#include "ReaderTestHelpers.h"
#include "model/readers/CDescriptionsController.h"
#include "model/readers/JsonDeviceDescriptionParser.h"

using namespace ReaderTest; // NOLINT(google-build-using-namespace): the helpers of these tests
namespace Loader = CDeviceDescriptionController;

namespace {
// Builds a small description with the register HR_A and then patches product name and version into
// the finished bytes. The patches rely on Wrap writing exactly these two strings: replace changes
// nothing, and reports nothing, when the text is not found.
QByteArray Description(int identifier, const QString& product = QStringLiteral("M"), int version = 7,
                       const QString& extraIdentification = {})
{
    QByteArray xml = Wrap(Physical("HR_A"), {},
                          QStringLiteral("<DeviceIdentifier>%1</DeviceIdentifier><Version>3</Version>"
                                         "<FirmwareVersion>31</FirmwareVersion>%2")
                              .arg(identifier)
                              .arg(extraIdentification));
    xml.replace("<ProductName>M10</ProductName>", ("<ProductName>" + product + "</ProductName>").toUtf8());
    // Version 5 turns version="7" into version="5"; the version="1.0" of an XML declaration would
    // not match.
    xml.replace("version=\"7\"", QByteArray("version=\"") + QByteArray::number(version) + '"');
    return xml;
}

// Gives each test an empty folder and a loader without JSON or legacy readers, so a test that
// needs one installs it itself.
class DeviceDescriptionLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        Loader::SetDescriptorsFolder(m_folder.path());
        ResetReaders();
        // The sink holds a pointer to this fixture, so TearDown has to remove it before the
        // fixture is destroyed.
        CDeviceDescriptionController::SetLogSink([this](const QString& line) {
            // Files can be loaded on several threads, so lines may arrive at the same time.
            const std::lock_guard lock(m_logMutex);
            m_log.append(line);
        });
    }

    void TearDown() override
    {
        Loader::SetDescriptorsFolder({});
        ResetReaders();
        CDeviceDescriptionController::SetLogSink({});
    }

    // Other tests of this program may have installed the JSON or legacy readers.
    static void ResetReaders()
    {
        Loader::SetJsonDeviceReader({});
        // With an empty reader, a file of one of these versions is left out with a log line.
        for (int version : {1, 5, 6}) {
            Loader::SetLegacyXmlReader(version, {});
        }
    }

    // The file is closed when the QFile goes out of scope, so the content is on disk before a test
    // starts loading.
    void Write(const QString& name, const QByteArray& content)
    {
        QFile file(m_folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Drops the folder, whose path differs from run to run.
    QStringList Names(const QStringList& paths) const
    {
        QStringList names;
        for (const QString& path : paths) {
            names.append(QFileInfo(path).fileName());
        }
        return names;
    }

    // Keeps the order of the list, so comparisons check the order of the devices as well as their
    // presence.
    static QList<int> Identifiers(const SharedList<Device>& devices)
    {
        QList<int> ids;
        for (const auto& device : *devices) {
            ids.append(device->GetIdentification().GetDeviceIdentifier());
        }
        return ids;
    }

    QTemporaryDir m_folder;
    std::mutex m_logMutex;
    // Guarded by m_logMutex while files load; tests read it without the lock once loading has
    // returned.
    QStringList m_log;
};

// JSON files come before XML files. A JSON file counts as a device description only with _KDD in
// its name, so a.json is found but not listed. Folders are skipped even when their names fit.
TEST_F(DeviceDescriptionLoaderTest, ListsJsonWithMarkerThenXmlFilesAndNoFolders)
{
    Write("c.kdd", Description(1));
    Write("a.json", "{}");
    Write("b_KDD.json", "{}");
    ASSERT_TRUE(QDir(m_folder.path()).mkdir("x.json"));
    ASSERT_TRUE(QDir(m_folder.path()).mkdir("y.kdd"));
    EXPECT_EQ(Names(Loader::FindDeviceDescriptionFiles()), QStringList({"a.json", "b_KDD.json", "c.kdd"}));
    EXPECT_EQ(Names(Loader::ListDeviceDescriptionFiles()), QStringList({"b_KDD.json", "c.kdd"}));
}

TEST_F(DeviceDescriptionLoaderTest, ChoosesTheReaderByFormatAndVersion)
{
    Write("a.kdd", Description(10, "M", 5));
    Write("b.kdd", Description(20, "M", 7));
    Write("c.kdd", Description(30, "M", 9));
    Write("d_KDD.json", "{}");
    Loader::SetLegacyXmlReader(5, [](const pugi::xml_node& root, Device& device, QString*, QStringList*) {
        device.SetIdentification(
            static_cast<uint16_t>(500 +
                                  root.child("Identification").child("DeviceIdentifier").text().as_int()),
            0, 0, 0, 0);
        return static_cast<int>(Loader::kReadOk);
    });
    Loader::SetJsonDeviceReader([](const QString& path, Device& device, QString*, QStringList*) {
        device.SetIdentification(path.endsWith("d_KDD.json") ? 40 : 0, 0, 0, 0, 0);
        return static_cast<int>(Loader::kReadOk);
    });
    EXPECT_EQ(Identifiers(Loader::LoadDeviceDescriptions()), QList<int>({40, 510, 20, 30}));
}

// Each broken file fails for a different reason, and the good files 1 and 7 around them must still
// load. 8.json has no marker, so it is not a candidate and gets no log line. The line for
// 6_KDD.json comes first because JSON files are handled ahead of XML files.
TEST_F(DeviceDescriptionLoaderTest, FilesThatCannotBeReadAreLeftOutWithOneLogLineEach)
{
    Write("1.kdd", Description(1));
    Write("2.kdd", "<Device version=\"7\"><Identification>");
    Write("3.kdd", "<Interface version=\"2\"/>");
    Write("4.kdd", "<Device/>");
    Write("5.kdd", Description(5, "M", 6));
    Write("6_KDD.json", "{}");
    Write("7.kdd", Description(7));
    Write("8.json", "{}");
    const auto devices = Loader::LoadDeviceDescriptions();
    EXPECT_EQ(Identifiers(devices), QList<int>({1, 7}));
    // The count is asserted first, as the loop below indexes the log by the expected lines.
    ASSERT_EQ(m_log.size(), 5) << m_log.join('\n').toStdString();
    const QStringList expected = {"6_KDD.json left out: no reader", "2.kdd left out: not well-formed",
                                  "3.kdd left out: its root element is Interface",
                                  "4.kdd left out: its root element has no version",
                                  "5.kdd left out: no reader for descriptions of version 6"};
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(m_log.at(i).contains(expected.at(i))) << m_log.at(i).toStdString();
    }
}

// A pipe of a description's name would hold its reader until a writer comes, and the program would
// wait for its descriptions for ever; it is left out like a file that does not parse.
TEST_F(DeviceDescriptionLoaderTest, APipeOfADescriptionsNameIsLeftOutAndLoadingEnds)
{
    Write("1.kdd", Description(1));
    ASSERT_EQ(::mkfifo(QFile::encodeName(m_folder.filePath("2.kdd")).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(m_folder.filePath("3_KDD.json")).constData(), 0600), 0);
    // Installs the real JSON reader; without one the JSON pipe could be left out merely for lack
    // of a reader, and the check for an ordinary file would go untested.
    JsonDeviceDescriptionParser::RegisterJsonDeviceReader();
    EXPECT_EQ(Identifiers(Loader::LoadDeviceDescriptions()), QList<int>({1}));
    ASSERT_EQ(m_log.size(), 2) << m_log.join('\n').toStdString();
    EXPECT_TRUE(m_log.at(0).contains("3_KDD.json left out: it is not an ordinary file")) << m_log.at(0).toStdString();
    EXPECT_TRUE(m_log.at(1).contains("2.kdd left out: it is not an ordinary file")) << m_log.at(1).toStdString();
}

// Four files make steps of 25 percent. The rejected b.kdd counts as done like the others,
// otherwise the progress would stop at 75. A single thread is used here, and three devices remain.
TEST_F(DeviceDescriptionLoaderTest, ProgressReachesHundredAlsoWithARejectedFile)
{
    Write("a.kdd", Description(1));
    Write("b.kdd", "<Device version=\"7\"/>");
    Write("c.kdd", Description(3));
    Write("d.kdd", Description(4));
    QList<double> seen;
    const auto devices = Loader::LoadDeviceDescriptions(1, [&seen](double percent) { seen.append(percent); });
    EXPECT_EQ(seen, QList<double>({25.0, 50.0, 75.0, 100.0}));
    EXPECT_EQ(devices->size(), 3);
    EXPECT_EQ(Loader::GetDescriptionLoadProgress(), 100.0);
}

// The start-up screen shows the percentage while the catalogue is built: a rebuild starts from 0 %,
// not from the 100 % the previous load ended at, whoever loads the files.
TEST_F(DeviceDescriptionLoaderTest, EachCatalogueBuildStartsAtNoProgress)
{
    Write("a.kdd", Description(1));
    (void)Loader::LoadDeviceDescriptions(1, {});
    // The earlier load has to end at 100, or the 0 expected below would prove nothing.
    ASSERT_EQ(Loader::GetDescriptionLoadProgress(), 100.0);
    // A value that progress cannot have, so the final check also fails if the loader is never
    // called.
    double atStart = -1.0;
    CDescriptionsController::SetDeviceLoader([&atStart] {
        atStart = CDescriptionsController::GetLoadingProgress();
        return MakeSharedList<Device>();
    });
    CDescriptionsController::SetInterfaceLoader([] { return MakeSharedList<InterfaceStructure>(); });
    CDescriptionsController::BuildCatalogue();
    // The device loader refers to the local atStart, so it must be gone before this test returns.
    CDescriptionsController::SetDeviceLoader({});
    CDescriptionsController::SetInterfaceLoader({});
    EXPECT_EQ(atStart, 0.0);
}

// Files may finish in any order on eight threads, but the devices must come back in the order of
// the file names.
TEST_F(DeviceDescriptionLoaderTest, ParallelLoadingKeepsTheFileOrder)
{
    QList<int> expected;
    for (int i = 0; i < 40; ++i) {
        // Gives distinct identifiers in a jumbled order: 0, 37, 74, 10 and so on, the fourth being
        // 111 modulo 101. A result sorted by identifier would therefore fail the comparison.
        const int identifier = (i * 37) % 101;
        // Padding to three digits makes the order by name equal to the order of creation; f10
        // would otherwise sort before f2.
        Write(QStringLiteral("f%1.kdd").arg(i, 3, 10, QLatin1Char('0')), Description(identifier));
        expected.append(identifier);
    }
    QList<double> seen;
    // The callback appends without a lock, so this relies on the loader making its progress calls
    // one at a time.
    const auto devices = Loader::LoadDeviceDescriptions(8, [&seen](double percent) { seen.append(percent); });
    EXPECT_EQ(Identifiers(devices), expected);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.last(), 100.0);
}

// The first file changes from identifier 77 to 1003 and its URL id from 5 to 0, while version,
// hardware and firmware stay as read. The second has the name in lower case and no hardware
// version, and must keep 78 and 5.
TEST_F(DeviceDescriptionLoaderTest, RenamedProductGetsItsFixedIdentity)
{
    Write("a.kdd", Description(77, "Q7410LC", 7, "<HardwareVersion>20</HardwareVersion><UrlId>5</UrlId>"));
    Write("b.kdd", Description(78, "q7410lc", 7, "<UrlId>5</UrlId>"));
    const auto devices = Loader::LoadDeviceDescriptions();
    ASSERT_EQ(devices->size(), 2);
    const DeviceIdentification renamed = devices->at(0)->GetIdentification();
    EXPECT_EQ(renamed.GetDeviceIdentifier(), 1003);
    EXPECT_EQ(renamed.GetVersion(), 3);
    EXPECT_EQ(renamed.GetHardwareVersion(), 20);
    EXPECT_EQ(renamed.GetFirmwareVersion(), 31);
    EXPECT_EQ(renamed.GetUrlId(), 0);
    EXPECT_EQ(devices->at(1)->GetIdentification().GetDeviceIdentifier(), 78);
    EXPECT_EQ(devices->at(1)->GetIdentification().GetUrlId(), 5);
}

// The exception is thrown while loading on four threads, where one that escaped a thread would end
// the program. It must instead be caught for its own file, and its text becomes the reason in the
// log.
TEST_F(DeviceDescriptionLoaderTest, AReaderThatThrowsLeavesOnlyItsFileOut)
{
    Write("a_KDD.json", "{}");
    Write("b.kdd", Description(2));
    // The return type is spelled out because a body that only throws would be deduced as void.
    Loader::SetJsonDeviceReader(
        [](const QString&, Device&, QString*, QStringList*) -> int { throw std::runtime_error("broken"); });
    EXPECT_EQ(Identifiers(Loader::LoadDeviceDescriptions(4, {})), QList<int>({2}));
    ASSERT_EQ(m_log.size(), 1);
    EXPECT_TRUE(m_log.at(0).contains("a_KDD.json left out: broken"));
}

// An absent folder is treated as an empty one: no devices and no log line.
TEST_F(DeviceDescriptionLoaderTest, MissingFolderGivesNothing)
{
    Loader::SetDescriptorsFolder(m_folder.filePath("absent"));
    EXPECT_TRUE(Loader::LoadDeviceDescriptions()->isEmpty());
    EXPECT_TRUE(m_log.isEmpty());
}

// A warning does not cost the device: one array of the fixture is refused, and the file still
// loads.
TEST_F(DeviceDescriptionLoaderTest, WarningsOfALoadedFileAreLogged)
{
    QFile fixture(TestSupport::FixturePath("xml7/block-arrays.kdd"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    Write("blocks.kdd", fixture.readAll());
    EXPECT_EQ(Loader::LoadDeviceDescriptions()->size(), 1);
    ASSERT_EQ(m_log.size(), 1);
    EXPECT_TRUE(m_log.at(0).contains("blocks.kdd: /Device/RegisterBlockArrays/Array[4] refused"));
}
#if defined(__GLIBC__) && !ORVALIS_ADDRESS_SANITIZER
// Loading on several threads grows a heap for each; once the descriptions are dropped, that memory
// goes back to the system rather than staying with heaps nothing uses again. Measured in a process of
// its own: heaps that earlier cases grew would hide what this load takes.
TEST_F(DeviceDescriptionLoaderTest, MemoryOfDroppedDescriptionsGoesBackToTheSystem)
{
    // This style starts the program anew for the child and runs the case again up to the
    // statement, so the child does not inherit the heaps of this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_EQ(DescriptionGenerator::WriteDescriptions(m_folder.path(), 64, 500), 64);
    // The child answers through its exit code: 0 when all 64 devices loaded and less than a
    // quarter of the growth stayed, so 40 MB of growth may leave less than 10 MB. Sizes are held
    // as double because a heap smaller than before would wrap around in an unsigned subtraction.
    // The list is dropped inside the callback of ReturnFreedMemory, and the figures go to stderr
    // to explain a failure.
    EXPECT_EXIT(
        {
            const auto heapBytes = [] { return static_cast<double>(mallinfo2().arena); };
            const double before = heapBytes();
            SharedList<Device> devices = Loader::LoadDeviceDescriptions(8, {});
            const double grown = heapBytes() - before;
            const bool loaded = devices->size() == 64;
            Loader::ReturnFreedMemory([&devices] { devices.reset(); });
            const double kept = heapBytes() - before;
            std::fprintf(stderr, "loaded %d, loading took %.1f MB, %.1f MB stayed\n", loaded ? 1 : 0,
                         grown / 1e6, kept / 1e6);
            // The child leaves without its fixture's destructor: its own folder goes here.
            (void)m_folder.remove();
            std::exit(loaded && kept < grown / 4 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
#endif
} // namespace
