#include "ui/main/TFormMain.h"

#include <thread>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "services/CLogController.h"
#include "ui/main/TFormLog.h"

namespace {
TEST(TFormMainTest, LinesBeforeTheLogWindowExistsAreDropped)
{
    TFormMain form;
    form.Log(QStringLiteral("early"));
    form.show();
    ASSERT_NE(form.FormLog(), nullptr);
    form.Log(QStringLiteral("late"));
    EXPECT_EQ(form.FormLog()->Lines(), QStringList{QStringLiteral("late")});
}

TEST(TFormMainTest, WorkerThreadLinesArriveOnTheMainThread)
{
    TFormMain form;
    form.show();
    std::thread worker([] {
        CLogController::LogSeparator();
        CLogController::Log(QStringLiteral("from worker"));
    });
    worker.join();
    QTRY_COMPARE_WITH_TIMEOUT(form.FormLog()->Lines().size(), 2, 5000);
    EXPECT_EQ(form.FormLog()->Lines().at(0), QStringLiteral("-----"));
    EXPECT_TRUE(form.FormLog()->Lines().at(1).endsWith(QStringLiteral(" - from worker")));
}

TEST(TFormMainTest, LogSinkIsRemovedWithTheWindow)
{
    {
        TFormMain form;
        form.show();
    }
    EXPECT_EQ(FormMain, nullptr);
    CLogController::Log(QStringLiteral("after close")); // must not reach a destroyed window
}

struct TPathCase
{
    const char* name;
    const char* fileName; // created in a scratch folder; empty: a path that does not exist
    TFormMain::HandedOverFile kind;
};

void PrintTo(const TPathCase& row, std::ostream* os) { *os << row.name; }

const TPathCase kPathCases[] = {
    {"Configuration", "plant.orvc", TFormMain::HandedOverFile::Configuration},
    {"ConfigurationUpper", "PLANT.ORVC", TFormMain::HandedOverFile::Configuration},
    {"Favorite", "model.OrvF", TFormMain::HandedOverFile::Favorite},
    {"OtherExtension", "notes.txt", TFormMain::HandedOverFile::None},
    {"Missing", "", TFormMain::HandedOverFile::None},
};

class TFormMainHandOverTest : public ::testing::TestWithParam<TPathCase>
{
};

TEST_P(TFormMainHandOverTest, LogsAndOpensOnlyExistingConfigurationOrFavorite)
{
    QTemporaryDir folder;
    QString path = folder.path() + QStringLiteral("/absent.orvc");
    if (*GetParam().fileName != '\0') {
        path = folder.path() + QLatin1Char('/') + QString::fromLatin1(GetParam().fileName);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    TFormMain form;
    form.show();
    QSignalSpy opened(&form, &TFormMain::OpenFileRequested);
    form.HandOverReceived(QFile::encodeName(path));

    EXPECT_EQ(form.FormLog()->Lines(), QStringList{QStringLiteral("Message received: ") + path});
    if (GetParam().kind == TFormMain::HandedOverFile::None) {
        EXPECT_EQ(opened.count(), 0);
    } else {
        ASSERT_EQ(opened.count(), 1);
        EXPECT_EQ(opened.at(0).at(0).toString(), path);
        EXPECT_EQ(opened.at(0).at(1).value<TFormMain::HandedOverFile>(), GetParam().kind);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, TFormMainHandOverTest, ::testing::ValuesIn(kPathCases),
                         [](const auto& row) { return std::string(row.param.name); });
} // namespace
