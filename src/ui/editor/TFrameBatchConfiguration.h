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
    // The fields' panels show a border while the mouse is over them.
    void pnlValueMouseEnter();
    void pnlValueMouseLeave();
    /// Also the password field's panel's: the panel under the mouse highlights itself.
    void AdvSmoothPanel1_MouseEnter(QFrame* panel);
    void AdvSmoothPanel1_MouseLeave(QFrame* panel);
    void AdvSmoothPanel2MouseEnter();
    void AdvSmoothPanel2MouseLeave();

    QLabel* pnlTitle = nullptr;
    QFrame* pnlCOM = nullptr;
    QFrame* pnlValue = nullptr;
    QComboBox* ComboPort = nullptr;
    QFrame* pnlOptions = nullptr;
    QRadioButton* OptionAddress = nullptr;
    QFrame* AdvSmoothPanel1 = nullptr;
    QLineEdit* edtAddress = nullptr;
    QRadioButton* OptionRange = nullptr;
    QFrame* AdvSmoothPanel2 = nullptr;
    QLineEdit* edtRange = nullptr;
    QRadioButton* OptionAutoSet = nullptr;
    QRadioButton* OptionAsk = nullptr;
    QFrame* pnlPassword = nullptr;
    QFrame* AdvSmoothPanel4 = nullptr;
    QLineEdit* edtPassword = nullptr;
    QFrame* pnlBottom = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnApply = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* Caption(QFrame* panel);
    /// A panel around the field, watched for the mouse.
    QFrame* FieldPanel(QWidget* field, const QString& name);

    std::vector<SerialPortEntry> m_portTable;
    QStringList m_portNames; // of the combo's items, in order
    bool m_passwordCheck = false;
    bool m_optionsHidden = false;
    SendToDevices m_send;
    QList<QLabel*> m_captions;
};
