// What the firmware screen decides without a window: the files offered, the online list read by
// position, the servers and archive members accepted.

#include "session/CFirmwareSources.h"

#include <QtCore/QScopeGuard>

#include <gtest/gtest.h>

#include "services/CLogController.h"

namespace {
using namespace CFirmwareSources;

// The last argument selects the extension: ".hex" when false, ".cbin" when true. The extension is
// compared with case, so ".HEX" is refused, while blanks around the model name are ignored. An
// empty model offers nothing; it must not act as a wildcard that lets every file through.
TEST(CFirmwareSourcesTest, OffersOnlyTheDevicesExtensionAndModel)
{
    EXPECT_TRUE(IsCandidate(QStringLiteral("Q6110_v110.hex"), QStringLiteral(" Q6110 "), false));
    EXPECT_FALSE(IsCandidate(QStringLiteral("Q6110_v110.HEX"), QStringLiteral("Q6110"), false));
    EXPECT_FALSE(IsCandidate(QStringLiteral("Q6110_v110.cbin"), QStringLiteral("Q6110"), false));
    EXPECT_FALSE(IsCandidate(QStringLiteral("Q7120_v100.hex"), QStringLiteral("Q6110"), false));
    EXPECT_TRUE(IsCandidate(QStringLiteral("Q6110_v110.cbin"), QStringLiteral("Q6110"), true));
    EXPECT_FALSE(IsCandidate(QStringLiteral("Q6110_v110.hex"), QString(), false));
}

// With the flag false both ".hex" and ".cbin" are offered here, whereas IsCandidate takes only
// ".hex" for the same flag. With the flag true ".hex" is still refused. Case, model name and empty
// model are treated as in IsCandidate, and a model name may contain a space.
TEST(CFirmwareSourcesTest, TheLibrarysListingAlsoOffersSerialImagesToADeviceWithoutRack)
{
    EXPECT_TRUE(IsLibraryCandidate(QStringLiteral("Marlox Connect_v123.cbin"),
                                   QStringLiteral("Marlox Connect"), false));
    EXPECT_TRUE(IsLibraryCandidate(QStringLiteral("Q6110_v110.hex"), QStringLiteral("Q6110"), false));
    EXPECT_FALSE(IsLibraryCandidate(QStringLiteral("Q6110_v110.hex"), QStringLiteral("Q6110"), true));
    EXPECT_FALSE(IsLibraryCandidate(QStringLiteral("Q6110_v110.CBIN"), QStringLiteral("Q6110"), false));
    EXPECT_FALSE(IsLibraryCandidate(QStringLiteral("Q7120_v100.cbin"), QStringLiteral("Q6110"), false));
    EXPECT_FALSE(IsLibraryCandidate(QStringLiteral("Q6110_v110.cbin"), QString(), false));
}

// The first element yields one version: the dot is dropped from "1.10" to give "110", and the
// archive name "fw_q6110_v110.zip" is offered as "fw_q6110_v110.hex". Its address is written with
// escaped slashes, which JSON decoding turns into plain ones.
TEST(CFirmwareSourcesTest, ReadsVersionsByPositionWithTheFilesOwnName)
{
    const QByteArray list = R"({"Versoes":[
        {"z":0,"v":"1.10","d":"x","a":"fw_q6110_v110.zip","u":"https:\/\/updates.example\/fw\/fw_q6110_v110.zip"},
        {"z":0,"v":"1.20","d":"x","a":"../outside.zip","u":"https://updates.example/fw/o.zip"},
        {"z":0,"v":"1.30","d":"x","a":"short.zip"}]})";
    const auto versions = ParseOnlineList(list);
    ASSERT_TRUE(versions.has_value());
    ASSERT_EQ(versions->size(), 1); // a folder part and a missing member drop their element
    EXPECT_EQ(versions->at(0).version, QStringLiteral("110"));
    EXPECT_EQ(versions->at(0).fileName, QStringLiteral("fw_q6110_v110.hex"));
    EXPECT_EQ(versions->at(0).address, QUrl(QStringLiteral("https://updates.example/fw/fw_q6110_v110.zip")));
    // The picked file name is mapped back to its index in the list, with -1 when no version has
    // that name.
    EXPECT_EQ(FindPickedVersion(*versions, QStringLiteral("fw_q6110_v110.hex")), 0);
    EXPECT_EQ(FindPickedVersion(*versions, QStringLiteral("fw_q6110_v999.hex")), -1);
    // Text that is not JSON gives no list at all, while a valid but empty array gives a list
    // without entries, so a caller can tell a bad answer from a server with nothing to offer.
    EXPECT_FALSE(ParseOnlineList("not json").has_value());
    EXPECT_TRUE(ParseOnlineList(R"({"Versoes":[]})")->isEmpty());
}

// Only the root object's own "Versoes" lists firmware: an array of that name inside another member
// lists other files, wherever it is written. An element that is no object is skipped with a log line,
// and the versions beside it stay.
struct TListCase
{
    const char* name;
    const char* text;
    QStringList archives; // empty with valid false: no list at all
    bool valid;
    // Whether a log line mentioning "Versoes" is expected.
    bool logsASkip;
};
void PrintTo(const TListCase& row, std::ostream* out) { *out << row.name; }
// The first three rows would mislead a plain text search for the key: it would stop at the nested
// array, or at the quoted name inside the "Nota" string. In the last row a number, a string and an
// array stand between two good elements, and both of those must come out in their written order.
const TListCase kListCases[] = {
    {"NestedArrayBeforeTheRootMember",
     R"({"Outro":{"Versoes":[{"z":0,"v":"9","d":"x","a":"other.zip","u":"https://u.example/other.zip"}]},
         "Versoes":[{"z":0,"v":"1.10","d":"x","a":"fw_v110.zip","u":"https://u.example/fw_v110.zip"}]})",
     {"fw_v110.zip"}, true, false},
    {"OnlyANestedArray",
     R"({"Outro":{"Versoes":[{"z":0,"v":"9","d":"x","a":"other.zip","u":"https://u.example/other.zip"}]}})",
     {}, false, false},
    {"NameInAStringBeforeTheMember",
     R"({"Nota":"see \"Versoes\": [", "Versoes":[{"z":0,"v":"2","d":"x","a":"fw_v2.zip","u":"https://u.example/fw_v2.zip"}]})",
     {"fw_v2.zip"}, true, false},
    {"BadElementsBesideGoodOnes",
     R"({"Versoes":[{"z":0,"v":"1","d":"x","a":"fw_v1.zip","u":"https://u.example/fw_v1.zip"}, 7, "text", [1],
                    {"z":0,"v":"2","d":"x","a":"fw_v2.zip","u":"https://u.example/fw_v2.zip"}]})",
     {"fw_v1.zip", "fw_v2.zip"}, true, true},
};
class CFirmwareSourcesListTest : public ::testing::TestWithParam<TListCase>
{
};

TEST_P(CFirmwareSourcesListTest, ReadsTheRootObjectsVersionsOnly)
{
    const TListCase& row = GetParam();
    QStringList logged;
    // The sink holds a reference to the local list and stays installed until it is replaced.
    CLogController::SetLogSink([&logged](const QString& line) { logged << line; });
    // A failing ASSERT returns from the test early, so the sink is removed by a guard. The guard
    // is declared after the list and therefore runs before the list is destroyed, which keeps the
    // sink from writing to a dead object.
    const auto restore = qScopeGuard([] { CLogController::SetLogSink({}); });
    const auto versions = ParseOnlineList(QByteArray(row.text));
    ASSERT_EQ(versions.has_value(), row.valid);
    // An absent list is the correct result for the row with only a nested array, so the archives
    // are compared only when there is a list.
    if (versions) {
        QStringList archives;
        for (const OnlineVersion& version : *versions) {
            archives << version.archiveName;
        }
        EXPECT_EQ(archives, row.archives);
    }
    // Filtering on the key keeps unrelated log lines from counting as a skip. The complete log is
    // printed if the expectation fails.
    EXPECT_EQ(!logged.filter(QStringLiteral("Versoes")).isEmpty(), row.logsASkip) << logged.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Lists, CFirmwareSourcesListTest, ::testing::ValuesIn(kListCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Plain http is accepted only for loopback names, with or without a port, and ftp is refused.
// IsOnServer then ties a download to the chosen server by scheme, host and port: the last address
// has the right scheme and host but port 8443 in place of the https default, so it does not match.
TEST(CFirmwareSourcesTest, AcceptsHttpsServersAndPlainHttpOnThisMachineOnly)
{
    EXPECT_TRUE(IsAcceptableServer(QUrl(QStringLiteral("https://updates.example/"))));
    EXPECT_TRUE(IsAcceptableServer(QUrl(QStringLiteral("http://127.0.0.1:8081/"))));
    EXPECT_TRUE(IsAcceptableServer(QUrl(QStringLiteral("http://localhost/"))));
    EXPECT_FALSE(IsAcceptableServer(QUrl(QStringLiteral("http://updates.example/"))));
    EXPECT_FALSE(IsAcceptableServer(QUrl(QStringLiteral("ftp://updates.example/"))));
    const QUrl server(QStringLiteral("https://updates.example/"));
    EXPECT_TRUE(IsOnServer(QUrl(QStringLiteral("https://updates.example/fw/a.zip")), server));
    EXPECT_FALSE(IsOnServer(QUrl(QStringLiteral("http://updates.example/fw/a.zip")), server));
    EXPECT_FALSE(IsOnServer(QUrl(QStringLiteral("https://other.example/fw/a.zip")), server));
    EXPECT_FALSE(IsOnServer(QUrl(QStringLiteral("https://updates.example:8443/fw/a.zip")), server));
}

// The result is the full target path, or an empty string when the member must not be unpacked.
// "sub/../../fw.hex" begins inside the folder, but the second ".." climbs out to /tmp/fw.hex, so
// looking at the start of the name is not enough. "sub/" names a folder and leaves no file to
// write.
TEST(CFirmwareSourcesTest, UnpacksOnlyMembersThatStayInTheirFolder)
{
    EXPECT_EQ(MemberTarget(QStringLiteral("/tmp/dl"), QStringLiteral("fw.hex")),
              QStringLiteral("/tmp/dl/fw.hex"));
    EXPECT_EQ(MemberTarget(QStringLiteral("/tmp/dl"), QStringLiteral("sub/fw.hex")),
              QStringLiteral("/tmp/dl/sub/fw.hex"));
    EXPECT_TRUE(MemberTarget(QStringLiteral("/tmp/dl"), QStringLiteral("../fw.hex")).isEmpty());
    EXPECT_TRUE(MemberTarget(QStringLiteral("/tmp/dl"), QStringLiteral("/etc/fw.hex")).isEmpty());
    EXPECT_TRUE(MemberTarget(QStringLiteral("/tmp/dl"), QStringLiteral("sub/../../fw.hex")).isEmpty());
    EXPECT_TRUE(MemberTarget(QStringLiteral("/tmp/dl"), QStringLiteral("sub/")).isEmpty());
}

TEST(CFirmwareSourcesTest, TheUnpackedFileKeepsItsOwnNameAndExtension)
{
    const QString cbin = QStringLiteral("/tmp/dl/Q40M12_v305.cbin");
    const QString notes = QStringLiteral("/tmp/dl/readme.txt");
    // The list offers the archive's name with ".hex" (in any case); the archive holds the serial image.
    EXPECT_EQ(UnpackedFirmware({notes, cbin}, QStringLiteral("Q40M12_V305.hex")), cbin);
    // A lone unpacked file is taken even if its name differs. With two files and no matching name
    // the choice would be a guess, so the result is empty, although only one of them has a
    // firmware extension.
    EXPECT_EQ(UnpackedFirmware({cbin}, QStringLiteral("other.hex")), cbin);
    EXPECT_TRUE(UnpackedFirmware({notes, cbin}, QStringLiteral("other.hex")).isEmpty());
    EXPECT_TRUE(UnpackedFirmware({}, QStringLiteral("Q40M12_v305.hex")).isEmpty());
}

// The path must equal an entry's port name, and the number comes from that entry. 12 is neither
// the entry's position nor a digit in its path, so it cannot have been derived from either. An
// unknown or empty path gives 0, which here means that no port was found.
TEST(CFirmwareSourcesTest, PortNumberComesFromTheRegistryByDevicePath)
{
    std::vector<SerialPortEntry> ports(2);
    ports[0].portNumber = 3;
    qstrcpy(ports[0].portName, "/dev/ttyUSB0");
    ports[1].portNumber = 12;
    qstrcpy(ports[1].portName, "/dev/serial/by-id/usb-adapter");
    EXPECT_EQ(PortNumberForPath(ports, QStringLiteral("/dev/serial/by-id/usb-adapter")), 12);
    EXPECT_EQ(PortNumberForPath(ports, QStringLiteral("/dev/ttyUSB1")), 0);
    EXPECT_EQ(PortNumberForPath(ports, QString()), 0);
}
} // namespace
