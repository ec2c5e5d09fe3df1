// The shared look of the rows that close a list (programs, steps, channels): buttons at the left, the
// counter at the right. Main thread.
#pragma once

#include <initializer_list>

#include <QtCore/QString>

class QFrame;
class QLabel;
class QPushButton;

namespace CAddRowLayout {
/// Places the buttons (200 px wide each, the width of a longer caption when it needs more) and the
/// counter (100 px, centred) in a 50 px row.
void Arrange(QFrame& row, std::initializer_list<QPushButton*> buttons, QLabel& counter);
/// The counter's initial text with its "0/" replaced by the count and "/".
QString CounterText(const QString& initial, int count);
} // namespace CAddRowLayout
