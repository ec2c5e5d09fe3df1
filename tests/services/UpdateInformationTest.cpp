/*
 * Checks the update information from its text form to its signature. Format() and Parse() must
 * agree on a full round trip, and Parse() must refuse each malformed or foreign text with a reason
 * that names the fault. The path rule, the version order and the check of detached signatures are
 * tested on their own, without going through Parse(). The tables hold one fault per row, so a new
 * rule is covered by adding a row.
 */
#include "services/UpdateInformation.h"

#include <gtest/gtest.h>
#include <sodium.h>

TEST(UpdateInformationTest, ReadsWhatItWrites)
{
    UpdateInformation::Information info;
    info.version = QStringLiteral("2.1.5.02");
    info.application = QStringLiteral("orvalis");
    UpdateInformation::FileEntry file;
    file.name = QStringLiteral("files/data/a b.txt");
    file.size = 5;
    file.sha256 = QByteArray(32, '\x11');
    file.target = QStringLiteral("data/a b.txt");
    info.files.append(file);
    // The same entry is changed and appended again; the list holds its own copy of the first, and
    // the second keeps that size and digest.
    file.archive = true;
    file.name = QStringLiteral("pack.zip");
    file.target = QStringLiteral("descriptors");
    info.files.append(file);

    UpdateInformation::Information read;
    QString error;
    ASSERT_TRUE(UpdateInformation::Parse(UpdateInformation::Format(info), QStringLiteral("orvalis"),
                                         UpdateInformation::Role::Update, &read, &error))
        << error.toStdString();
    EXPECT_EQ(read.version, info.version);
    // Stops the test here if an entry is missing, since the lines below index both.
    ASSERT_EQ(read.files.size(), 2);
    EXPECT_EQ(read.files[0].name, QStringLiteral("files/data/a b.txt"));
    EXPECT_EQ(read.files[0].size, 5);
    EXPECT_EQ(read.files[0].sha256, QByteArray(32, '\x11'));
    EXPECT_FALSE(read.files[0].archive);
    EXPECT_TRUE(read.files[1].archive);
    EXPECT_EQ(read.files[1].target, QStringLiteral("descriptors"));
}

struct TRefusedCase
{
    const char* name;
    QByteArray text;
    // Part of the error, enough to tell which rule refused the text.
    const char* reason;
};

void PrintTo(const TRefusedCase& row, std::ostream* out) { *out << row.name; }

// Valid openings for the rows below: kOrigin ends before the version and kHead after it, so a row
// built on them fails by the line it adds. They must stay above the table, which reads them while
// it is initialised.
const QByteArray kOrigin = "KARVO-UPDATE 1\nAPPLICATION=orvalis\nROLE=UPDATE\n";
const QByteArray kHead = kOrigin + "VERSION=2\n";
// 64 hex digits make the 32 bytes of a SHA-256.
const QByteArray kHash = QByteArray(64, 'a');

// Neighbouring rows separate rules that are easily merged. "abcd" is hex but too short, while 64
// times "z" has the right length but is not hex. "data/../../a" starts inside the folder, yet its
// second ".." climbs one level above it.
const TRefusedCase kRefusedCases[] = {
    {"Empty", "", "not an update information"},
    {"OtherHeader", "KARVO-UPDATE 2\nVERSION=1\n", "not an update information"},
    {"NoVersion", kOrigin, "no version"},
    // Signed by the same key, a text published for another program or as the program's check file is
    // not this program's update information.
    {"OtherApplication", "KARVO-UPDATE 1\nAPPLICATION=tessant\nROLE=UPDATE\nVERSION=5\n", "\"tessant\""},
    {"ApplicationInOtherCase", "KARVO-UPDATE 1\nAPPLICATION=Orvalis\nROLE=UPDATE\nVERSION=5\n",
     "\"Orvalis\""},
    {"CheckFile", "KARVO-UPDATE 1\nAPPLICATION=orvalis\nROLE=CHECK\nVERSION=5\n", "check file"},
    {"NoApplication", "KARVO-UPDATE 1\nVERSION=5\n", "names no application"},
    {"NoRole", "KARVO-UPDATE 1\nAPPLICATION=orvalis\nVERSION=5\n", "names no role"},
    {"OnlyTheHeader", "KARVO-UPDATE 1\n", "names no application"},
    // The origin comes first: a bad line after a foreign application is never read.
    {"OtherApplicationBeforeABadLine", "KARVO-UPDATE 1\nAPPLICATION=tessant\nFILE=../x\n", "\"tessant\""},
    {"TwoVersions", kHead + "VERSION=3\n", "more than one"},
    {"UnknownKey", kHead + "MODE=x\n", "unknown line"},
    {"LineWithoutKey", kHead + "hello\n", "unknown line"},
    {"TooFewFields", kHead + "FILE=a|1|" + kHash + "\n", "name|size"},
    {"NegativeSize", kHead + "FILE=a|-1|" + kHash + "|a\n", "bad size"},
    {"SizeNotANumber", kHead + "FILE=a|ten|" + kHash + "|a\n", "bad size"},
    {"ShortDigest", kHead + "FILE=a|1|abcd|a\n", "bad SHA-256"},
    {"DigestNotHex", kHead + "FILE=a|1|" + QByteArray(64, 'z') + "|a\n", "bad SHA-256"},
    {"TargetUp", kHead + "FILE=a|1|" + kHash + "|../a\n", "leaves"},
    {"TargetUpInside", kHead + "FILE=a|1|" + kHash + "|data/../../a\n", "leaves"},
    {"TargetAbsolute", kHead + "FILE=a|1|" + kHash + "|/etc/passwd\n", "leaves"},
    {"ArchiveTargetUp", kHead + "ARCHIVE=a.zip|1|" + kHash + "|..\n", "leaves"},
    {"NameUp", kHead + "FILE=../secret|1|" + kHash + "|a\n", "unsafe file name"},
};

class UpdateInformationRefusedTest : public ::testing::TestWithParam<TRefusedCase>
{
};

TEST_P(UpdateInformationRefusedTest, RefusesWithReason)
{
    UpdateInformation::Information info;
    QString error;
    EXPECT_FALSE(UpdateInformation::Parse(GetParam().text, QStringLiteral("orvalis"),
                                          UpdateInformation::Role::Update, &info, &error));
    // The reason is checked as well, because a row refused by some other rule would prove nothing
    // about its own.
    EXPECT_TRUE(error.contains(QLatin1String(GetParam().reason))) << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Texts, UpdateInformationRefusedTest, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct TPathCase
{
    const char* path;
    bool safe;
};

// The quotes make the empty path visible in a failure message.
void PrintTo(const TPathCase& row, std::ostream* out) { *out << '"' << row.path << '"'; }

class UpdateInformationPathTest : public ::testing::TestWithParam<TPathCase>
{
};

TEST_P(UpdateInformationPathTest, AcceptsOnlyPlainRelativePaths)
{
    EXPECT_EQ(UpdateInformation::IsSafeRelativePath(QString::fromUtf8(GetParam().path)), GetParam().safe);
}

// ".." is refused as a whole segment, even in "a/../b", which would stay inside the folder, but
// "dots..in.name" passes because the dots are part of a name. Empty segments are refused wherever
// they fall: "/a", "a/" and "a//b". The backslash and the drive letter are refused on every
// platform.
const TPathCase kPathCases[] = {
    {"a.txt", true},         {"data/strings/pt.ksl", true},
    {"dots..in.name", true}, {"", false},
    {"/a", false},           {"a/", false},
    {"a//b", false},         {"./a", false},
    {"a/../b", false},       {"..", false},
    {"a\\b", false},         {"C:/a", false},
    {"a\nb", false},
};

// GoogleTest allows only letters, digits and underscores in these names, so the row's index stands
// in for the path: Path3 is the empty one. A row inserted in the middle renames those after it.
INSTANTIATE_TEST_SUITE_P(Paths, UpdateInformationPathTest, ::testing::ValuesIn(kPathCases),
                         [](const auto& row) { return "Path" + std::to_string(row.index); });

TEST(UpdateInformationTest, ComparesVersionsByNumber)
{
    EXPECT_LT(UpdateInformation::CompareVersions(QStringLiteral("2.1.5.02"), QStringLiteral("2.1.5.12")), 0);
    // As text "2.10" would sort before "2.9.9"; as numbers, 10 is above 9.
    EXPECT_GT(UpdateInformation::CompareVersions(QStringLiteral("2.10"), QStringLiteral("2.9.9")), 0);
    // Missing parts count as zero, and leading zeros do not matter, so "02" equals "2".
    EXPECT_EQ(UpdateInformation::CompareVersions(QStringLiteral("2.1"), QStringLiteral("2.1.0.0")), 0);
    EXPECT_EQ(UpdateInformation::CompareVersions(QStringLiteral("2.1.5.2"), QStringLiteral("2.1.5.02")), 0);
}

TEST(UpdateInformationTest, VerifiesDetachedSignatures)
{
    // sodium_init() returns 1 when the library is already initialised, so only a negative result
    // is a failure.
    ASSERT_GE(sodium_init(), 0);
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(publicKey, secretKey);
    const QByteArray data = "KARVO-UPDATE 1\nVERSION=2\n";
    // Sized beforehand because libsodium writes straight into this buffer; the length is fixed, so
    // the call below passes no place for it.
    QByteArray signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(data.constData()), data.size(), secretKey);
    const QByteArray key(reinterpret_cast<const char*>(publicKey), sizeof(publicKey));

    EXPECT_TRUE(UpdateInformation::VerifySignature(data, signature, key));
    EXPECT_FALSE(UpdateInformation::VerifySignature(data + " ", signature, key));
    // One byte short of the 64 that a signature has.
    EXPECT_FALSE(UpdateInformation::VerifySignature(data, signature.left(63), key));
    EXPECT_FALSE(UpdateInformation::VerifySignature(data, signature, QByteArray(32, '\0')));
    EXPECT_FALSE(UpdateInformation::VerifySignature(data, signature, {}));
    // Upper-case hex is read too. Four digits are too few, and 64 times "x" has the right length
    // but no hex digit; both give an empty key.
    EXPECT_EQ(UpdateInformation::PublicKeyFromHex(QString::fromLatin1(key.toHex().toUpper())), key);
    EXPECT_TRUE(UpdateInformation::PublicKeyFromHex(QStringLiteral("abcd")).isEmpty());
    EXPECT_TRUE(UpdateInformation::PublicKeyFromHex(QString(64, QLatin1Char('x'))).isEmpty());
}
