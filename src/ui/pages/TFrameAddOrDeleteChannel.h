// The row that closes the MQTT channel list: add, delete-all and the counter "n/100". The list page
// wires the buttons and sets the count. Main thread.
#pragma once

#include <QtWidgets/QFrame>

class QLabel;
class QPushButton;

class TFrameAddOrDeleteChannel : public QFrame
{
    Q_OBJECT

public:
    TFrameAddOrDeleteChannel(QWidget* owner, const QString& addCaption, const QString& deleteCaption);

    void SetCount(int count);

    QPushButton* btnAdd = nullptr;
    QPushButton* btnDelete = nullptr;
    QLabel* lblTotalChannels = nullptr;
};
