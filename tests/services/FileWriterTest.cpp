#include "services/FileWriter.h"

#include <cerrno>
#include <functional>
#include <memory>

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include "services/CConfigurationController.h"
#include "services/CFilesControllerFavorites.h"
#include "services/CFilesControllerUsage.h"
#include "services/CLogController.h"
#include "services/MemoryPasswordStore.h"
#include "services/UpdateFailureTexts.h"
#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"

namespace {
// What a child process tells by its exit code.
constexpr int kReportedSuccess = 0;
constexpr int kReportedFailure = 1;
constexpr int kFailedSilently = 2;

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void WriteOld(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QStringList FilesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files); }

// A write that meets a full disk, here the file-size limit, fails with a reason and keeps the old file:
// text within the file's write buffer (lost on commit by a plain QSaveFile), beyond it, and cut near
// its end. The last row shows that the limit alone does not fail a write that fits.
struct TWriterCase
{
    const char* name;
    int contentBytes;
    long limit;
    int chunkBytes; // 0: one WriteFile call; else Open, Write in chunks, Commit
    bool fits;
};
void PrintTo(const TWriterCase& row, std::ostream* out) { *out << row.name; }
const TWriterCase kWriterCases[] = {
    {"SmallNothingFits", 50, 0, 0, false},
    {"SmallCut", 500, 100, 0, false},
    {"SmallCutInChunks", 500, 100, 7, false},
    {"BufferSizedCut", 16384, 16000, 0, false},
    {"LargeCut", 200000, 50000, 0, false},
    {"LargeCutInChunks", 200000, 50000, 4096, false},
    {"LargeCutAtItsLastByte", 200000, 199999, 0, false},
    {"LargeFitsExactly", 200000, 200000, 4096, true},
};

class FileWriterLimitTest : public ::testing::TestWithParam<TWriterCase>
{
protected:
    QTemporaryDir m_dir;
};

TEST_P(FileWriterLimitTest, WritesWholeOrKeepsOldFile)
{
    const TWriterCase& row = GetParam();
    const QString path = m_dir.filePath(QStringLiteral("target.txt"));
    const QByteArray old("the old text\n");
    WriteOld(path, old);
    QByteArray content(row.contentBytes, 'a');
    for (int i = 0; i < content.size(); i += 61) {
        content[i] = '\n';
    }
    const int result = TestSupport::RunWithFileSizeLimit(row.limit, [&] {
        QString error;
        bool ok = false;
        if (row.chunkBytes == 0) {
            ok = FileWriter::WriteFile(path, content, &error);
        } else {
            FileWriter writer(path);
            ok = writer.Open();
            for (int at = 0; ok && at < content.size(); at += row.chunkBytes) {
                ok = writer.Write(content.mid(at, row.chunkBytes));
            }
            // A later write after a failure must fail too, and the commit with it.
            ok = writer.Commit() && ok;
            error = writer.ErrorString();
        }
        if (ok) {
            return kReportedSuccess;
        }
        return error.contains(path) ? kReportedFailure : kFailedSilently;
    });
    EXPECT_EQ(result, row.fits ? kReportedSuccess : kReportedFailure);
    EXPECT_EQ(ReadAll(path), row.fits ? content : old);
    EXPECT_EQ(FilesIn(m_dir.path()), QStringList{QStringLiteral("target.txt")}) << "nothing left beside it";
}

INSTANTIATE_TEST_SUITE_P(Limits, FileWriterLimitTest, ::testing::ValuesIn(kWriterCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(FileWriterTest, FailedNewFileIsNotCreated)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.txt"));
    EXPECT_EQ(TestSupport::RunWithFileSizeLimit(10,
                                                [&] {
                                                    return FileWriter::WriteFile(path, QByteArray(100, 'x'))
                                                               ? kReportedSuccess
                                                               : kReportedFailure;
                                                }),
              kReportedFailure);
    EXPECT_TRUE(FilesIn(dir.path()).isEmpty());
}

TEST(FileWriterTest, WriterDroppedWithoutCommitKeepsOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.txt"));
    WriteOld(path, "old");
    {
        FileWriter writer(path);
        ASSERT_TRUE(writer.Open());
        ASSERT_TRUE(writer.Write(QByteArray("new")));
    }
    EXPECT_EQ(ReadAll(path), QByteArray("old"));
    EXPECT_EQ(FilesIn(dir.path()), QStringList{QStringLiteral("kept.txt")});
}

TEST(FileWriterTest, MissingFolderFailsWithReason)
{
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(FileWriter::WriteFile(dir.filePath(QStringLiteral("no/such/file.txt")), "x", &error));
    EXPECT_FALSE(error.isEmpty());
}

// Why a write failed comes from the system's error code, in the program's language: Qt's own text is
// English in every language, and often only "Unknown error". Where Qt refuses the name before any system
// call (a folder of that name), what an earlier call left in errno is not taken for the reason.
struct TReasonCase
{
    const char* name;
    int language;
    long limit;     // -1: no limit
    bool noFolder;  // the file's folder is missing
    const char* reason;
    bool folderInTheWay = false; // a folder has the file's name
    int staleCode = 0;           // errno as an earlier, unrelated call left it
};
void PrintTo(const TReasonCase& row, std::ostream* out) { *out << row.name; }
const TReasonCase kReasonCases[] = {
    {"FileSizeLimitInFrench", 3, 10, false, "le fichier dépasserait la taille permise par le système"},
    {"FileSizeLimitInPortuguese", 0, 10, false, "o arquivo ficaria maior do que o sistema permite"},
    {"MissingFolderInSpanish", 2, -1, true, "la carpeta no existe"},
    {"MissingFolderInEnglish", 1, -1, true, "the folder does not exist"},
    {"FolderInTheWayInEnglish", 1, -1, false, "a folder of that name is in the way", true, 0},
    {"FolderInTheWayInFrenchAfterAnotherFailure", 3, -1, false, "un dossier de ce nom est à sa place", true,
     ENOENT},
};
class FileWriterReasonTest : public ::testing::TestWithParam<TReasonCase>
{
protected:
    void TearDown() override { UpdateFailureTexts::Reset(); }
};

TEST_P(FileWriterReasonTest, TellsTheReasonOfTheErrorCodeInTheProgramsLanguage)
{
    const TReasonCase& row = GetParam();
    ASSERT_TRUE(UpdateFailureTexts::Load(QStringLiteral(ORVALIS_BIN_DIR "/strings"), row.language));
    QTemporaryDir dir;
    const QString path = dir.filePath(row.noFolder ? QStringLiteral("no/such/file.txt") : QStringLiteral("f.txt"));
    const QByteArray content(100, 'x');
    if (row.folderInTheWay) {
        ASSERT_TRUE(QDir().mkpath(path));
    }
    QString error;
    QString reason;
    errno = row.staleCode;
    if (row.limit >= 0) {
        const TestSupport::FileSizeLimit full(row.limit);
        EXPECT_FALSE(FileWriter::WriteFile(path, content, &error, &reason));
    } else {
        EXPECT_FALSE(FileWriter::WriteFile(path, content, &error, &reason));
    }
    EXPECT_EQ(reason, QString::fromUtf8(row.reason));
    EXPECT_TRUE(error.contains(path) && error.endsWith(reason)) << error.toStdString();
    EXPECT_FALSE(error.contains(QStringLiteral("Unknown error")) || error.contains(QStringLiteral("Erreur inconnue")));
}

INSTANTIATE_TEST_SUITE_P(Codes, FileWriterReasonTest, ::testing::ValuesIn(kReasonCases),
                         [](const auto& row) { return std::string(row.param.name); });

// A kill in the middle of a save leaves its temporary beside the file: the next save of that file
// removes those of earlier runs, and nothing else.
TEST(FileWriterTest, NextSaveRemovesTheStaleTemporariesOfItsOwnFile)
{
    QTemporaryDir dir;
    const QDir folder(dir.path());
    const QDateTime earlierRun = QDateTime::currentDateTime().addSecs(-3600);
    const auto make = [&folder](const QString& name, const QDateTime& modified) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("cut");
        file.flush(); // a later flush would set the time again
        EXPECT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    };
    make(QStringLiteral("default.ini.hWEGaf"), earlierRun); // earlier runs' temporaries: they go
    make(QStringLiteral("default.ini.YxVcqK"), earlierRun);
    make(QStringLiteral("default.ini.bak2"), earlierRun);   // no temporary's name: these stay
    make(QStringLiteral("default.ini.Ab3dEf"), earlierRun);
    make(QStringLiteral("other.ini.hWEGaf"), earlierRun);   // another file's
    make(QStringLiteral("default.ini.QwErTy"), QDateTime::currentDateTime().addSecs(60)); // this run's
    ASSERT_TRUE(FileWriter::WriteFile(folder.filePath(QStringLiteral("default.ini")), "[A]\n"));
    QStringList left = FilesIn(dir.path());
    left.sort();
    EXPECT_EQ(left, (QStringList{"default.ini", "default.ini.Ab3dEf", "default.ini.QwErTy", "default.ini.bak2",
                                 "other.ini.hWEGaf"}));
}

// Every kind of file the services keep, written while the disk is full: the old file stays, the caller
// learns of the failure, and the log names the file (the screens tell only of what the user asked for).
struct TKindCase
{
    const char* name;
    std::function<QString()> target;
    std::function<bool()> save; // true when the save reported success
};
void PrintTo(const TKindCase& row, std::ostream* out) { *out << row.name; }

QStringList Programs()
{
    QStringList names;
    for (int i = 1; i <= 10; ++i) {
        names << QStringLiteral("Step program %1").arg(i);
    }
    return names;
}

const TKindCase kKindCases[] = {
    {"Favourites", [] { return CConfigurationController::GetUserDataFolder() + QStringLiteral("/fav.ini"); },
     [] {
         return CFilesController::AddFavorite(CConfigurationController::GetUserDataFolder() +
                                                  QStringLiteral("/fav.ini"),
                                              QStringLiteral("Oven"), {QStringLiteral("(SP1) Set point")}) ==
                CFilesController::kFilesOk;
     }},
    {"Preferences", [] { return CConfigurationController::GetPreferencesFileName(); },
     [] {
         QString error;
         if (CConfigurationController::SavePreferences(&error) == CConfigurationController::kConfigOk) {
             return true;
         }
         // The callers log or show this text.
         CLogController::Log(error);
         return false;
     }},
    {"UsageQueue", [] { return CFilesController::GetUsageQueueFileName(); },
     [] {
         return CFilesController::QueueUsageRecord(QStringLiteral("1,2,3"), 7) == CFilesController::kFilesOk;
     }},
    {"DeviceUsageQueue", [] { return CFilesController::GetDeviceUsageQueueFileName(); },
     [] {
         return CFilesController::QueueDeviceUsageRecord(QStringLiteral("4,5,6"), 9) ==
                CFilesController::kFilesOk;
     }},
    {"ProgramNames", [] { return CFilesController::GetProgramNamesFileName(); },
     [] {
         return CFilesController::SaveProgramNames(QStringLiteral("SN42"), Programs()) ==
                CFilesController::kFilesOk;
     }},
};

class FileWriterKindTest : public ::testing::TestWithParam<TKindCase>
{
protected:
    void SetUp() override
    {
        CConfigurationController::ResetState();
        CConfigurationController::SetPasswordStore(std::make_shared<MemoryPasswordStore>());
        CConfigurationController::SetDataRoot(m_root.path());
        ASSERT_TRUE(QDir().mkpath(CConfigurationController::GetUserDataFolder()));
    }
    void TearDown() override
    {
        CConfigurationController::SetDataRoot(QString());
        CConfigurationController::SetPasswordStore(nullptr);
        CConfigurationController::ResetState();
    }

    QTemporaryDir m_root;
};

TEST_P(FileWriterKindTest, FullDiskKeepsOldFileAndIsTold)
{
    const QString path = GetParam().target();
    // Valid for every kind and smaller than anything the save writes.
    const QByteArray old("[1]\nNAME=old\n");
    WriteOld(path, old);
    const int result = TestSupport::RunWithFileSizeLimit(static_cast<long>(old.size()), [&] {
        QStringList lines;
        CLogController::SetLogSink([&lines](const QString& line) { lines << line; });
        if (GetParam().save()) {
            return kReportedSuccess;
        }
        return lines.filter(path).isEmpty() ? kFailedSilently : kReportedFailure;
    });
    EXPECT_EQ(result, kReportedFailure)
        << "0: reported success; 2: failed without a log line naming the file";
    EXPECT_EQ(ReadAll(path), old);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileWriterKindTest, ::testing::ValuesIn(kKindCases),
                         [](const auto& row) { return std::string(row.param.name); });
} // namespace
