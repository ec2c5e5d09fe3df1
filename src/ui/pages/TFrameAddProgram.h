// The row that closes a list of time programs: an add button and the counter "n/10". The owner
// wires the button and sets the count. Main thread.
#pragma once

#include <QtWidgets/QFrame>

class QLabel;
class QPushButton;

class TFrameAddProgram : public QFrame
{
    Q_OBJECT

public:
    TFrameAddProgram(QWidget* owner, const QString& caption);

    /// The counter shows the count in front of "/10".
    void SetCount(int count);

    QPushButton* btnAdd = nullptr;
    QLabel* lblTotalPrograms = nullptr;
};
