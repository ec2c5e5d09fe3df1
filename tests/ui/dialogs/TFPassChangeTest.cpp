// The password change frame against the simulated device: the new password reaches the device's
// password register through the configuration session, authenticated with the password the user
// showed, and a failed write is reported, not accepted.

#include "ui/dialogs/TFPassChange.h"

#include <optional>

#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>

#include "DialogsFixture.h"
#include "comm/OperationsFixture.h"
#include "ui/dialogs/TFormAux.h"

namespace {
using CommTest::kSamplePassword;

// Joins the dialog helpers with a simulated device. Run hosts one frame and plays the steps, and
// Entries builds the usual steps. The tests then compare three places: what the frame reported,
// the password the simulator holds and the one stored in CConfigurationController.
class TFPassChangeTest : public DialogsFixture, public CommTest::OperationsFixture
{
protected:
    void SetUp() override
    {
        DialogsFixture::SetUp();
        // Registers written one by one: the password register is then changed with the password
        // change requests of the session.
        Start(CommTest::TMedium::Pty, CommTest::SampleRegisters(), CommTest::SampleDevice(true, false));
        CConfigurationController::SetLanguage(kEnglish);
    }

    void TearDown() override
    {
        // The session is stopped before the dialog fixture is taken down, the reverse of the order
        // in SetUp.
        Stop();
        DialogsFixture::TearDown();
    }

    struct TOutcome
    {
        // Three outcomes are kept apart: true after a written password, false after Cancel, and no
        // value while the frame is still open after an error.
        std::optional<bool> accepted; // what the frame reported; nothing when it reported nothing
        QString error;                // the error shown when the host closed or the answer ended
        bool hostClosed = false;
    };

    /// Hosts the frame for the device's password and plays the steps; a last Reject closes the host
    /// when the frame stayed open.
    TOutcome Run(bool currentKnown, std::vector<TestSupport::DialogStep> steps)
    {
        TOutcome outcome;
        TFormAux host(nullptr);
        // The frame ends its session through the open host, which this program-wide pointer names;
        // the host resets it when it closes.
        FormAux = &host;
        auto* frame = new TFPassChange(nullptr, currentKnown, QString::number(kSamplePassword),
                                       QString::number(kSamplePassword), CommTest::SampleDevice(true, false));
        QObject::connect(frame, &TFPassChange::PasswordAccepted,
                         [&outcome](bool accepted) { outcome.accepted = accepted; });
        // From here on the host owns the frame, which was created without a parent.
        host.HostFrame(frame);
        // Reads the error while the host is still running, so the frame is alive. If the frame has
        // already closed the host, this step never runs and the error stays empty.
        steps.push_back(
            TestSupport::Inspect([&outcome, frame](QWidget*) { outcome.error = frame->ErrorText(); }));
        steps.push_back(TestSupport::Reject());
        const auto answer = TestSupport::AnswerNextDialog(std::move(steps));
        host.exec();
        // The steps are finished only if the final Reject was played. If the frame closed the host
        // first, steps are left over, which is how its own closing is recognised.
        outcome.hostClosed = !answer->Finished();
        return outcome;
    }

    static std::vector<TestSupport::DialogStep> Entries(const char* current, const char* first,
                                                        const char* second)
    {
        std::vector<TestSupport::DialogStep> steps;
        // A null pointer skips the field, for the case where its row is hidden, while an empty
        // string still types an empty entry.
        if (current != nullptr) {
            steps.push_back(
                TestSupport::Type(QString::fromUtf8(current), QStringLiteral("edtDevicePassword")));
        }
        steps.push_back(TestSupport::Type(QString::fromUtf8(first), QStringLiteral("edtPassword1")));
        steps.push_back(TestSupport::Type(QString::fromUtf8(second), QStringLiteral("edtPassword2")));
        steps.push_back(TestSupport::Press(QStringLiteral("btnApply")));
        return steps;
    }
};

TEST_F(TFPassChangeTest, WritesTheNewPasswordToTheDeviceAndReportsAcceptance)
{
    // The entries are compared as numbers: 02580 confirms 2580, and the value is stored without
    // the zero.
    const TOutcome outcome = Run(false, Entries("4711", "2580", "02580"));
    EXPECT_TRUE(outcome.hostClosed);
    EXPECT_EQ(outcome.accepted, true);
    EXPECT_EQ(simulator.Password(), 2580);
    EXPECT_EQ(CConfigurationController::GetPassword(), QStringLiteral("2580"));
}

TEST_F(TFPassChangeTest, TheChangeAuthenticatesWithTheTypedPasswordNotTheStoredOne)
{
    // The simulator expects 4711, so a session opened with the stored 1111 would be turned away
    // and the write would fail.
    CConfigurationController::SetPassword(QStringLiteral("1111"));
    const TOutcome outcome = Run(false, Entries("4711", "2580", "2580"));
    EXPECT_EQ(outcome.accepted, true);
    EXPECT_EQ(simulator.Password(), 2580);
    EXPECT_EQ(CConfigurationController::GetPassword(), QStringLiteral("2580"));
}

TEST_F(TFPassChangeTest, ALongPasswordIsTheDevicesSixteenBitWordAndStaysAccepted)
{
    // 135792 travels as its low 16 bits, 4720, which the device then holds and the program stores.
    const TOutcome outcome = Run(false, Entries("4711", "135792", "135792"));
    // 135792 minus 131072, twice 65536, leaves 4720. Device and program must agree on that value,
    // or the next session would use a password the device does not hold.
    EXPECT_EQ(outcome.accepted, true);
    EXPECT_EQ(simulator.Password(), 4720);
    EXPECT_EQ(CConfigurationController::GetPassword(), QStringLiteral("4720"));
}

TEST_F(TFPassChangeTest, AKnownCurrentPasswordNeedsNoTyping)
{
    bool rowHidden = false;
    std::vector<TestSupport::DialogStep> steps{TestSupport::Inspect([&rowHidden](QWidget* host) {
        // Has to be read while the host is running, as nothing in it is visible before or after.
        rowHidden = !host->findChild<QWidget*>(QStringLiteral("pnlDevicePassword"))->isVisible();
    })};
    for (auto& step : Entries(nullptr, "1470", "1470")) {
        steps.push_back(step);
    }
    const TOutcome outcome = Run(true, steps);
    EXPECT_TRUE(rowHidden);
    EXPECT_EQ(outcome.accepted, true);
    EXPECT_EQ(simulator.Password(), 1470);
}

TEST_F(TFPassChangeTest, AFailedWriteIsReportedAndTheFrameStaysOpen)
{
    // The device refuses every write; the stored password (another device's) stays as it was.
    CConfigurationController::SetPassword(QStringLiteral("1111"));
    simulator.SetFault({SimFault::Exception, -1, 0, 4});
    const TOutcome outcome = Run(false, Entries("4711", "2580", "2580"));
    EXPECT_FALSE(outcome.hostClosed);
    // No signal at all, rather than false, because the user can still correct the entry or try
    // again.
    EXPECT_EQ(outcome.accepted, std::nullopt);
    EXPECT_EQ(outcome.error, QStringLiteral("The new password could not be written to the device."));
    EXPECT_EQ(simulator.Password(), kSamplePassword);
    // The typed 4711 was used for the attempt, but it is not stored either; only a successful
    // write changes the stored password.
    EXPECT_EQ(CConfigurationController::GetPassword(), QStringLiteral("1111"));
}

TEST_F(TFPassChangeTest, CancelLeavesTheDeviceAndReportsRefusal)
{
    const TOutcome outcome = Run(false, {TestSupport::Press(QStringLiteral("btnCancel"))});
    EXPECT_TRUE(outcome.hostClosed);
    EXPECT_EQ(outcome.accepted, false);
    EXPECT_EQ(simulator.Password(), kSamplePassword);
    // Zero requests means that the device was not even contacted, which is stronger than an
    // unchanged password.
    EXPECT_EQ(simulator.RequestCount(), 0);
}

struct TRefusalCase
{
    const char* name;
    const char* current;
    const char* first;
    const char* second;
    const char* error;
};

void PrintTo(const TRefusalCase& row, std::ostream* os) { *os << row.name; }

// The order of the checks shows here. A wrong current password is reported although 111 and 222
// differ as well, and 04711 passes as 4711. The entries 7 and 0007 agree because both are padded
// to four digits, and then fail for their three zeros, not for their length. Ascending means steps
// of one: 9123 fails on 1, 2, 3, while 2580 is accepted elsewhere although 2, 5, 8 rises.
const TRefusalCase kRefusalCases[] = {
    {"WrongCurrentFirst", "1234", "111", "222", "The current password is wrong."},
    {"EmptyCurrent", "", "2580", "2580", "The current password is wrong."},
    {"Mismatch", "4711", "2580", "2581", "The new password and its confirmation differ."},
    {"Empty", "4711", "", "", "The password must have at least 4 digits."},
    {"Repeated", "4711", "1999", "1999", "The password must not have three equal digits in a row."},
    {"Ascending", "4711", "9123", "9123", "The password must not have three ascending digits in a row."},
    {"Descending", "4711", "9875", "9875", "The password must not have three descending digits in a row."},
    {"PaddedShortIsRepeated", "04711", "7", "0007",
     "The password must not have three equal digits in a row."},
};

class TFPassChangeRefusalTest : public TFPassChangeTest, public ::testing::WithParamInterface<TRefusalCase>
{
};

TEST_P(TFPassChangeRefusalTest, ShowsTheErrorAndWritesNothing)
{
    const TRefusalCase& row = GetParam();
    const TOutcome outcome = Run(false, Entries(row.current, row.first, row.second));
    EXPECT_FALSE(outcome.hostClosed);
    EXPECT_EQ(outcome.accepted, std::nullopt);
    EXPECT_EQ(outcome.error, QString::fromUtf8(row.error));
    // Even the wrong current password is found without asking the device, by comparing it with the
    // one handed to the frame.
    EXPECT_EQ(simulator.RequestCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Entries, TFPassChangeRefusalTest, ::testing::ValuesIn(kRefusalCases),
                         [](const auto& row) { return std::string(row.param.name); });
} // namespace
