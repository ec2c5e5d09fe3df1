/*
 * Stores paths in a recent files list kept in an INI file, reads them back, and checks the
 * shortened text in which a path is shown. The list tests work in a temporary folder of their own,
 * so they do not depend on each other's order. They compare raw entries through IniFile, or keys
 * and paths through CRecentFiles. The last one runs Record under a file size limit.
 */
#include "session/CRecentFiles.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include "services/CLogController.h"
#include "services/IniFile.h"
#include "support/TestSupport.h"

namespace {
// The fallback text "?" keeps a key that is missing from the file apart from an entry stored as
// empty.
QStringList Entries(const QString& listFile)
{
    const IniFile file(listFile);
    QStringList values;
    for (int index = 0; index < CRecentFiles::kEntryCount; ++index) {
        values << file.ReadString(QStringLiteral("FILES"), QString::number(index), QStringLiteral("?"));
    }
    return values;
}

QStringList Numbered(const char* prefix, int count)
{
    QStringList paths;
    for (int index = 0; index < count; ++index) {
        paths << QStringLiteral("/w/%1%2.orvc").arg(QLatin1String(prefix)).arg(index);
    }
    return paths;
}

struct TRecordCase
{
    const char* name;
    QStringList before; // entries "0" to "9"
    const char* opened;
    QStringList after;
};

void PrintTo(const TRecordCase& row, std::ostream* out) { *out << row.name; }

// Fills up with null strings, which QString compares as equal to empty text read from the file.
QStringList Padded(QStringList entries)
{
    while (entries.size() < CRecentFiles::kEntryCount) {
        entries << QString();
    }
    return entries;
}

// Must stand above kRecordCases: objects in one source file are initialised in order, and the
// table copies from this list. Entry 0, f0, is the newest and f9 the oldest.
const QStringList kTen = Numbered("f", 10);

// On a full list a new path takes entry 0, f0 to f8 move down one, and f9 falls out. A path stored
// in the same spelling keeps its place. In another letter case it replaces the old spelling but
// goes to the top: f0 to f2 move down one, while f4 to f9 stay.
const TRecordCase kRecordCases[] = {
    {"NewFileOnAnEmptyList", Padded({}), "/w/new.orvc", Padded({"/w/new.orvc"})},
    {"NewFileMovesEveryEntryDown", Padded({"/w/a.orvc", "/w/b.orvc"}), "/w/new.orvc",
     Padded({"/w/new.orvc", "/w/a.orvc", "/w/b.orvc"})},
    {"FullListDropsTheOldest", kTen, "/w/new.orvc", QStringList{"/w/new.orvc"} + kTen.mid(0, 9)},
    {"ExactEntryLeavesTheListAlone", kTen, "/w/f3.orvc", kTen},
    {"OtherLetterCaseMovesToTheTopAsTyped", kTen, "/W/F3.ORVC",
     QStringList{"/W/F3.ORVC", "/w/f0.orvc", "/w/f1.orvc", "/w/f2.orvc"} + kTen.mid(4)},
};

class CRecentFilesRecordTest : public ::testing::TestWithParam<TRecordCase>
{
protected:
    QTemporaryDir m_folder;
};

TEST_P(CRecentFilesRecordTest, OpenedFileBecomesEntryZero)
{
    const QString listFile = m_folder.filePath(QStringLiteral("filespath/filespath.ini"));
    ASSERT_TRUE(CRecentFiles::Clean(listFile));
    {
        // The block ends this IniFile before Record opens the same path, and the checked
        // UpdateFile stops the test if the starting entries were not written.
        IniFile file(listFile);
        for (int index = 0; index < CRecentFiles::kEntryCount; ++index) {
            file.WriteString(QStringLiteral("FILES"), QString::number(index), GetParam().before.at(index));
        }
        ASSERT_TRUE(file.UpdateFile());
    }
    ASSERT_TRUE(CRecentFiles::Record(listFile, QLatin1String(GetParam().opened)));
    EXPECT_EQ(Entries(listFile), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Lists, CRecentFilesRecordTest, ::testing::ValuesIn(kRecordCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CRecentFilesTest, TenOpenedFilesAreKeptNewestFirst)
{
    QTemporaryDir folder;
    const QString listFile = folder.filePath(QStringLiteral("filespath/filespath.ini"));
    const QStringList opened = Numbered("g", 12);
    for (const QString& path : opened) {
        ASSERT_TRUE(CRecentFiles::Record(listFile, path));
    }
    QStringList expected;
    // Twelve paths go into ten entries, so g11 comes first, g2 last, and g0 and g1 have dropped
    // out.
    for (int index = 11; index >= 2; --index) {
        expected << opened.at(index);
    }
    EXPECT_EQ(CRecentFiles::ReadPaths(listFile), expected);
}

TEST(CRecentFilesTest, CleanWritesTenEmptyKeysInOrder)
{
    QTemporaryDir folder;
    const QString listFile = folder.filePath(QStringLiteral("filespath/filespath.ini"));
    EXPECT_TRUE(CRecentFiles::ReadKeys(listFile).isEmpty());
    ASSERT_TRUE(CRecentFiles::Record(listFile, QStringLiteral("/w/a.orvc")));
    ASSERT_TRUE(CRecentFiles::Clean(listFile));
    EXPECT_EQ(CRecentFiles::ReadKeys(listFile),
              (QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    // The ten keys remain in the file, yet ReadPaths leaves out entries without text.
    EXPECT_TRUE(CRecentFiles::ReadPaths(listFile).isEmpty());
}

struct TDisplayCase
{
    const char* name;
    const char* path;
    const char* shown;
};

void PrintTo(const TDisplayCase& row, std::ostream* out) { *out << row.name; }

// Only text between the first and last separator becomes "...". With one separator, none, or two
// side by side there is nothing to hide, and the path is shown whole.
const TDisplayCase kDisplayCases[] = {
    {"Backslashes", "C:\\Work\\Line 2\\press.orvc", "C:\\...\\press.orvc"},
    {"Slashes", "/home/ana/plant/press.orvc", "/.../press.orvc"},
    {"OneSeparator", "work/press.orvc", "work/press.orvc"},
    {"NoSeparator", "press.orvc", "press.orvc"},
    {"NothingBetweenTheSeparators", "C:\\\\press.orvc", "C:\\\\press.orvc"},
    // The folder's name in the file's name stays there.
    {"FolderNameInTheFileName", "D:\\press\\press-line2.orvc", "D:\\...\\press-line2.orvc"},
    {"FolderNameInTheFirstPart", "/0/f0.orvc", "/.../f0.orvc"},
};

class CRecentFilesDisplayTest : public ::testing::TestWithParam<TDisplayCase>
{
};

TEST_P(CRecentFilesDisplayTest, HidesOnlyTheFoldersBetweenTheFirstAndLastSeparator)
{
    EXPECT_EQ(CRecentFiles::DisplayName(QString::fromUtf8(GetParam().path)),
              QString::fromUtf8(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(Paths, CRecentFilesDisplayTest, ::testing::ValuesIn(kDisplayCases),
                         [](const auto& row) { return std::string(row.param.name); });
TEST(CRecentFilesFullDiskTest, RecordThatCannotBeWrittenKeepsTheListAndIsLogged)
{
    QTemporaryDir dir;
    const QString listFile = dir.filePath(QStringLiteral("filespath.ini"));
    ASSERT_TRUE(CRecentFiles::Clean(listFile));
    ASSERT_TRUE(CRecentFiles::Record(listFile, QStringLiteral("/w/first.orvc")));
    QFile file(listFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // These bytes serve twice: their count becomes the size limit, which a list with a second path
    // exceeds, and their content must still be in the file afterwards.
    const QByteArray old = file.readAll();
    file.close();
    // 0: it said it recorded; 2: it failed without a log line naming the list.
    const int result = TestSupport::RunWithFileSizeLimit(static_cast<long>(old.size()), [&] {
        QStringList lines;
        CLogController::SetLogSink([&lines](const QString& line) { lines << line; });
        if (CRecentFiles::Record(listFile, QStringLiteral("/w/second-with-a-longer-name.orvc"))) {
            return 0;
        }
        // 1 is the wanted result: Record returned false and a log line contains the list's path.
        return lines.filter(listFile).isEmpty() ? 2 : 1;
    });
    EXPECT_EQ(result, 1);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), old);
}
} // namespace
