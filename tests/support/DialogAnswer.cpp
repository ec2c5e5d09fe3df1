#include "support/DialogAnswer.h"

#include <algorithm>
#include <list>
#include <utility>

#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>

#include <gtest/gtest.h>

namespace TestSupport {
namespace {
constexpr int kTickMs = 10;

QString PlainButtonText(const QString& text)
{
    QString plain = text;
    plain.remove(QLatin1Char('&'));
    return plain.trimmed();
}

QAbstractButton* FindButton(QWidget* dialog, const QString& name)
{
    if (auto* byName = dialog->findChild<QAbstractButton*>(name)) {
        return byName;
    }
    const QList<QAbstractButton*> buttons = dialog->findChildren<QAbstractButton*>();
    for (QAbstractButton* button : buttons) {
        if (button->isVisible() && PlainButtonText(button->text()).compare(name, Qt::CaseInsensitive) == 0) {
            return button;
        }
    }
    return nullptr;
}

QLineEdit* FindField(QWidget* dialog, const QString& name)
{
    if (!name.isEmpty()) {
        return dialog->findChild<QLineEdit*>(name);
    }
    if (auto* focused = qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
        if (dialog->isAncestorOf(focused) && focused->isVisible()) {
            return focused;
        }
    }
    if (auto* focused = qobject_cast<QLineEdit*>(dialog->focusWidget())) {
        if (focused->isVisible()) {
            return focused;
        }
    }
    const QList<QLineEdit*> fields = dialog->findChildren<QLineEdit*>();
    for (QLineEdit* field : fields) {
        if (field->isVisible() && field->isEnabled()) {
            return field;
        }
    }
    return nullptr;
}

void Dismiss(QWidget* dialog)
{
    if (auto* asDialog = qobject_cast<QDialog*>(dialog)) {
        asDialog->reject();
    } else {
        dialog->close();
    }
}
} // namespace

// Plays armed answers from a chain of single-shot timers. A fresh timer is armed before each step is
// played, because a step may open a nested modal loop (a click that shows another dialog) and the
// nested dialog must be answered from inside it.
class DialogAnswerDriver
{
public:
    static DialogAnswerDriver& Instance()
    {
        static DialogAnswerDriver driver;
        return driver;
    }

    std::shared_ptr<const DialogAnswer> Arm(std::vector<DialogStep> steps, int timeoutMs)
    {
        Entry entry;
        entry.steps = std::move(steps);
        entry.timeoutMs = timeoutMs;
        entry.answer = std::make_shared<DialogAnswer>();
        entry.armed.start();
        m_entries.push_back(std::move(entry));
        Schedule();
        return m_entries.back().answer;
    }

    void Cancel() { m_entries.clear(); }

    int Pending() const { return static_cast<int>(m_entries.size()); }

    /// Whether an armed answer holds the dialog.
    bool Answers(const QWidget* dialog) const
    {
        return std::any_of(m_entries.cbegin(), m_entries.cend(),
                           [dialog](const Entry& entry) { return entry.dialog == dialog; });
    }

    /// Whether an armed answer waits for a dialog not yet found (a modal window just shown takes it).
    bool AnswerWaits() const
    {
        return std::any_of(m_entries.cbegin(), m_entries.cend(),
                           [](const Entry& entry) { return !entry.claimed; });
    }

private:
    struct Entry
    {
        std::vector<DialogStep> steps;
        std::size_t next = 0;
        int timeoutMs = 0;
        QElapsedTimer armed;
        QPointer<QWidget> dialog;
        bool claimed = false;
        std::shared_ptr<DialogAnswer> answer;
    };

    void Schedule()
    {
        if (m_scheduled || m_entries.empty()) {
            return;
        }
        m_scheduled = true;
        QTimer::singleShot(kTickMs, qApp, [this] {
            m_scheduled = false;
            Tick();
        });
    }

    static void Fail(DialogAnswer& answer, const QString& error)
    {
        answer.m_errors.append(error);
        ADD_FAILURE() << "Dialog answer: " << error.toStdString();
    }

    void Tick()
    {
        // Answers whose dialog has closed, or that waited too long, are done.
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            if (it->claimed && (it->dialog.isNull() || !it->dialog->isVisible())) {
                it = m_entries.erase(it);
            } else if (!it->claimed && it->armed.elapsed() > it->timeoutMs) {
                Fail(*it->answer, QStringLiteral("no modal dialog appeared within %1 ms").arg(it->timeoutMs));
                it = m_entries.erase(it);
            } else {
                ++it;
            }
        }
        Schedule(); // before a step runs: the step may enter a nested modal loop

        QWidget* top = QApplication::activeModalWidget();
        if (top == nullptr || !top->isVisible()) {
            return;
        }
        auto owner = m_entries.end();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->claimed && it->dialog == top) {
                owner = it;
                break;
            }
        }
        if (owner == m_entries.end()) {
            for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
                if (!it->claimed) {
                    it->claimed = true;
                    it->dialog = top;
                    it->answer->m_found = true;
                    it->answer->m_dialogObjectName = top->objectName();
                    it->answer->m_dialogTitle = top->windowTitle();
                    owner = it;
                    break;
                }
            }
            // Played from the next turn, so the dialog has finished showing first.
            return;
        }
        if (owner->steps.empty()) {
            owner->answer->m_finished = true;
            m_entries.erase(owner);
            return;
        }
        // Take the step and, when it is the last, drop the entry before playing it: the step may
        // re-enter Tick from a nested loop.
        const DialogStep step = owner->steps.at(owner->next++);
        const std::shared_ptr<DialogAnswer> answer = owner->answer;
        const QPointer<QWidget> dialog = owner->dialog;
        if (owner->next >= owner->steps.size()) {
            answer->m_finished = true;
            m_entries.erase(owner);
        }
        Play(step, dialog, *answer);
    }

    void Play(const DialogStep& step, const QPointer<QWidget>& dialog, DialogAnswer& answer)
    {
        if (dialog.isNull()) {
            return;
        }
        switch (step.kind) {
        case DialogStep::Kind::Accept:
            if (auto* asDialog = qobject_cast<QDialog*>(dialog.data())) {
                asDialog->accept();
            } else {
                dialog->close();
            }
            break;
        case DialogStep::Kind::Reject:
            Dismiss(dialog);
            break;
        case DialogStep::Kind::CloseWindow:
            dialog->close();
            break;
        case DialogStep::Kind::Press: {
            QAbstractButton* button = FindButton(dialog, step.target);
            if (button == nullptr || !button->isVisible() || !button->isEnabled()) {
                Fail(answer, QStringLiteral("no visible, enabled button \"%1\" in %2")
                                 .arg(step.target, dialog->objectName()));
                answer.m_finished = false;
                Dismiss(dialog); // a dialog left open would hang the test
                break;
            }
            button->click();
            break;
        }
        case DialogStep::Kind::Type: {
            QLineEdit* field = FindField(dialog, step.target);
            if (field == nullptr) {
                Fail(answer, QStringLiteral("no field \"%1\" in %2").arg(step.target, dialog->objectName()));
                answer.m_finished = false;
                Dismiss(dialog);
                break;
            }
            field->setFocus();
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
            if (!step.text.isEmpty()) {
                QTest::keyClicks(field, step.text);
            }
            break;
        }
        case DialogStep::Kind::Inspect:
            if (step.inspect) {
                step.inspect(dialog);
            }
            break;
        }
    }

    std::list<Entry> m_entries;
    bool m_scheduled = false;
};

namespace {
int s_ownAnswerScopes = 0;

QString DescribeWindow(const QWidget* window)
{
    QString text;
    if (const auto* box = qobject_cast<const QMessageBox*>(window)) {
        text = box->text();
    } else if (const auto* body = window->findChild<QPlainTextEdit*>(QStringLiteral("LabelText"))) {
        text = body->toPlainText(); // the program's message dialog
    }
    return QStringLiteral("%1 \"%2\"%3")
        .arg(window->objectName(), window->windowTitle(),
             text.isEmpty() ? QString() : QStringLiteral(": ") + text);
}

// Watches every window shown: a modal one that runs its own event loop (exec()) while no armed answer
// waits for it would hold that loop until a person came. A modal window a case shows without a loop of
// its own (show(), then the case clicks on it) waits for nobody.
class UnansweredDialogGuard : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || s_ownAnswerScopes > 0 || !watched->isWidgetType()) {
            return false;
        }
        auto* window = static_cast<QWidget*>(watched);
        if (!window->isWindow() || !window->isModal() || DialogAnswerDriver::Instance().AnswerWaits()) {
            return false;
        }
        // Seen from the first turn of the loops that run after the show: exec() has entered its own.
        const int shownAtLevel = QThread::currentThread()->loopLevel();
        QTimer::singleShot(0, window, [dialog = QPointer<QWidget>(window), shownAtLevel] {
            // A window shown without a loop of its own meets its first turn in a later loop, under the
            // dialog that loop belongs to.
            if (!dialog || !dialog->isVisible() || QThread::currentThread()->loopLevel() <= shownAtLevel ||
                QApplication::activeModalWidget() != dialog ||
                DialogAnswerDriver::Instance().Answers(dialog)) {
                return;
            }
            ADD_FAILURE() << "A modal dialog came with no answer armed: "
                          << DescribeWindow(dialog).toStdString();
            Dismiss(dialog);
        });
        return false;
    }
};
} // namespace

void FailUnansweredDialogs()
{
    static UnansweredDialogGuard* guard = nullptr;
    if (guard == nullptr) {
        guard = new UnansweredDialogGuard(qApp);
        qApp->installEventFilter(guard);
    }
}

ScopedOwnDialogAnswers::ScopedOwnDialogAnswers() { ++s_ownAnswerScopes; }

ScopedOwnDialogAnswers::~ScopedOwnDialogAnswers() { --s_ownAnswerScopes; }

DialogStep Accept() { return {DialogStep::Kind::Accept, {}, {}, {}}; }
DialogStep Reject() { return {DialogStep::Kind::Reject, {}, {}, {}}; }
DialogStep CloseWindow() { return {DialogStep::Kind::CloseWindow, {}, {}, {}}; }
DialogStep Press(const QString& button) { return {DialogStep::Kind::Press, button, {}, {}}; }
DialogStep Type(const QString& text, const QString& field)
{
    return {DialogStep::Kind::Type, field, text, {}};
}
DialogStep Inspect(std::function<void(QWidget*)> inspect)
{
    return {DialogStep::Kind::Inspect, {}, {}, std::move(inspect)};
}

DialogStep ReadMessage(QString* shown)
{
    return Inspect([shown](QWidget* dialog) {
        if (const auto* box = qobject_cast<const QMessageBox*>(dialog)) {
            *shown = box->text();
        } else if (const auto* body = dialog->findChild<QPlainTextEdit*>(QStringLiteral("LabelText"))) {
            *shown = body->toPlainText();
        }
    });
}

std::shared_ptr<const DialogAnswer> AnswerNextDialog(std::vector<DialogStep> steps, int timeoutMs)
{
    return DialogAnswerDriver::Instance().Arm(std::move(steps), timeoutMs);
}

void CancelDialogAnswers() { DialogAnswerDriver::Instance().Cancel(); }

int PendingDialogAnswers() { return DialogAnswerDriver::Instance().Pending(); }
} // namespace TestSupport
