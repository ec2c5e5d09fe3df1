// The unsaved-changes question of the configuration screen: exit without changes, send to the device
// or save to a file. Main thread; every use creates its own instance.
#pragma once

#include <QtWidgets/QDialog>

class QLabel;
class QPushButton;

class TFSaveOrSend : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kChoiceNone = 0;
    static constexpr int kChoiceExit = 1;
    static constexpr int kChoiceSave = 2;
    static constexpr int kChoiceSend = 3;

    explicit TFSaveOrSend(QWidget* owner);

    /// 0 nothing chosen (closed without a button), 1 exit, 2 save to file, 3 send to device.
    int choice = kChoiceNone;

private:
    void btnExitClick();
    void btnSaveClick();
    void btnSendClick();

    QLabel* lbMessage = nullptr;
    QPushButton* btnExit = nullptr;
    QPushButton* btnSend = nullptr;
    QPushButton* btnSave = nullptr;
};
