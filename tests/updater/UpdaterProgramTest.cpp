// The command line of the real karvo-updater program, run offscreen with its messages answered on the
// standard output.
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>

#include "updater/UpdaterFixture.h"

namespace {
struct TCommandLineCase
{
    const char* name;
    QStringList arguments;
    const char* message; // part of the first message
    bool settingsWritten;
};

void PrintTo(const TCommandLineCase& row, std::ostream* out) { *out << row.name; }

const QString k30 = QString(30, QLatin1Char('a'));
const QString k31 = QString(31, QLatin1Char('a'));

const TCommandLineCase kCommandLineCases[] = {
    // Without a server setting the accepted command lines end at the check, which says why.
    {"NoArgumentsWorksForTessant", {}, "The update server address is not set", true},
    {"OneArgumentIsAMiscount", {QStringLiteral("app")}, "Parameter miscount", false},
    {"FourArgumentsAreAMiscount",
     {QStringLiteral("a"), QStringLiteral("en"), QStringLiteral("force"), QStringLiteral("d")},
     "Parameter miscount",
     false},
    {"NameOf30IsAccepted", {k30, QStringLiteral("en")}, "The update server address is not set", true},
    {"NameOf31IsRefused", {k31, QStringLiteral("en")}, "Some of the parameters are too long.", false},
    {"LanguageOf5IsAccepted",
     {QStringLiteral("app"), QStringLiteral("enenx")},
     "no text in the language \"ENENX\"",
     false},
    {"LanguageOf6IsRefused",
     {QStringLiteral("app"), QStringLiteral("enenxx")},
     "Some of the parameters are too long.",
     false},
    {"ForceOf30IsAccepted",
     {QStringLiteral("app"), QStringLiteral("en"), k30},
     "The update server address is not set",
     true},
    {"ForceOf31IsRefused",
     {QStringLiteral("app"), QStringLiteral("en"), k31},
     "Some of the parameters are too long.",
     false},
    {"LanguageInAnyCase",
     {QStringLiteral("app"), QStringLiteral("PtBr"), QStringLiteral("no")},
     "The update server address is not set",
     true},
};
} // namespace

class UpdaterProgramTest : public UpdaterFixture, public ::testing::WithParamInterface<TCommandLineCase>
{
};

TEST_P(UpdaterProgramTest, ChecksItsCommandLine)
{
    const QString program = ProgramPath(QStringLiteral("karvo-updater"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORVALIS_BIN_DIR "/karvo-updater"), program));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("KARVO_UPDATER_ANSWER"), QStringLiteral("ok"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(m_temp.path()); // not the program folder: it must find its files itself
    process.start(program, GetParam().arguments);
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    ASSERT_TRUE(output.startsWith(QLatin1String("KARVO Updater|"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QLatin1String(GetParam().message))) << output.toStdString();
    EXPECT_EQ(QFile::exists(IniPath()), GetParam().settingsWritten);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, UpdaterProgramTest, ::testing::ValuesIn(kCommandLineCases),
                         [](const auto& row) { return std::string(row.param.name); });
