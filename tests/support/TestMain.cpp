// The one main of every test program: an offscreen application object, then GoogleTest.

#include <cstdlib>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtWidgets/QApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/DialogAnswer.h"

namespace {
// A dialog answer that a case armed but no dialog of that case took would answer the next case's
// dialog, in whatever order the cases run: each case's answers end with it.
class DialogAnswersEndWithTheirTest : public ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo& /*test*/) override { TestSupport::CancelDialogAnswers(); }
};
} // namespace

int main(int argc, char** argv)
{
    // gtest_discover_tests runs the binary without ctest's environment: set the platform here.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Without a login session (CI, containers) Qt warns on every start that it falls back to a runtime
    // folder of its own: give it such a private folder up front.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime =
            QDir::tempPath() + QStringLiteral("/orvalis-tests-runtime-") + QString::number(::getuid());
        if (QDir().mkpath(runtime) &&
            QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        }
    }
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new DialogAnswersEndWithTheirTest);
    // A dialog nobody answers would hang its case (and the whole program) in its event loop.
    TestSupport::FailUnansweredDialogs();
    return RUN_ALL_TESTS();
}
