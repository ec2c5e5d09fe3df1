// A section title row of a list page (50 pixels high, bold caption at the bottom centre). Main thread.
#pragma once

#include <QtWidgets/QFrame>

class QLabel;

class TFrameTitle : public QFrame
{
    Q_OBJECT

public:
    TFrameTitle(QWidget* owner, const QString& caption);

    QLabel* pnlTitle = nullptr;
};
