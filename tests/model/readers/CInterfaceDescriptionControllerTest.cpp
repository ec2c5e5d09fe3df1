/*
 * Runs the interface description loader against real files in a temporary descriptors folder and
 * checks which files it lists, loads or leaves out, and what it says about them. The fixture
 * points the controllers at that folder and records what their message and log sinks receive; a
 * test then writes files, lists or loads them, and compares the recorded text. Sinks and folder
 * are state outside the fixture, so SetUp installs them and TearDown clears them. Two
 * parameterised suites build on the same fixture, one for the root version and one for refused
 * files when no message sink is set.
 */
#include "model/readers/CInterfaceDescriptionController.h"

#include <mutex>
#include <thread>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include "ReaderTestHelpers.h"
#include "XmlInterfaceTestHelpers.h"
#include "model/readers/CDescriptionsController.h"
#include "model/readers/CDeviceDescriptionController.h"

using CInterfaceDescriptionController::kReadOk;
using CInterfaceDescriptionController::kReadRejected;

namespace {
// A null version leaves the attribute out altogether, while an empty but non-null one would still
// write version="". An empty identification falls back to the default block of the test helpers.
QString InterfaceXml(const QString& version, const QString& body = {}, const QString& identification = {})
{
    const QString versionAttribute =
        version.isNull() ? QString() : QStringLiteral(" version=\"%1\"").arg(version);
    // The three-argument arg() fills all places in one pass, so a percent sign with a digit inside
    // the body is not taken for another place, as it could be with chained calls.
    return QStringLiteral("<Interface%1>%2%3</Interface>")
        .arg(versionAttribute, identification.isEmpty() ? InterfaceTest::Identification() : identification,
             body);
}

// One page whose HideMnemonic only the version-2 layout reads.
const QString kFlaggedPage = QStringLiteral(
    "<Categories><C><CategoryInformation><Description>d</Description><ExpandedName>e</ExpandedName>"
    "<UniqueIdentifier>u</UniqueIdentifier></CategoryInformation><Screens><S><ScreenInformation>"
    "<HideMnemonic>true</HideMnemonic><Description>d</Description><ExpandedName>e</ExpandedName>"
    "<UniqueIdentifier>s</UniqueIdentifier></ScreenInformation><Registers><R>HR_A</R></Registers></S>"
    "</Screens></C></Categories>");

// Gives each test a folder of its own and empty records. The records are guarded by m_mutex
// because a sink runs on whichever thread does the loading.
class CInterfaceDescriptionControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test goes on without a usable
        // folder.
        ASSERT_TRUE(m_folder.isValid());
        UseFolder(m_folder.path());
        // The sink captures this, so it must not outlive the fixture. Text and thread id are
        // stored under one lock, which keeps the two lists the same length.
        CInterfaceDescriptionController::SetMessageSink([this](const QString& message) {
            const std::lock_guard lock(m_mutex);
            m_messages.append(message);
            m_sinkThreads.push_back(std::this_thread::get_id());
        });
        CDeviceDescriptionController::SetLogSink([this](const QString& line) {
            const std::lock_guard lock(m_mutex);
            m_log.append(line);
        });
    }

    // A sink left in place would point at a destroyed fixture, and the folder would carry over
    // into the next test of the process.
    void TearDown() override
    {
        CInterfaceDescriptionController::SetMessageSink({});
        CDeviceDescriptionController::SetLogSink({});
        CDeviceDescriptionController::SetDescriptorsFolder({});
        CDescriptionsController::SetDeviceLoader({});
        CDescriptionsController::SetInterfaceLoader({});
    }

    // Keeps m_descriptors and the controller's folder in step. Write and Path resolve names
    // against m_descriptors, so setting the controller's folder alone would put files where it
    // does not look.
    void UseFolder(const QString& folder)
    {
        m_descriptors = folder;
        CDeviceDescriptionController::SetDescriptorsFolder(folder);
    }

    // The file is closed when it goes out of scope, so its content is on disk before the caller
    // loads it. The open check is an EXPECT because gtest's ASSERT macros need a function
    // returning void.
    QString Write(const QString& name, const QByteArray& content)
    {
        const QString path = QDir(m_descriptors).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    // The content is the same for each name, so a difference in how two such files are treated
    // comes from the name alone.
    QString WriteJson(const QString& name)
    {
        return Write(name, TestSupport::ReadFixture("interface/controller_KID.json"));
    }

    QString Path(const QString& name) const { return QDir(m_descriptors).filePath(name); }

    // Returns a copy made under the lock. The mutex is not recursive, so a test already holding it
    // must read m_messages directly.
    QStringList Messages()
    {
        const std::lock_guard lock(m_mutex);
        return m_messages;
    }

    QString LogText()
    {
        const std::lock_guard lock(m_mutex);
        return m_log.join(QLatin1Char('\n'));
    }

    QTemporaryDir m_folder;
    QString m_descriptors;
    std::mutex m_mutex;
    QStringList m_messages;
    QStringList m_log;
    // Runs parallel to m_messages: entry i is the thread that delivered message i.
    std::vector<std::thread::id> m_sinkThreads;
};
} // namespace

TEST_F(CInterfaceDescriptionControllerTest, ListsMarkedJsonThenInterfaceXmlFiles)
{
    WriteJson(QStringLiteral("a_KID.json"));
    WriteJson(QStringLiteral("b.json"));
    // The marker is matched by case: x_kid.json is passed over like the unmarked b.json, although
    // both hold the content that loads as a_KID.json.
    WriteJson(QStringLiteral("x_kid.json"));
    Write(QStringLiteral("c.kid"), InterfaceXml(QStringLiteral("2")).toUtf8());
    // A .kid file with another root element is not a candidate, and skipping it gives no message.
    // The folder named sub.kid is passed over in the same way.
    Write(QStringLiteral("d.kid"), "<Device version=\"7\"/>");
    ASSERT_TRUE(QDir(m_descriptors).mkdir(QStringLiteral("sub.kid")));

    EXPECT_EQ(CInterfaceDescriptionController::ListInterfaceDescriptionFiles(),
              QStringList({Path("a_KID.json"), Path("c.kid")}));
    const auto loaded = CInterfaceDescriptionController::LoadInterfaceDescriptions();
    ASSERT_EQ(loaded->size(), 2);
    // The two identifiers tell the sources apart: 2100 comes from the JSON fixture, 1500 from the
    // default identification block used for c.kid.
    EXPECT_EQ(loaded->at(0)->GetIdentification().GetDeviceIdentification().GetDeviceIdentifier(), 2100);
    EXPECT_EQ(loaded->at(1)->GetIdentification().GetDeviceIdentification().GetDeviceIdentifier(), 1500);
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(", ").toStdString();
}

TEST_F(CInterfaceDescriptionControllerTest, MarkerInFolderPathMakesEveryJsonFileACandidate)
{
    // QTemporaryDir replaces just the trailing run of X, so the letters KID stay in the path. The
    // file name itself has no marker, which in an ordinary folder would keep it off the list.
    QTemporaryDir marked(QDir::tempPath() + QStringLiteral("/descKIDXXXXXX"));
    ASSERT_TRUE(marked.isValid());
    UseFolder(marked.path());
    WriteJson(QStringLiteral("plain.json"));
    EXPECT_EQ(CInterfaceDescriptionController::ListInterfaceDescriptionFiles(),
              QStringList({Path("plain.json")}));
}

TEST_F(CInterfaceDescriptionControllerTest, MissingFolderGivesNothing)
{
    // An absent folder gives a valid, empty list and no message, so a caller may use the result
    // without checking for the folder first.
    UseFolder(m_folder.path() + QStringLiteral("/absent"));
    EXPECT_TRUE(CInterfaceDescriptionController::LoadInterfaceDescriptions()->isEmpty());
    EXPECT_TRUE(Messages().isEmpty());
}

namespace {
// One root version and the outcome it must have. For refused rows readAsVersionTwo is not looked
// at.
struct TVersionCase
{
    const char* name;
    const char* version; // null: no attribute
    int code;
    bool readAsVersionTwo;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of the row
// type.
void PrintTo(const TVersionCase& row, std::ostream* os) { *os << row.name; }

// Of the integers tried, 1 alone gets the older layout; 0 and 3 are read like 2. A missing
// attribute or a word refuses the file.
const TVersionCase kVersionCases[] = {
    {"One", "1", kReadOk, false},
    {"Two", "2", kReadOk, true},
    {"Three", "3", kReadOk, true},
    {"Zero", "0", kReadOk, true},
    {"Absent", nullptr, kReadRejected, false},
    {"Word", "two", kReadRejected, false},
};

class CInterfaceDescriptionVersionTest : public CInterfaceDescriptionControllerTest,
                                         public ::testing::WithParamInterface<TVersionCase>
{
};

// The page sets HideMnemonic to true, which makes the flag show the layout used: version 2 yields
// true, while version 1 passes over the element and yields false.
TEST_P(CInterfaceDescriptionVersionTest, RootVersionChoosesTheReader)
{
    const QString version = GetParam().version ? QString::fromUtf8(GetParam().version) : QString();
    const QString path = Write(QStringLiteral("v.kid"), InterfaceXml(version, kFlaggedPage).toUtf8());
    InterfaceStructure read;
    QString error;
    EXPECT_EQ(CInterfaceDescriptionController::ReadInterfaceDescriptionFile(path, read, &error),
              GetParam().code);
    if (GetParam().code == kReadOk) {
        const auto screen = read.GetCategories()->at(0)->GetScreens()->at(0);
        EXPECT_EQ(screen->GetScreenInformation().GetHideMnemonic(), GetParam().readAsVersionTwo);
        return;
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(CInterfaceDescriptionController::LoadInterfaceDescriptions()->isEmpty());
    // The space after the colon marks a failure in reading. The file was therefore listed first: a
    // bad version does not keep a well-formed interface file off the list.
    EXPECT_EQ(Messages(), QStringList({QStringLiteral("Error: ") + path}));
}

INSTANTIATE_TEST_SUITE_P(Versions, CInterfaceDescriptionVersionTest, ::testing::ValuesIn(kVersionCases),
                         [](const auto& row) { return std::string(row.param.name); });
} // namespace

TEST_F(CInterfaceDescriptionControllerTest, FailedFilesAreReportedAndLoadingGoesOn)
{
    // This is well-formed JSON, so it passes the listing and is refused in reading.
    const QString json =
        Write(QStringLiteral("broken_KID.json"), "{\"Identification\": {\"Device_ID\": 1, "
                                                 "\"Firmware_Version\": 1}, \"Categories\": [], "
                                                 "\"Monitoring\": {}, \"PAs\": []}");
    // Holds the same content as the a_KID.json that loads elsewhere, so its name alone gets it
    // refused, together with the files that do not parse.
    const QString upper = WriteJson(QStringLiteral("UPPER_KID.JSON"));
    const QString good = Write(QStringLiteral("a-good.kid"), InterfaceXml(QStringLiteral("2")).toUtf8());
    const QString malformed =
        Write(QStringLiteral("b-malformed.kid"), "<Interface version=\"2\"><Categories>");
    const QString badList =
        Write(QStringLiteral("c-bad-list.kid"),
              InterfaceXml(QStringLiteral("2"), QStringLiteral("<Order><I/></Order>")).toUtf8());

    // Messages come in two forms, "Error:" plus path from listing and "Error: " plus path from
    // reading. Listing ends before reading starts, so the malformed file is reported ahead of
    // broken_KID.json.
    const auto loaded = CInterfaceDescriptionController::LoadInterfaceDescriptions();
    ASSERT_EQ(loaded->size(), 1);
    EXPECT_EQ(loaded->at(0)->GetIdentification().GetVersion(), 3);
    // Files that do not parse are reported while listing, the rest while reading.
    EXPECT_EQ(Messages(),
              QStringList({QStringLiteral("Error:") + upper, QStringLiteral("Error:") + malformed,
                           QStringLiteral("Error: ") + json, QStringLiteral("Error: ") + badList}));
    // The log says why each one was left out.
    const QString log = LogText();
    EXPECT_TRUE(log.contains(QStringLiteral("Interface description %1 left out").arg(malformed)));
    EXPECT_TRUE(log.contains(QStringLiteral("Interface description %1 left out").arg(badList)));
    EXPECT_TRUE(log.contains(QStringLiteral("Interface description %1 left out").arg(json)));
    EXPECT_FALSE(log.contains(good));
    // The user is told of them together (the main window, once per start): every file, each with why.
    const QStringList leftOut = CInterfaceDescriptionController::LeftOutFiles();
    ASSERT_EQ(leftOut.size(), 4) << leftOut.join('\n').toStdString();
    const QStringList order{upper, malformed, json, badList};
    for (int i = 0; i < order.size(); ++i) {
        // The prefix is the path plus two characters, so an entry longer than size() + 2 has a
        // reason after it. For a path of 20 characters that means at least 23.
        EXPECT_TRUE(leftOut.at(i).startsWith(order.at(i) + QStringLiteral(": ")) &&
                    leftOut.at(i).size() > order.at(i).size() + 2)
            << leftOut.at(i).toStdString();
    }
    // A later load tells of its own files only.
    QFile::remove(malformed);
    QFile::remove(badList);
    QFile::remove(json);
    QFile::remove(upper);
    (void)CInterfaceDescriptionController::LoadInterfaceDescriptions();
    // Each load starts the list afresh. The good file is still there, so this load does read
    // something.
    EXPECT_TRUE(CInterfaceDescriptionController::LeftOutFiles().isEmpty());
}

// The empty CategoryInformation gives three messages but does not refuse the file; the empty item
// in Order does that. The sink must get the three node messages first and the verdict fourth.
TEST_F(CInterfaceDescriptionControllerTest, NodeMessagesReachTheSinkBeforeTheFileVerdict)
{
    const QString path =
        Write(QStringLiteral("partial.kid"),
              InterfaceXml(QStringLiteral("2"),
                           QStringLiteral("<Categories><C><CategoryInformation/></C></Categories>"
                                          "<Order><I/></Order>"))
                  .toUtf8());
    EXPECT_TRUE(CInterfaceDescriptionController::LoadInterfaceDescriptions()->isEmpty());
    // The plus binds tighter than the shift operator, so text and path are appended as one string.
    EXPECT_EQ(Messages(), InterfaceTest::Missing({"Description", "ExpandedName", "UniqueIdentifier"})
                              << QStringLiteral("Error: ") + path);
}

// Clears the sink that SetUp installed. The bare root still loads, since a missing node is
// reported without refusing the file, and the log line adds the path that the sink's text does not
// carry.
TEST_F(CInterfaceDescriptionControllerTest, WithoutSinkMessagesGoToTheLog)
{
    CInterfaceDescriptionController::SetMessageSink({});
    const QString path = Write(QStringLiteral("x.kid"), "<Interface version=\"2\"/>");
    ASSERT_EQ(CInterfaceDescriptionController::LoadInterfaceDescriptions()->size(), 1);
    EXPECT_TRUE(
        LogText().contains(QStringLiteral("Interface description %1: Error in node: Version").arg(path)));
}

// The file loads despite two remarks, which take different ways: the missing TimeFormat goes to
// the message sink, while the remark on the P element goes to the log and must not appear among
// the messages.
TEST_F(CInterfaceDescriptionControllerTest, ShiftedProgramIsLogged)
{
    const QString path =
        Write(QStringLiteral("ras.kid"),
              InterfaceXml(QStringLiteral("2"),
                           QStringLiteral("<RAS><TotalPrograms>1</TotalPrograms><SegmentsByProgram>"
                                          "1</SegmentsByProgram><TimeBase>T</TimeBase><P><StartSP>S"
                                          "</StartSP><NextProgram>N</NextProgram></P></RAS>"))
                  .toUtf8());
    ASSERT_EQ(CInterfaceDescriptionController::LoadInterfaceDescriptions()->size(), 1);
    EXPECT_EQ(Messages(), InterfaceTest::Missing({"TimeFormat"}));
    EXPECT_TRUE(LogText().contains(QStringLiteral("Interface description %1: /Interface/RAS/P").arg(path)))
        << LogText().toStdString();
}

// The sink is called directly on the loading thread, not posted to the thread that installed it.
// Otherwise a loader could stall while the other thread waits in join().
TEST_F(CInterfaceDescriptionControllerTest, LoaderThreadHandsMessagesOnWithoutWaiting)
{
    Write(QStringLiteral("a.kid"), "<Interface version=\"2\"/>");
    Write(QStringLiteral("b.kid"), "<Interface version=\"2\"><Order><I/></Order></Interface>");
    SharedList<InterfaceStructure> loaded;
    std::thread::id loaderThread;
    std::thread loader([&]() {
        loaderThread = std::this_thread::get_id();
        loaded = CInterfaceDescriptionController::LoadInterfaceDescriptions();
    });
    // join() also makes the writes to loaded and loaderThread visible here, so neither needs the
    // lock.
    loader.join();
    ASSERT_EQ(loaded->size(), 1);
    const std::lock_guard lock(m_mutex);
    // One of the five is the verdict on b.kid. The fixed count also keeps the loop below from
    // passing over an empty list.
    ASSERT_EQ(m_messages.size(), 5);
    for (const std::thread::id id : m_sinkThreads) {
        EXPECT_EQ(id, loaderThread);
    }
}

TEST_F(CInterfaceDescriptionControllerTest, CataloguePairsDescriptionsOfTheFolder)
{
    Write(QStringLiteral("device.kdd"), ReaderTest::Wrap(ReaderTest::Physical(QStringLiteral("HR_A"))));
    Device device;
    ASSERT_EQ(CDeviceDescriptionController::ReadDeviceDescriptionFile(Path("device.kdd"), device),
              CDeviceDescriptionController::kReadOk);
    // The interface descriptions are built from the identity the device reader returned, so they
    // match whatever the helper's XML holds.
    const DeviceIdentification id = device.GetIdentification();
    const QString identification = QStringLiteral(
        "<Identification><Version>%1</Version><DeviceIdentification><DeviceIdentifier>%2"
        "</DeviceIdentifier><DeviceFirmwareVersion>%3</DeviceFirmwareVersion><DeviceHardwareVersion>%4"
        "</DeviceHardwareVersion><DeviceVersion>%5</DeviceVersion></DeviceIdentification>"
        "</Identification>");
    // Each arg() fills the lowest-numbered place left, so the calls must follow the order %1 to
    // %5: interface version, identifier, firmware, hardware, device version.
    auto withVersion = [&](int interfaceVersion, int firmware) {
        return InterfaceXml(QStringLiteral("2"), kFlaggedPage,
                            identification.arg(interfaceVersion)
                                .arg(id.GetDeviceIdentifier())
                                .arg(firmware)
                                .arg(id.GetHardwareVersion())
                                .arg(id.GetVersion()))
            .toUtf8();
    };
    Write(QStringLiteral("m-newer.kid"), withVersion(2, id.GetFirmwareVersion()));
    Write(QStringLiteral("n-older.kid"), withVersion(1, id.GetFirmwareVersion()));
    // Has the highest interface version, 9, but a firmware version one too high. It must neither
    // add an entry nor be chosen.
    Write(QStringLiteral("o-other-firmware.kid"), withVersion(9, id.GetFirmwareVersion() + 1));

    CDescriptionsController::BuildCatalogue();
    const auto devices = CDescriptionsController::GetDeviceList();
    ASSERT_EQ(devices->size(), 2); // one entry per matching interface description
    // Versions 2 and 1 both match the device, and version 2 is handed out. The single category
    // shows that the structure came from the file and is not an empty default.
    const InterfaceStructure chosen = CDescriptionsController::GetInterfaceStructure(*devices->at(0));
    EXPECT_EQ(chosen.GetIdentification().GetVersion(), 2);
    EXPECT_EQ(chosen.GetCategories()->size(), 1);
    EXPECT_TRUE(Messages().isEmpty());
}

namespace {
struct TLeftOutCase
{
    const char* name;
    const char* file;
    const char* content;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TLeftOutCase& row, std::ostream* os) { *os << row.name; }

// NoVersion is well-formed and fails over its missing attribute; the other rows do not parse. Both
// ways of being refused must end in the same log form.
const TLeftOutCase kLeftOutCases[] = {
    {"Empty", "empty.kid", ""},
    {"CutXml", "cut.kid", "<Interface version=\"2\"><Categories><C><CategoryInfor"},
    {"NoVersion", "no-version.kid", "<Interface/>"},
    {"CutJson", "cut_KID.json", "{\"Identification\": {\"Device_ID\": 1,"},
};

class CInterfaceDescriptionLeftOutTest : public CInterfaceDescriptionControllerTest,
                                         public ::testing::WithParamInterface<TLeftOutCase>
{
};

// Without a sink, messages go to the log as well, so a refused file could be named twice: by its
// message and by the line with the reason. Filtering on the path must leave exactly one line.
TEST_P(CInterfaceDescriptionLeftOutTest, WithoutAReceiverAFileLeftOutIsOneLogLineWithItsReason)
{
    CInterfaceDescriptionController::SetMessageSink({});
    const QString path = Write(QString::fromLatin1(GetParam().file), QByteArray(GetParam().content));
    EXPECT_TRUE(CInterfaceDescriptionController::LoadInterfaceDescriptions()->isEmpty());
    const QStringList lines = LogText().split(QLatin1Char('\n')).filter(path);
    ASSERT_EQ(lines.size(), 1) << LogText().toStdString();
    const QString leftOut = QStringLiteral("Interface description %1 left out: ").arg(path);
    ASSERT_TRUE(lines.at(0).startsWith(leftOut)) << lines.at(0).toStdString();
    EXPECT_GT(lines.at(0).size(), leftOut.size()); // the reason follows
}

INSTANTIATE_TEST_SUITE_P(Files, CInterfaceDescriptionLeftOutTest, ::testing::ValuesIn(kLeftOutCases),
                         [](const auto& row) { return std::string(row.param.name); });
} // namespace
