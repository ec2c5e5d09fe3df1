// Helpers of the screenshot tool's screens: the scratch user data of a language, settling a window,
// a main window on the state a shot needs, and what a person does (clicks, answers to dialogs).
#pragma once

#include <functional>
#include <memory>

#include <QtCore/QString>

class QTimer;
class QWidget;
class TFormMain;

namespace ScreenshotSupport {
/// "pt", "en", "es", "fr".
QString LanguageCode(int language);
/// Writes the scratch preferences for the language (no first-run notice) and sets the language, Qt's own
/// texts included.
void PrepareUserData(int language);
/// Puts the program back in the state it starts in, with its user data in a new folder under root and
/// the language set: every state is then drawn the same alone as in a full run.
void BeginState(int language, const QString& root);
/// Lets shown windows lay out and paint.
void Settle();
/// A main window shown with its descriptions loaded (from no files: the shots need no catalogue).
TFormMain* LoadedMainWindow();
/// The main window on its model selection (state 2) over the shipped descriptions beside the tool, read
/// by the program's readers; the first model is selected, as the screen selects it.
TFormMain* ModelSelectionWindow();
/// Presses and releases the mouse button at the middle of the widget.
void Click(QWidget* target, Qt::MouseButton button = Qt::LeftButton);
/// Answers every modal dialog that opens with the named button, as a person would, until the returned
/// timer is deleted.
std::unique_ptr<QTimer> AnswerDialogs(const QString& buttonName);
/// From the time limit on, closes every modal dialog that opens unanswered and calls refused, until the
/// returned timer is deleted.
std::unique_ptr<QTimer> RefuseModalDialogsAfter(int timeLimitMs, std::function<void()> refused);
} // namespace ScreenshotSupport
