// The serial-port settings frame: the serial port, TCP and Modbus settings of the current connection,
// shown from it at construction and stored back into it by Apply. The port list holds the present
// serial ports (by their /dev/serial/by-id names where there are any); with none present, a fixed
// list of device paths. Main thread.
#pragma once

#include <memory>

#include <QtWidgets/QWidget>

#include "ui/scan/CSerialPortEnumerator.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFrameCommunication : public QWidget
{
    Q_OBJECT

public:
    /// Lists the system's serial ports.
    explicit TFrameCommunication(QWidget* owner);
    /// Lists the ports `enumerator` gives (tests, screenshots).
    TFrameCommunication(QWidget* owner, const ISerialPortEnumerator& enumerator);

    /// Checks the settings of the controls and stores them as the current connection; a refused
    /// setting is told in a message and nothing is stored.
    bool ApplySettings();

    void btnApplyClick();
    void btnCancelClick();

private:
    void Build(const ISerialPortEnumerator& enumerator);
    void SetCaptions();
    void ShowCurrentSettings();

    QGroupBox* pnlSerial = nullptr;
    QLabel* LabelPort = nullptr;
    QLabel* LabelSecondBits = nullptr;
    QLabel* LabelDataBits = nullptr;
    QLabel* LabelParity = nullptr;
    QLabel* LabelStopBits = nullptr;
    QComboBox* ComboPort = nullptr;
    QComboBox* ComboSecondBits = nullptr;
    QComboBox* ComboDataBits = nullptr;
    QComboBox* ComboParity = nullptr;
    QComboBox* ComboStopBits = nullptr;
    QGroupBox* pnlTCP = nullptr;
    QLabel* LabelTCPProtocol = nullptr;
    QLabel* LabelTCPPort = nullptr;
    QLabel* LabelTCPAdress = nullptr;
    QComboBox* ComboTCPProtocol = nullptr;
    QLineEdit* EditTCPPort = nullptr;
    QLineEdit* EditTCPAddress = nullptr;
    QGroupBox* pnlModBus = nullptr;
    QLabel* LabelTimeout = nullptr;
    QLabel* LabelModbusAddress = nullptr;
    QLineEdit* EditTimeout = nullptr;
    QLineEdit* EditAddress = nullptr;
    QPushButton* btnApply = nullptr;
    QPushButton* btnCancel = nullptr;
};
