// Answers modal dialogs in tests, so that code which calls exec() runs without a person. Arm an answer
// before the code that opens the dialog; a timer on the main thread finds the dialog once it is the
// active modal window and plays the steps on it, one per event-loop turn.
//
//   auto answer = TestSupport::AnswerNextDialog({TestSupport::Type("1234"),
//   TestSupport::Press("ButtonPositive")}); const int result = prompt.exec();
//   EXPECT_TRUE(answer->Finished());
//
// Answers are served in the order they were armed. An answer takes the first active modal window that
// no earlier answer is still holding, so a dialog opened from inside another (a message raised by an
// Apply) goes to the next answer. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

namespace TestSupport {
/// One thing a person does to the dialog.
struct DialogStep
{
    enum class Kind
    {
        Accept,      ///< QDialog::accept()
        Reject,      ///< QDialog::reject()
        CloseWindow, ///< the window's close box
        Press,       ///< click the visible, enabled button named by object name or shown text
        Type,        ///< replace the text of a line edit, key by key (validators and lengths apply)
        Inspect,     ///< call a function with the dialog (check what it shows)
    };
    Kind kind = Kind::Accept;
    QString target; ///< Press: button; Type: field object name, empty for the focused field
    QString text;   ///< Type: the text
    std::function<void(QWidget*)> inspect;
};

DialogStep Accept();
DialogStep Reject();
DialogStep CloseWindow();
/// A button by object name ("ButtonPositive"), else by its text without '&', any letter case ("OK").
DialogStep Press(const QString& button);
/// Types into the named line edit; with no name, into the focused line edit of the dialog, else its
/// first visible, enabled one. An empty text clears the field.
DialogStep Type(const QString& text, const QString& field = {});
DialogStep Inspect(std::function<void(QWidget*)> inspect);
/// Copies the text the program's message dialog (or a QMessageBox) shows into *shown.
DialogStep ReadMessage(QString* shown);

/// What became of one armed answer.
class DialogAnswer
{
public:
    /// A dialog was found.
    bool Found() const { return m_found; }
    /// Every step was played (a step after the dialog closed is not).
    bool Finished() const { return m_finished; }
    /// Object name and window title of the dialog that was answered.
    QString DialogObjectName() const { return m_dialogObjectName; }
    QString DialogTitle() const { return m_dialogTitle; }
    /// Problems met (no dialog in time, a button or field not found); each also fails the test.
    QStringList Errors() const { return m_errors; }

private:
    friend class DialogAnswerDriver;
    QString m_dialogObjectName;
    QString m_dialogTitle;
    QStringList m_errors;
    bool m_found = false;
    bool m_finished = false;
};

/// Arms an answer for the next modal dialog. timeoutMs bounds the wait for the dialog to appear.
std::shared_ptr<const DialogAnswer> AnswerNextDialog(std::vector<DialogStep> steps, int timeoutMs = 30000);

/// Drops answers still waiting (call at the end of a test whose dialog did not appear).
void CancelDialogAnswers();

/// Number of armed answers not yet finished.
int PendingDialogAnswers();

/// From now on a modal window that runs its own event loop (exec()) while no armed answer waits for it
/// fails the running case at once and is dismissed (rejected), so that the case ends instead of hanging
/// in that loop. The shared test main calls it.
void FailUnansweredDialogs();

/// While one lives, modal windows that come with no answer armed are left alone: the case answers them
/// itself (a watcher that plays a whole run of dialogs). Nests.
class ScopedOwnDialogAnswers
{
public:
    ScopedOwnDialogAnswers();
    ~ScopedOwnDialogAnswers();
    ScopedOwnDialogAnswers(const ScopedOwnDialogAnswers&) = delete;
    ScopedOwnDialogAnswers& operator=(const ScopedOwnDialogAnswers&) = delete;
};
} // namespace TestSupport
