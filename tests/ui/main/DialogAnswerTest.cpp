/*
 * Checks the helper that answers modal dialogs while exec() blocks the test. A script of steps is
 * armed before exec() and played on the dialog once it shows; a dialog opened from inside another
 * takes the next armed script. The failure paths, namely a missing button, a dialog without a
 * script and a script without a dialog, are caught with EXPECT_NONFATAL_FAILURE and must end by
 * themselves instead of blocking. The subject is a small dialog that accepts one particular text.
 */
#include "support/DialogAnswer.h"

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {
// A dialog with a field and an Apply button that refuses until the field holds "ok".
class PickyDialog : public QDialog
{
public:
    PickyDialog()
    {
        // The name is reported by DialogObjectName() and also appears in the failure text for a
        // dialog without an answer.
        setObjectName(QStringLiteral("PickyDialog"));
        auto* layout = new QVBoxLayout(this);
        edtValue = new QLineEdit(this);
        edtValue->setObjectName(QStringLiteral("edtValue"));
        // Four characters let "okay" in whole, so the refused text can be typed without being cut
        // to something else.
        edtValue->setMaxLength(4);
        layout->addWidget(edtValue);
        // The ampersand marks the shortcut letter. A test presses this button as "apply", so the
        // lookup by text has to disregard both the ampersand and the case.
        btnApply = new QPushButton(QStringLiteral("&Apply"), this);
        btnApply->setObjectName(QStringLiteral("btnApply"));
        layout->addWidget(btnApply);
        // The attempt is counted before the text is checked, so refused presses count too.
        connect(btnApply, &QPushButton::clicked, this, [this] {
            ++attempts;
            if (edtValue->text() == QStringLiteral("ok")) {
                accept();
            }
        });
    }

    QLineEdit* edtValue = nullptr;
    QPushButton* btnApply = nullptr;
    int attempts = 0;
};

TEST(DialogAnswerTest, AcceptAndRejectGiveTheirResults)
{
    PickyDialog accepted;
    const auto first = TestSupport::AnswerNextDialog({TestSupport::Accept()});
    EXPECT_EQ(accepted.exec(), QDialog::Accepted);
    EXPECT_TRUE(first->Finished());
    EXPECT_EQ(first->DialogObjectName(), QStringLiteral("PickyDialog"));

    PickyDialog rejected;
    const auto second = TestSupport::AnswerNextDialog({TestSupport::CloseWindow()});
    EXPECT_EQ(rejected.exec(), QDialog::Rejected);
    EXPECT_TRUE(second->Finished());
}

TEST(DialogAnswerTest, TypesKeyByKeyAndPressesByNameOrText)
{
    PickyDialog dialog;
    QString seen;
    // Traced: "okay" is typed and the first press is refused, so Inspect still finds the dialog
    // open. Typing "ok" then has to replace the old text, as appending to a full field would leave
    // "okay". The second press accepts, which makes two attempts.
    const auto answer = TestSupport::AnswerNextDialog({
        TestSupport::Type(QStringLiteral("okay")), // the focused field; the length limit applies
        TestSupport::Press(QStringLiteral("btnApply")),
        TestSupport::Inspect([&seen](QWidget* shown) { seen = shown->findChild<QLineEdit*>()->text(); }),
        TestSupport::Type(QStringLiteral("ok"), QStringLiteral("edtValue")),
        TestSupport::Press(QStringLiteral("apply")),
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(answer->Finished());
    EXPECT_EQ(seen, QStringLiteral("okay"));
    EXPECT_EQ(dialog.attempts, 2);
}

TEST(DialogAnswerTest, ADialogOpenedFromAnotherGoesToTheNextAnswer)
{
    PickyDialog outer;
    // Qt runs slots in the order they were connected, so the dialog's own check comes first and
    // this message follows on each press, even the accepted one. Two presses thus need two message
    // answers.
    QObject::connect(outer.btnApply, &QPushButton::clicked, &outer, [&outer] {
        QMessageBox::warning(&outer, QStringLiteral("Refused"), QStringLiteral("Type ok"));
    });
    const auto outerAnswer = TestSupport::AnswerNextDialog({
        TestSupport::Press(QStringLiteral("btnApply")),
        TestSupport::Type(QStringLiteral("ok")),
        TestSupport::Press(QStringLiteral("btnApply")),
    });
    // Answers are taken in the order they were armed: the outer dialog first, then the message of
    // the refused press, then that of the accepted press.
    const auto firstMessage = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("OK"))});
    const auto secondMessage = TestSupport::AnswerNextDialog({TestSupport::Accept()});
    EXPECT_EQ(outer.exec(), QDialog::Accepted);
    EXPECT_TRUE(outerAnswer->Finished());
    EXPECT_EQ(firstMessage->DialogTitle(), QStringLiteral("Refused"));
    EXPECT_TRUE(firstMessage->Finished());
    EXPECT_TRUE(secondMessage->Finished());
    EXPECT_EQ(TestSupport::PendingDialogAnswers(), 0);
}

TEST(DialogAnswerTest, AMissingButtonFailsTheTestAndDismissesTheDialogInsteadOfHanging)
{
    PickyDialog dialog;
    // -1 is neither Accepted nor Rejected, so the check below proves that exec() returned. The
    // macro also demands exactly one failure containing the given text.
    int result = -1;
    EXPECT_NONFATAL_FAILURE(
        {
            TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("btnAbsent"))});
            result = dialog.exec();
        },
        "no visible, enabled button \"btnAbsent\"");
    EXPECT_EQ(result, QDialog::Rejected);
}

TEST(DialogAnswerTest, ADialogWithNoAnswerArmedFailsTheTestAtOnceInsteadOfHanging)
{
    PickyDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Save changes?"));
    int result = -1;
    EXPECT_NONFATAL_FAILURE(result = dialog.exec(),
                            "A modal dialog came with no answer armed: PickyDialog \"Save changes?\"");
    EXPECT_EQ(result, QDialog::Rejected);

    // A message raised from inside an answered dialog needs its own answer as well.
    QObject::connect(dialog.btnApply, &QPushButton::clicked, &dialog, [&dialog] {
        if (dialog.edtValue->text() != QStringLiteral("ok")) {
            QMessageBox::warning(&dialog, QStringLiteral("Refused"), QStringLiteral("Type ok"));
        }
    });
    const auto outer = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("btnApply")),
                                                      TestSupport::Type(QStringLiteral("ok")),
                                                      TestSupport::Press(QStringLiteral("btnApply"))});
    // The unanswered message is reported and dismissed, and the outer script then goes on: it
    // types "ok", presses again and the dialog is accepted.
    EXPECT_NONFATAL_FAILURE(result = dialog.exec(), "\"Refused\": Type ok");
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_TRUE(outer->Finished());
}

TEST(DialogAnswerTest, ACaseThatAnswersItsOwnDialogsIsLeftAlone)
{
    PickyDialog dialog;
    // While this object lives, a dialog without an armed answer is not reported or dismissed. It
    // has to exist before exec(), because the timer accepts the dialog only after 50 ms.
    const TestSupport::ScopedOwnDialogAnswers ownAnswers;
    QTimer::singleShot(50, &dialog, [&dialog] { dialog.accept(); });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
}

TEST(DialogAnswerTest, ADialogThatNeverAppearsFailsAfterTheTimeOut)
{
    // The wait runs the event loop until the 50 ms limit has removed the answer from the pending
    // ones. Should the wait itself fail, there would be a second failure and the macro would
    // reject the case.
    EXPECT_NONFATAL_FAILURE(
        {
            const auto answer = TestSupport::AnswerNextDialog({TestSupport::Accept()}, 50);
            EXPECT_TRUE(QTest::qWaitFor([&] { return TestSupport::PendingDialogAnswers() == 0; }, 10000));
        },
        "no modal dialog appeared within 50 ms");
}
} // namespace
