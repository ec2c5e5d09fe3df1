/*
 * Runs the modal password prompt against scripted user input and checks which result closes it.
 * Because exec() blocks until the dialog closes, each test queues its steps with AnswerNextDialog
 * first; they then type, press and inspect while exec() runs. The steps find widgets by object
 * name, so renaming one in the dialog breaks them. Texts seen while the dialog is open are copied
 * into locals by reference and compared after exec() returns.
 */
#include "ui/dialogs/TPasswordBatch.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include "DialogsFixture.h"

namespace {
class TPasswordBatchTest : public DialogsFixture
{
};

TEST_F(TPasswordBatchTest, StartsEmptyAndRefusesAnEmptyEntryWithAMessage)
{
    // The leading zeros matter: the entry 42 can match only once it is padded to four digits,
    // while 43 becomes 0043 and is refused.
    TPasswordBatch prompt(nullptr, QStringLiteral("0042"));
    EXPECT_EQ(prompt.windowTitle(), QStringLiteral("Device password"));
    EXPECT_EQ(prompt.findChild<QLabel*>(QStringLiteral("LabelText"))->text().count(QLatin1Char('\n')), 1);
    // Starts as a non-empty marker, because the expected text is empty: an inspection that never
    // ran would otherwise pass.
    QString initial = QStringLiteral("<unset>");
    QString message;
    QString messageAfterWrongEntry = QStringLiteral("<unset>");
    const auto answer = TestSupport::AnswerNextDialog({
        TestSupport::Inspect([&](QWidget* shown) {
            initial = shown->findChild<QLineEdit*>(QStringLiteral("edtPassword"))->text();
        }),
        TestSupport::Press(QStringLiteral("ButtonPositive")),
        TestSupport::Inspect([&](QWidget* shown) {
            message = shown->findChild<QLabel*>(QStringLiteral("lblMessage"))->text();
        }),
        TestSupport::Type(QStringLiteral("43")),
        TestSupport::Press(QStringLiteral("ButtonPositive")),
        TestSupport::Inspect([&](QWidget* shown) {
            // Read after the earlier empty entry had set a message, so an empty text here also
            // shows that the wrong entry cleared it.
            messageAfterWrongEntry = shown->findChild<QLabel*>(QStringLiteral("lblMessage"))->text();
            EXPECT_TRUE(shown->isVisible());
        }),
        TestSupport::Type(QStringLiteral("42")), // padded to "0042" before the comparison
        TestSupport::Press(QStringLiteral("ButtonPositive")),
    });
    EXPECT_EQ(prompt.exec(), TPasswordBatch::kResultApply);
    EXPECT_TRUE(answer->Finished());
    EXPECT_EQ(initial, QString()); // no built-in password
    EXPECT_EQ(message, QStringLiteral("Type the device's password."));
    EXPECT_EQ(messageAfterWrongEntry, QString()); // a wrong password is refused silently
    EXPECT_FALSE(prompt.Skipped());
}

struct TCloseCase
{
    const char* name;
    const char* entry;
    // A function rather than a finished step, so each test run builds its own step instead of
    // sharing one from the static table.
    TestSupport::DialogStep (*step)();
    int result;
    bool skipped;
};

void PrintTo(const TCloseCase& row, std::ostream* os) { *os << row.name; }

TestSupport::DialogStep PressCancel() { return TestSupport::Press(QStringLiteral("ButtonNegative")); }
TestSupport::DialogStep PressSkip() { return TestSupport::Press(QStringLiteral("AdvSmoothButton1")); }
TestSupport::DialogStep PressClose() { return TestSupport::CloseWindow(); }

const TCloseCase kCloseCases[] = {
    {"CancelWithWrongEntry", "9", &PressCancel, TPasswordBatch::kResultCancel, false},
    {"CancelWithEmptyEntry", "", &PressCancel, TPasswordBatch::kResultCancel, false},
    {"CloseBox", "", &PressClose, TPasswordBatch::kResultCancel, false},
    {"SkipWithWrongEntry", "9", &PressSkip, TPasswordBatch::kResultSkip, true},
    {"SkipWithEmptyEntry", "", &PressSkip, TPasswordBatch::kResultSkip, true},
};

class TPasswordBatchCloseTest : public DialogsFixture, public ::testing::WithParamInterface<TCloseCase>
{
};

TEST_P(TPasswordBatchCloseTest, CancelAndSkipCloseWhateverTheFieldHolds)
{
    // Neither 9 nor an empty entry matches this password, so no row can close the prompt by a
    // correct entry.
    TPasswordBatch prompt(nullptr, QStringLiteral("1234"));
    TestSupport::AnswerNextDialog(
        {TestSupport::Type(QString::fromUtf8(GetParam().entry)), GetParam().step()});
    EXPECT_EQ(prompt.exec(), GetParam().result);
    EXPECT_EQ(prompt.Skipped(), GetParam().skipped);
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Buttons, TPasswordBatchCloseTest, ::testing::ValuesIn(kCloseCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(TPasswordBatchTest, TheFieldTakesFourDigitsOnly)
{
    TPasswordBatch prompt(nullptr, QStringLiteral("1234"));
    QString typed;
    TestSupport::AnswerNextDialog({
        TestSupport::Type(QStringLiteral("1a2b34567")),
        TestSupport::Inspect([&](QWidget* shown) {
            typed = shown->findChild<QLineEdit*>(QStringLiteral("edtPassword"))->text();
        }),
        TestSupport::Press(QStringLiteral("ButtonPositive")),
    });
    EXPECT_EQ(prompt.exec(), TPasswordBatch::kResultApply);
    // Dropping the letters from 1a2b34567 leaves 1234567, and the limit of four keeps 1234, which
    // is the expected password and lets the prompt apply.
    EXPECT_EQ(typed, QStringLiteral("1234"));
}
} // namespace
