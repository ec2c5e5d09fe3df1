#include "updater/UpdateInstaller.h"

#include "updater/UpdaterFixture.h"

namespace {
struct TStaged
{
    const char* target;                            // a single file, or the folder of an archive
    QList<std::pair<QString, QByteArray>> entries; // an archive's entries; empty for a single file
    QByteArray content;                            // a single file's content
};

struct TRefusedCase
{
    const char* name;
    QList<TStaged> update;
    const char* reason;
};

void PrintTo(const TRefusedCase& row, std::ostream* out) { *out << row.name; }

const TRefusedCase kRefusedCases[] = {
    // An archive naming a new file twice: the second rename found no new file, and the rollback had
    // already removed the kept copy of the first target, so it stayed new.
    {"NewFileTwiceInOneArchive",
     {{"data", {{"english.ksl", "one"}, {"espanol.ksl", "uno"}, {"espanol.ksl", "dos"}}, {}}},
     "twice"},
    {"InstalledFileTwiceInOneArchive",
     {{"data", {{"english.ksl", "one"}, {"english.ksl", "two"}}, {}}, {"orvalis", {}, "new program"}},
     "twice"},
    {"FileAndArchiveEntryWithOneTarget",
     {{"data/english.ksl", {}, "one"}, {"data", {{"english.ksl", "two"}}, {}}},
     "twice"},
    // The kept copy of "orvalis" is "orvalis.karvo-old": installing a file of that name overwrote the
    // copy, and the cleanup after success removed the file installed.
    {"TargetNamedLikeAKeptCopy",
     {{"orvalis.karvo-old", {}, "not a copy"}, {"orvalis", {}, "new program"}},
     "name of a file the installer writes"},
    {"TargetNamedLikeANewFile",
     {{"orvalis", {}, "new program"}, {"orvalis.karvo-new", {}, "not the new file"}},
     "name of a file the installer writes"},
};

class UpdateInstallerRefusedTest : public UpdaterFixture, public ::testing::WithParamInterface<TRefusedCase>
{
};

TEST_P(UpdateInstallerRefusedTest, RefusesBeforeAnythingChanges)
{
    WriteInstalled(QStringLiteral("orvalis"), "old program");
    WriteInstalled(QStringLiteral("data/english.ksl"), "old texts");
    const QMap<QString, QByteArray> before = Snapshot();
    QTemporaryDir staging;
    ASSERT_TRUE(staging.isValid());
    QList<UpdateInstaller::StagedFile> staged;
    QString error;
    int index = 0;
    for (const TStaged& item : GetParam().update) {
        const QString file = staging.filePath(QStringLiteral("file-%1").arg(index));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(item.entries.isEmpty() ? item.content : Zip(item.entries));
        out.close();
        if (item.entries.isEmpty()) {
            staged.append({file, QLatin1String(item.target)});
        } else {
            const QString folder = staging.filePath(QStringLiteral("archive-%1").arg(index));
            ASSERT_TRUE(QDir().mkdir(folder));
            ASSERT_TRUE(
                UpdateInstaller::ExtractArchive(file, QLatin1String(item.target), folder, &staged, &error))
                << error.toStdString();
        }
        ++index;
    }
    EXPECT_FALSE(UpdateInstaller::Install(m_program, staged, &error));
    EXPECT_TRUE(error.contains(QLatin1String(GetParam().reason))) << error.toStdString();
    EXPECT_EQ(Snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Updates, UpdateInstallerRefusedTest, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& row) { return std::string(row.param.name); });
} // namespace
