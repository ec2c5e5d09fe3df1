// The set-up of a batch send: the USB serial port, how each device's address is chosen and the device
// password. Placed in the pop-up host by the configuration screen; Apply hands the choices to the
// batch send. Main thread.
#pragma once

#include <functional>
#include <vector>

#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtWidgets/QFrame>

#include "model/Device.h"
#include "ui/scan/CSerialPortEnumerator.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TFrameBatchConfiguration : public QFrame
{
    Q_OBJECT

public:
    static constexpr int kModeAddress = 0;
    static constexpr int kModeRange = 1;
    static constexpr int kModeAutoSet = 2;
    static constexpr int kModeAsk = 3;
    static constexpr int kModeNoOptions = 10;

    /// The choices Apply hands to the batch send.
    struct TBatchChoice
    {
        int mode = kModeNoOptions;
        bool passwordCheck = false;
        QList<uint8_t> addresses;
        QString password; // at least four digits
    };
    using SendToDevices = std::function<void(const TBatchChoice& choice)>;

    /// `enumerator`: the system's ports when null (tests give their own).
    TFrameBatchConfiguration(QWidget* owner, const Device& device, bool addressOptionsHidden,
                             const ISerialPortEnumerator* enumerator = nullptr);

    /// The batch send Apply starts (the configuration screen's); Apply closes the host afterwards.
    void SetSendToDevices(SendToDevices send) { m_send = std::move(send); }
    void TranslateCaptions();

    void btnApplyClick();
    void btnCancelClick();

    QLabel* pnlTitle = nullptr;
    QFrame* pnlCOM = nullptr;
    QComboBox* ComboPort = nullptr;
    QFrame* pnlOptions = nullptr;
    QRadioButton* OptionAddress = nullptr;
    QLineEdit* edtAddress = nullptr;
    QRadioButton* OptionRange = nullptr;
    QLineEdit* edtRange = nullptr;
    QRadioButton* OptionAutoSet = nullptr;
    QRadioButton* OptionAsk = nullptr;
    QFrame* pnlPassword = nullptr;
    QLineEdit* edtPassword = nullptr;
    QFrame* pnlBottom = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnApply = nullptr;

private:
    QLabel* Caption(QFrame* panel);

    std::vector<SerialPortEntry> m_portTable;
    QStringList m_portNames; // of the combo's items, in order
    bool m_passwordCheck = false;
    bool m_optionsHidden = false;
    SendToDevices m_send;
    QList<QLabel*> m_captions;
};
