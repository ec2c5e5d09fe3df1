/*
 * Checks how IniFile parses, edits and saves INI text. A typical test writes a few raw bytes into
 * a temporary folder, builds an IniFile on that path, queries or changes the object, then calls
 * UpdateFile and compares the bytes on disk. Edits are accepted by the object even when its path
 * cannot be written; the failure shows when UpdateFile returns false, with its cause in
 * ErrorString. Two table-driven suites cover integer parsing and saves cut short by a file-size
 * limit, each working in a temporary folder of its own.
 */
#include "services/IniFile.h"

#include <sys/stat.h>

#include <utility>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include "services/UpdateFailureTexts.h"
#include "support/TestSupport.h"

namespace {
// googletest builds a new fixture object for each test, so tests get separate folders and may
// reuse names such as test.ini.
class IniFileTest : public ::testing::Test
{
protected:
    QString PathOf(const QString& name) const { return m_dir.filePath(name); }

    // The local QFile closes when the function returns, so the bytes are on disk before the caller
    // opens the path. The open is checked with EXPECT because the ASSERT macros return without a
    // value and cannot be used in a function that returns a string.
    QString Write(const QByteArray& bytes, const QString& name = QStringLiteral("test.ini")) const
    {
        QFile file(PathOf(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    // A file that cannot be opened reads as empty bytes, so a comparison with non-empty expected
    // text fails for it without a separate check.
    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Deletes the folder and its contents when the fixture is destroyed, so tests need no clean-up
    // of their own.
    QTemporaryDir m_dir;
};

TEST_F(IniFileTest, MissingFileReadsAsEmptyAndSavesNewFile)
{
    IniFile ini(PathOf(QStringLiteral("absent.ini")));
    EXPECT_TRUE(ini.ReadSections().isEmpty());
    EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("dflt")),
              QStringLiteral("dflt"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("A"), QStringLiteral("K"), 42), 42);
    ASSERT_TRUE(ini.WriteString(QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("v")));
    ASSERT_TRUE(ini.WriteInteger(QStringLiteral("B"), QStringLiteral("N"), -3));
    ASSERT_TRUE(ini.UpdateFile());
    // A new file gets its sections in the order of the writes, plain \n line ends and no blank
    // line between sections.
    EXPECT_EQ(Read(ini.FileName()), QByteArray("[A]\nK=v\n[B]\nN=-3\n"));
}

// A folder or a pipe where the file should be is not read (a pipe would hold the program until a writer
// comes) and never replaced by what little the object holds; the save says why, in the user's language.
TEST_F(IniFileTest, AFolderOrAPipeInPlaceOfTheFileIsNeitherReadNorReplaced)
{
    ASSERT_TRUE(UpdateFailureTexts::Load(QStringLiteral(ORVALIS_BIN_DIR "/strings"), 3));
    // The loaded texts outlive this test, so the guard resets them on every way out, including an
    // ASSERT that returns early. Otherwise later tests would meet the French wording.
    const auto english = qScopeGuard([] { UpdateFailureTexts::Reset(); });
    const QString folder = PathOf(QStringLiteral("folder.ini"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString pipe = PathOf(QStringLiteral("pipe.ini"));
    // mkfifo takes the path as native bytes, hence encodeName. Nothing ever opens the other end,
    // so a blocking open for reading would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const std::pair<QString, QString> cases[] = {
        {folder, QStringLiteral("il n'a pas pu être lu (un dossier de ce nom est à sa place), il est donc laissé tel quel")},
        {pipe, QStringLiteral("il n'a pas pu être lu (ce n'est pas un fichier ordinaire), il est donc laissé tel quel")},
    };
    for (const auto& [path, reason] : cases) {
        IniFile ini(path);
        EXPECT_TRUE(ini.ReadSections().isEmpty());
        // The edit itself succeeds although the path was not read; only the save below refuses.
        ASSERT_TRUE(ini.WriteString(QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("v")));
        EXPECT_FALSE(ini.UpdateFile());
        // Reason gives the bare cause, while ErrorString wraps it in a message that names the path
        // and ends with the same cause.
        EXPECT_EQ(ini.Reason(), reason);
        EXPECT_TRUE(ini.ErrorString().contains(path) && ini.ErrorString().endsWith(reason))
            << ini.ErrorString().toStdString();
    }
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_FALSE(QFileInfo(pipe).isFile()) << "the pipe is still there";
}

TEST_F(IniFileTest, NamesCompareWithoutCaseAndValuesAreTrimmed)
{
    // Blanks are trimmed around both key and value, but those inside a value stay: "Name= a b "
    // reads as "a b".
    IniFile ini(Write("[Preferences]\n  Language =  2  \nName= a b \n"));
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("PREFERENCES")));
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("preferences"), QStringLiteral("LANGUAGE")));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("PREFERENCES"), QStringLiteral("language"), 0), 2);
    EXPECT_EQ(ini.ReadString(QStringLiteral("preferences"), QStringLiteral("NAME"), {}),
              QStringLiteral("a b"));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("PREFERENCES"), QStringLiteral("OTHER")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("COMMUNICATION")));
}

TEST_F(IniFileTest, PresentEmptyValueIsNotTheDefault)
{
    IniFile ini(Write("[S]\nEMPTY=\n"));
    // A key with nothing after the equals sign exists, so the string default "x" is not used.
    // Empty text is not a number, however, so the integer read below falls back to 9.
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("EMPTY"), QStringLiteral("x")), QString());
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("EMPTY"), 9), 9);
}

struct TIntegerCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits or underscores.
    const char* name;
    const char* text;
    int expected;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failure would print the row as raw bytes.
void PrintTo(const TIntegerCase& row, std::ostream* os) { *os << row.name; }

// An expected -99 means the text was rejected and the default came back. Hex is taken as a 32-bit
// pattern, so 0xFFFFFFFF gives -1, while 0x100000000 needs a 33rd bit and is rejected. Decimal
// must fit a signed 32-bit int: 2147483648 is one too many. The minimum is spelled as -2147483647
// - 1 because 2147483648 does not fit an int literal.
const TIntegerCase kIntegerCases[] = {
    {"Decimal", "17", 17},
    {"Negative", "-5", -5},
    {"Plus", "+8", 8},
    {"Hex", "0x1F", 31},
    {"HexUpperPrefix", "0X10", 16},
    {"HexFullWidth", "0xFFFFFFFF", -1},
    {"HexTooWide", "0x100000000", -99},
    {"HexNoDigits", "0x", -99},
    {"HexSigned", "0x-1", -99},
    {"Text", "abc", -99},
    {"TrailingText", "12abc", -99},
    {"Decimal32Overflow", "2147483648", -99},
    {"Decimal32Min", "-2147483648", -2147483647 - 1},
    {"DecimalFraction", "1.5", -99},
};

class IniFileIntegerTest : public ::testing::TestWithParam<TIntegerCase>
{
};

TEST_P(IniFileIntegerTest, ReadsDecimalOrHexElseDefault)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("i.ini"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("[S]\nK=") + GetParam().text + "\n");
    // The object is still in scope when IniFile opens the same path, so it must be closed here to
    // flush the buffered bytes first.
    file.close();
    const IniFile ini(path);
    // No row has -99 as its text, so that result can only be the default.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("K"), -99), GetParam().expected);
}

// Names each test after its row; without this function they would be numbered by position.
INSTANTIATE_TEST_SUITE_P(Values, IniFileIntegerTest, ::testing::ValuesIn(kIntegerCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(IniFileTest, ReadBoolIsIntegerNotZero)
{
    IniFile ini(Write("[S]\nON=1\nOFF=0\nTWO=2\nBAD=yes\n"));
    // For ON, OFF and TWO the default is the opposite of the expected answer, so falling back to
    // it would fail. BAD is not an integer and MISSING is absent, so those two return their
    // defaults.
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("ON"), false));
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("OFF"), true));
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("TWO"), false));
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("BAD"), true));
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("MISSING"), false));
}

TEST_F(IniFileTest, KeepsOrderCommentsAndUnknownLinesOnSave)
{
    // With no edit made, the saved bytes must equal these exactly, down to the blanks around the
    // last equals sign and at the line's end, which a read would trim.
    const QByteArray original = "; written by hand\n"
                                "[B]\n"
                                "Z=1\n"
                                "garbage line\n"
                                "A=2\n"
                                "\n"
                                "[a]\n"
                                "; note\n"
                                "k = spaced \n";
    const QString path = Write(original);
    IniFile ini(path);
    EXPECT_EQ(ini.ReadSections(), (QStringList{QStringLiteral("B"), QStringLiteral("a")}));
    // Keys come in file order, Z before A, and the line without an equals sign is not listed.
    EXPECT_EQ(ini.ReadSection(QStringLiteral("b")), (QStringList{QStringLiteral("Z"), QStringLiteral("A")}));
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(Read(path), original);
}

TEST_F(IniFileTest, NewKeyGoesToEndOfItsSectionBeforeBlankLines)
{
    const QString path = Write("[A]\nX=1\n\n[B]\nY=2\n");
    IniFile ini(path);
    // NEW lands after X=1 and before the blank line that separates the sections. Section C does
    // not exist yet, so the next write appends it at the end of the file.
    ASSERT_TRUE(ini.WriteString(QStringLiteral("a"), QStringLiteral("NEW"), QStringLiteral("n")));
    ASSERT_TRUE(ini.WriteString(QStringLiteral("C"), QStringLiteral("K"), QStringLiteral("c")));
    ASSERT_TRUE(ini.WriteString(QStringLiteral("b"), QStringLiteral("y"), QStringLiteral("3")));
    ASSERT_TRUE(ini.UpdateFile());
    // An existing key keeps its spelling and place; only its value changes.
    EXPECT_EQ(Read(path), QByteArray("[A]\nX=1\nNEW=n\n\n[B]\nY=3\n[C]\nK=c\n"));
}

TEST_F(IniFileTest, RepeatedSectionsAndKeysAnswerTheFirst)
{
    IniFile ini(Write("[S]\nK=first\nK=second\n[s]\nK=third\nL=4\n"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("K"), {}), QStringLiteral("first"));
    // L stands only under the second header, [s], which names the same section as [S]. Lookups
    // stop at the first one, so L is not found.
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("S"), QStringLiteral("L")));
    EXPECT_EQ(ini.ReadSections(), QStringList{QStringLiteral("S")});
    // Deleting must take out both K lines of the section; removing only the first would make
    // "second" visible.
    ini.DeleteKey(QStringLiteral("S"), QStringLiteral("K"));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("S"), QStringLiteral("K")));
    // Both headers must go, or the second section would now show up in the list.
    ini.EraseSection(QStringLiteral("S"));
    EXPECT_TRUE(ini.ReadSections().isEmpty());
}

TEST_F(IniFileTest, ReadsValuesByPosition)
{
    IniFile ini(Write("[1]\nName=dev\nPort=/dev/ttyUSB0\n;c\nBaud=7\n"));
    const auto pairs = ini.ReadSectionPairs(QStringLiteral("1"));
    // ASSERT stops the test here if the list is short, before at(1) reads past its end. The
    // comment line is not counted, so Baud is the third pair.
    ASSERT_EQ(pairs.size(), 3);
    EXPECT_EQ(pairs.at(1).first, QStringLiteral("Port"));
    EXPECT_EQ(pairs.at(1).second, QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(ini.ReadSectionValues(QStringLiteral("1")),
              (QStringList{QStringLiteral("Name=dev"), QStringLiteral("Port=/dev/ttyUSB0"),
                           QStringLiteral("Baud=7")}));
    EXPECT_TRUE(ini.ReadSectionPairs(QStringLiteral("2")).isEmpty());
}

TEST_F(IniFileTest, EraseAndDeleteThenSave)
{
    const QString path = Write("[A]\nX=1\nY=2\n[B]\nZ=3\n[C]\nW=4\n");
    IniFile ini(path);
    ini.EraseSection(QStringLiteral("b"));
    ini.DeleteKey(QStringLiteral("A"), QStringLiteral("x"));
    // Deleting from a section that does not exist must change nothing.
    ini.DeleteKey(QStringLiteral("Missing"), QStringLiteral("x"));
    // C stood after the erased B, so this shows that later sections are still found once an
    // earlier one is gone.
    EXPECT_EQ(ini.ReadString(QStringLiteral("C"), QStringLiteral("W"), {}), QStringLiteral("4"));
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(Read(path), QByteArray("[A]\nY=2\n[C]\nW=4\n"));
}

TEST_F(IniFileTest, AddedSectionStaysEmptyAndLeavesAnExistingOneAlone)
{
    const QString path = Write("[A]\nX=1\n");
    IniFile ini(path);
    // The name matches [A] without regard to case, so the call returns true and adds no second
    // header.
    EXPECT_TRUE(ini.AddSection(QStringLiteral("a")));
    EXPECT_TRUE(ini.AddSection(QStringLiteral("EMPTY")));
    // Written as it is, this name would produce two header lines, so it is refused.
    EXPECT_FALSE(ini.AddSection(QStringLiteral("B]\n[C")));
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(Read(path), QByteArray("[A]\nX=1\n[EMPTY]\n"));
    EXPECT_TRUE(IniFile(path).SectionExists(QStringLiteral("empty")));
}

TEST_F(IniFileTest, ValuesCannotInjectLinesAndBadNamesAreRefused)
{
    const QString path = PathOf(QStringLiteral("inject.ini"));
    IniFile ini(path);
    // Each line break in the value is saved as one space, with \r\n counting as a single break, so
    // the text stays on its own line and reads back as "a [X] EVIL=1".
    ASSERT_TRUE(
        ini.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("a\r\n[X]\nEVIL=1")));
    EXPECT_FALSE(ini.WriteString(QStringLiteral("S]\n[T"), QStringLiteral("K"), QStringLiteral("v")));
    // A line "A=B=v" could not be told from key A holding "B=v". An empty key and one that begins
    // with a bracket, which would look like a header, are refused below as well.
    EXPECT_FALSE(ini.WriteString(QStringLiteral("S"), QStringLiteral("A=B"), QStringLiteral("v")));
    EXPECT_FALSE(ini.WriteString(QStringLiteral("S"), QStringLiteral(""), QStringLiteral("v")));
    EXPECT_FALSE(ini.WriteString(QStringLiteral("S"), QStringLiteral("[K"), QStringLiteral("v")));
    ASSERT_TRUE(ini.UpdateFile());
    const IniFile reread(path);
    EXPECT_EQ(reread.ReadSections(), QStringList{QStringLiteral("S")});
    EXPECT_EQ(reread.ReadString(QStringLiteral("S"), QStringLiteral("K"), {}),
              QStringLiteral("a [X] EVIL=1"));
}

TEST_F(IniFileTest, Utf8BomAndWindowsLineEndings)
{
    // The three leading bytes are the UTF-8 byte order mark. It must be skipped, or the first line
    // would not begin with a bracket. The save drops the mark but keeps \r\n, also for the line it
    // adds.
    const QString path = Write("\xEF\xBB\xBF[S]\r\nName=Ação\r\n");
    IniFile ini(path);
    EXPECT_EQ(ini.ReadString(QStringLiteral("s"), QStringLiteral("name"), {}), QString::fromUtf8("Ação"));
    ASSERT_TRUE(ini.WriteString(QStringLiteral("S"), QStringLiteral("New"), QString::fromUtf8("ü")));
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(Read(path), QByteArray("[S]\r\nName=Ação\r\nNew=ü\r\n"));
}

TEST_F(IniFileTest, SaveFailureIsReportedAndOldFileKept)
{
    // The parent folder does not exist, and the save fails rather than create it.
    IniFile noFolder(PathOf(QStringLiteral("missing/sub.ini")));
    ASSERT_TRUE(noFolder.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v")));
    EXPECT_FALSE(noFolder.UpdateFile());
    EXPECT_FALSE(noFolder.ErrorString().isEmpty());

    // A path that is a folder exists but cannot be read as a file: it must not be replaced.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder.ini")));
    IniFile folder(PathOf(QStringLiteral("folder.ini")));
    EXPECT_FALSE(folder.UpdateFile());
    EXPECT_TRUE(QFileInfo(PathOf(QStringLiteral("folder.ini"))).isDir());
}

// A save that meets a full disk (here: the file-size limit) must fail and keep the old file whole,
// whether the text is smaller than the file's write buffer or larger.
struct TLimitCase
{
    const char* name;
    int valueBytes; // size of the one value written
    long limit;     // bytes a file may grow to
};
void PrintTo(const TLimitCase& row, std::ostream* out) { *out << row.name; }
// The text written is the value plus 7 bytes for "[S]", "K=" and two line ends. So 400 makes 407
// bytes against a limit of 100, and 100000 makes 100007 against 99000, which runs out only near
// the end.
const TLimitCase kLimitCases[] = {
    {"SmallTextNothingFits", 40, 0},
    {"SmallTextCut", 400, 100},
    {"LargeTextCut", 100000, 30000},
    {"LargeTextCutNearItsEnd", 100000, 99000},
};

class IniFileLimitTest : public ::testing::TestWithParam<TLimitCase>
{
protected:
    QTemporaryDir m_dir;
};

TEST_P(IniFileLimitTest, SaveOverLimitFailsAndKeepsOldFile)
{
    const QString path = m_dir.filePath(QStringLiteral("old.ini"));
    const QByteArray old("[S]\nK=old\n");
    {
        // The inner block closes the file, so the old text is on disk before the limited save
        // starts.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(old), old.size());
    }
    const int result = TestSupport::RunWithFileSizeLimit(GetParam().limit, [&] {
        IniFile ini(path);
        (void)ini.WriteString(QStringLiteral("S"), QStringLiteral("K"),
                              QString(GetParam().valueBytes, QLatin1Char('x')));
        // The outcome leaves the limited run as a number and is checked outside it; 1 is the
        // wanted one, a failed save that gives a reason.
        if (ini.UpdateFile()) {
            return 0;
        }
        return ini.ErrorString().isEmpty() ? 2 : 1;
    });
    EXPECT_EQ(result, 1) << "0: the save said it succeeded; 2: it failed without a reason";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), old);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.ini")})
        << "no temporary file is left behind";
}

INSTANTIATE_TEST_SUITE_P(Limits, IniFileLimitTest, ::testing::ValuesIn(kLimitCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(IniFileTest, MalformedLinesAreSkipped)
{
    // K stands before any header and belongs to no section. "[Open" counts as a header even
    // without its closing bracket. "=nokey" and "noequals" yield no key, and "[]" starts a section
    // with an empty name that takes B.
    IniFile ini(Write("K=before any section\n[Open\nA=1\n=nokey\nnoequals\n[]\nB=2\n"));
    EXPECT_EQ(ini.ReadSections(), (QStringList{QStringLiteral("Open"), QString()}));
    EXPECT_EQ(ini.ReadSection(QStringLiteral("Open")), QStringList{QStringLiteral("A")});
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Open"), QStringLiteral("K")));
}
} // namespace
