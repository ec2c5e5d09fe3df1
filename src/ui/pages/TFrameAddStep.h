// The row that closes a list of program steps: an add button and the counter "n/9". The owner
// wires the button and sets the count. Main thread.
#pragma once

#include <QtWidgets/QFrame>

class QLabel;
class QPushButton;

class TFrameAddStep : public QFrame
{
    Q_OBJECT

public:
    TFrameAddStep(QWidget* owner, const QString& caption);

    /// The counter shows the count in front of "/9".
    void SetCount(int count);

    QPushButton* btnAdd = nullptr;
    QLabel* lblTotalSteps = nullptr;
};
