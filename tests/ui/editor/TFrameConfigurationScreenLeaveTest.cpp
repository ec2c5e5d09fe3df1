// Saving and leaving the configuration screen: the save dialog writes a file that reopens with the same
// values, and each answer of the unsaved-changes question does what it says (answered as a person would).
#include <cerrno>

#include <QtCore/QFile>
#include <QtTest/QTest>
#include <QtWidgets/QPlainTextEdit>

#include <gtest/gtest.h>

#include "ConfigurationFixture.h"
#include "model/Device.h"
#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "services/FileWriter.h"
#include "session/CConfigurationFileReader.h"
#include "session/CConfigurationFileWriter.h"
#include "support/DialogAnswer.h"
#include "ui/editor/TFrameConfigurationScreen.h"

using namespace ConfigurationTest;
namespace RL = CRegistersLogicController;
using namespace TestSupport;

namespace {
// Upper limit for the waits on the event loop, not a delay: qWaitFor returns as soon as its
// condition holds and gives false only when 60 s have passed.
constexpr int kBuildTimeoutMs = 60000;
const QString kModel = QStringLiteral("KC480");

// Each test starts with a shown screen whose list and basic pages are built, autosave off, and
// m_register naming a register that holds a value. The tests queue the dialog answers first and
// then make the call that opens the dialogs.
class TFrameConfigurationScreenLeaveTest : public ConfigurationFixture
{
protected:
    // A failed ASSERT in here ends the set-up; gtest then skips the test body but still runs
    // TearDown, so TearDown must cope with a screen that was never made.
    void SetUp() override
    {
        ConfigurationFixture::SetUp();
        ASSERT_TRUE(UseDevice(kModel));
        // The same folder Path() builds its names from, so the controller and the tests work in
        // one place.
        CConfigurationController::SetDirectory(m_folder.path());
        // Off, so that a file found after leaving can only come from the save dialog; the test of
        // the automatic file turns it on itself.
        CConfigurationController::SetAutoSave(0);
        m_screen = std::make_unique<TFrameConfigurationScreen>(nullptr, QStringList(), true);
        m_screen->LoadDevice();
        m_screen->SetPageEventsEnabled(true);
        m_screen->resize(1135, 600);
        m_screen->show();
        // qWaitFor processes events while it polls, which lets pages built from the event loop
        // finish.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return m_screen->AreListPagesBuilt() && m_screen->IsBasicPageBuilt(); }, kBuildTimeoutMs));
        // A writable register of the model with a value to change.
        for (const auto& reg : std::as_const(
                 *CConfigurationController::GetCurrentDevice().GetDeviceRegisters().GetRegisters())) {
            const QString id = reg->GetInformation()->GetUniqueIdentifier();
            // NoValue is ruled out because the tests change the register by adding 1 to what it
            // holds. The first match is enough, so the choice follows the order of the device's
            // register list.
            if (RL::GetValue(id) != RL::NoValue && id.startsWith(QStringLiteral("HR_"))) {
                m_register = id;
                break;
            }
        }
        ASSERT_FALSE(m_register.isEmpty());
    }

    void TearDown() override
    {
        // Answers that a failed test left in the queue are dropped first, or they would be given
        // to a dialog of a later test. The screen then goes before the base fixture is taken down,
        // the reverse of the set-up.
        CancelDialogAnswers();
        m_screen.reset();
        ConfigurationFixture::TearDown();
    }

    // Only joins the name to the folder and creates nothing, so a subfolder named here stays
    // missing. The failed save relies on that.
    QString Path(const char* name) const { return m_folder.filePath(QLatin1String(name)); }

    /// Answers the save dialog with a file name and the confirmation of the file written.
    void AnswerSaveDialog(const QString& typed, const QString& written)
    {
        // Queued in the order the dialogs come up: the file dialog, then the message naming the
        // file. The two names differ when an extension is added, as with "chosen" typed and
        // "chosen.orvc" written.
        AnswerNextDialog({Type(typed, QStringLiteral("fileNameEdit")), Accept()});
        // The name is captured by value because the step runs later, when this function has
        // already returned.
        AnswerNextDialog({Inspect([written](QWidget* dialog) {
                              EXPECT_EQ(MessageOf(dialog), CTranslationController::GetText(213) + written);
                              EXPECT_EQ(dialog->height(), 150);
                          }),
                          Press(QStringLiteral("ButtonPositive"))});
    }

    std::unique_ptr<TFrameConfigurationScreen> m_screen;
    QString m_register;
};
} // namespace

TEST_F(TFrameConfigurationScreenLeaveTest, SavedFileReopensWithTheSameValues)
{
    RL::SetValue(m_register, RL::GetValue(m_register) + 1);
    // Read back rather than computed, so the file is compared with what the controller really
    // kept.
    const int64_t saved = RL::GetValue(m_register);
    // The value went straight to the registers controller, so the test raises the flag itself
    // instead of counting on the screen to notice the edit.
    m_screen->SetValuesChanged(true);
    AnswerSaveDialog(Path("chosen"), Path("chosen.orvc"));
    m_screen->SaveConfiguration(false, false);
    // Zero means that both the file dialog and the confirmation came up; an answer still pending
    // would belong to a dialog that never appeared.
    EXPECT_EQ(PendingDialogAnswers(), 0);
    EXPECT_FALSE(m_screen->GetValuesChanged());
    ASSERT_TRUE(QFile::exists(Path("chosen.orvc"))) << "the default extension is added";

    // Without this the last comparison would pass on the value still in memory, whatever the file
    // held.
    RL::ClearValues();
    ASSERT_EQ(CConfigurationFileReader::LoadConfiguration(Path("chosen.orvc"), Catalogue(), nullptr, nullptr),
              CConfigurationFileReader::kReadOk);
    EXPECT_EQ(RL::GetValue(m_register), saved);
}

TEST_F(TFrameConfigurationScreenLeaveTest, CancelledSaveKeepsTheChangesUnsaved)
{
    m_screen->SetValuesChanged(true);
    // Only the file dialog gets an answer: after a cancel no message is expected.
    AnswerNextDialog({Reject()});
    m_screen->SaveConfiguration(false, false);
    EXPECT_EQ(PendingDialogAnswers(), 0);
    EXPECT_TRUE(m_screen->GetValuesChanged());
}

TEST_F(TFrameConfigurationScreenLeaveTest, FailedSaveIsShownAndKeepsTheChangesUnsaved)
{
    m_screen->SetValuesChanged(true);
    // Nothing creates this folder, so the write fails with ENOENT. The name already ends in .orvc,
    // and the message must give it back exactly as typed.
    const QString path = Path("missing-folder/saved.orvc");
    AnswerNextDialog({Type(path, QStringLiteral("fileNameEdit")), Accept()});
    AnswerNextDialog({Inspect([path](QWidget* dialog) {
                          // The arg() overload with two strings fills both places in one pass, so
                          // a path that itself held %2 would not be altered.
                          EXPECT_EQ(MessageOf(dialog), QStringLiteral("Unable to write to %1: %2")
                                                           .arg(path, FileWriter::ReasonOf(ENOENT)));
                          EXPECT_EQ(dialog->height(), 150);
                      }),
                      Press(QStringLiteral("ButtonPositive"))});
    m_screen->SaveConfiguration(false, false);
    EXPECT_EQ(PendingDialogAnswers(), 0);
    EXPECT_TRUE(m_screen->GetValuesChanged());
}

namespace {
struct TLeaveCase
{
    const char* name;
    const char* button; ///< nullptr: the close box
    // Matters for btnSave only, where it chooses between a typed name and a cancel. It is also the
    // expected existence of leaving.orvc, hence false in the rows that open no save dialog.
    bool saveDialogAccepted;
    // Compared inverted with GetExitCancelled(): a row that leaves expects false there.
    bool leaves;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TLeaveCase& row, std::ostream* os) { *os << row.name; }

// The answers of the unsaved-changes question. No device answers this screen, so a send fails (its
// message is closed) and the screen stays with the changes unsent.
const TLeaveCase kLeaveCases[] = {
    {"CloseBoxStays", nullptr, false, false},      {"ExitWithoutChangesLeaves", "btnExit", false, true},
    {"SaveWrittenLeaves", "btnSave", true, true},  {"SaveCancelledStays", "btnSave", false, false},
    {"SendNotDoneStays", "btnSend", false, false},
};

// Kept apart from the plain fixture because a TEST_F on a class with WithParamInterface would have
// no parameter to read.
class TFrameConfigurationScreenLeaveTableTest : public TFrameConfigurationScreenLeaveTest,
                                                public ::testing::WithParamInterface<TLeaveCase>
{
};
} // namespace

TEST_P(TFrameConfigurationScreenLeaveTableTest, EachAnswerDoesWhatItSays)
{
    const TLeaveCase& row = GetParam();
    const QString presenceName = m_register;
    // The presence must be settled before it is noted; if it arrived between the note and the last
    // check, the comparison would show a change that FrameExit did not cause.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_screen->IsRegisterPresenceReady(); }, kBuildTimeoutMs));
    const bool presenceKnown = m_screen->RegisterPresence().Presence(presenceName).has_value();
    m_screen->SetValuesChanged(true);
    if (row.button == nullptr) {
        AnswerNextDialog({CloseWindow()});
    } else {
        AnswerNextDialog({Press(QLatin1String(row.button))});
    }
    // The question's answer is already queued, so these come second. SaveWrittenLeaves ends up
    // with three: the button, the file name and the confirmation.
    if (QLatin1String(row.button ? row.button : "") == QLatin1String("btnSave")) {
        if (row.saveDialogAccepted) {
            AnswerSaveDialog(Path("leaving.orvc"), Path("leaving.orvc"));
        } else {
            AnswerNextDialog({Reject()});
        }
    }
    if (QLatin1String(row.button ? row.button : "") == QLatin1String("btnSend")) {
        AnswerNextDialog({CloseWindow()});
    }
    m_screen->FrameExit();
    EXPECT_EQ(PendingDialogAnswers(), 0);
    EXPECT_EQ(m_screen->GetExitCancelled(), !row.leaves);
    // One check serves every row: the file must exist after SaveWrittenLeaves and must be missing
    // after the others.
    EXPECT_EQ(QFile::exists(Path("leaving.orvc")), row.saveDialogAccepted);
    if (!row.leaves) {
        // Staying keeps what the screen knows about its registers.
        EXPECT_EQ(m_screen->RegisterPresence().Presence(presenceName).has_value(), presenceKnown);
        EXPECT_TRUE(m_screen->GetValuesChanged());
    } else {
        // Leaving drops the presence, so nothing may be known here even if it was before.
        EXPECT_FALSE(m_screen->RegisterPresence().Presence(presenceName).has_value());
    }
}

// The row name becomes part of the test name, so it must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Answers, TFrameConfigurationScreenLeaveTableTest, ::testing::ValuesIn(kLeaveCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(TFrameConfigurationScreenLeaveTest, LeavingAfterAWriteSavesAutomaticallyWhenAsked)
{
    // Asked of the writer, so the test follows whatever name it gives the current device's file.
    const QString automaticPath =
        CConfigurationFileWriter::AutomaticPath(CConfigurationController::GetCurrentDevice());
    // Stands for a write that never took place. It is set once and serves both exits below.
    m_screen->SetWrittenToDevice(true);

    // Nothing changed: no question; the preference off: no file.
    m_screen->FrameExit();
    EXPECT_FALSE(m_screen->GetExitCancelled());
    EXPECT_FALSE(QFile::exists(automaticPath));

    // Leaving without the changes still saves the values shown, edits included.
    CConfigurationController::SetAutoSave(1);
    RL::SetValue(m_register, RL::GetValue(m_register) + 1);
    const int64_t shown = RL::GetValue(m_register);
    m_screen->SetValuesChanged(true);
    AnswerNextDialog({Press(QStringLiteral("btnExit"))});
    m_screen->FrameExit();
    EXPECT_EQ(PendingDialogAnswers(), 0);
    EXPECT_FALSE(m_screen->GetExitCancelled());
    ASSERT_TRUE(QFile::exists(automaticPath));
    // Cleared so that the value compared can only come from the automatic file.
    RL::ClearValues();
    ASSERT_EQ(CConfigurationFileReader::LoadConfiguration(automaticPath, Catalogue(), nullptr, nullptr),
              CConfigurationFileReader::kReadOk);
    EXPECT_EQ(RL::GetValue(m_register), shown);
}

TEST_F(TFrameConfigurationScreenLeaveTest, DisarmedLeaveCheckAsksNothingAndChangesNothing)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_screen->IsRegisterPresenceReady(); }, kBuildTimeoutMs));
    const bool presenceKnown = m_screen->RegisterPresence().Presence(m_register).has_value();
    m_screen->SetValuesChanged(true);
    // Set to true beforehand, so that a FrameExit which wrote false, as it does when the screen is
    // left, would be noticed.
    m_screen->SetExitCancelled(true);
    // The other tests get the question without this call, so the check is already armed when SetUp
    // ends.
    m_screen->SetLeaveCheckArmed(false);
    // No answer is queued, since no question may appear.
    m_screen->FrameExit();
    EXPECT_TRUE(m_screen->GetExitCancelled()) << "left as it was";
    EXPECT_EQ(m_screen->RegisterPresence().Presence(m_register).has_value(), presenceKnown);
    EXPECT_TRUE(m_screen->GetValuesChanged());
}
