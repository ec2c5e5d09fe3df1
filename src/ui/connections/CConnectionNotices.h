// The small modal dialogs of the connection screens: a short notice and the questions, built on the
// generic dialog. Main thread.
#pragma once

#include <QtCore/QString>

class QWidget;

namespace CConnectionNotices {
/// The rack question's answers (the negative button answers "no", the close box "closed").
inline constexpr int kAnswerYes = 1;
inline constexpr int kAnswerClosed = 2;
inline constexpr int kAnswerNo = 7;

/// A notice with only its positive button: caption "Orvalis", the message, shown modally.
void ShowNotice(QWidget* owner, const QString& message);
/// A yes/no question without input; true on the positive button.
bool AskYesNo(QWidget* owner, const QString& caption, const QString& message);
/// A yes/no question whose close box differs from the negative button: kAnswerYes, kAnswerNo or
/// kAnswerClosed.
int AskYesNoOrClose(QWidget* owner, const QString& caption, const QString& message);
} // namespace CConnectionNotices
