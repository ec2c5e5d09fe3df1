// One row of a list of time programs or of program steps: its text and the edit and delete pictures,
// which the owner binds to its handlers by the row's index. Main thread.
#pragma once

#include <QtWidgets/QFrame>

class QLabel;
class QToolButton;

class TFrameProgramOrStep : public QFrame
{
    Q_OBJECT

public:
    TFrameProgramOrStep(QWidget* owner, const QString& caption);

    QLabel* lblTag = nullptr;
    QToolButton* editButton = nullptr;
    QToolButton* deleteButton = nullptr;
};
