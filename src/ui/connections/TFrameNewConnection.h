// The network editor: defines what the RS485 or TCP/IP page of the scan screen scans (one address or a
// named network's address range) and edits and removes the saved networks of that medium. Hosted in
// the pop-up host while every scan worker is stopped; hands its result to the scan screen through
// INetworkEditorHost. Main thread.
#pragma once

#include <vector>

#include <QtWidgets/QWidget>

#include "services/DeviceRS485.h"
#include "services/DeviceTCP.h"
#include "ui/connections/CNetworkEditor.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

/// What the editor calls on the scan screen.
class INetworkEditorHost
{
public:
    virtual ~INetworkEditorHost() = default;
    /// Puts the record into the scan state of the active group; index is the 1-based entry of the
    /// saved networks it replaces (0 none). A non-zero result: the network could not be saved.
    virtual int ApplyRs485Network(int index, bool save, DeviceRS485 record) = 0;
    virtual int ApplyTcpNetwork(int index, bool save, DeviceTCP record) = 0;
    virtual void SetNewConnectionFlag(bool value) = 0;
    virtual void ClearDeviceList() = 0;
    /// A non-zero result: the networks file could not be written and the network is still saved.
    virtual int RemoveRs485Network(const QString& name) = 0;
    virtual int RemoveTcpNetwork(const QString& name) = 0;
    virtual std::vector<DeviceRS485> GetRs485Networks() = 0;
    virtual std::vector<DeviceTCP> GetTcpNetworks() = 0;
    /// Closes the pop-up and starts the worker of the page in front.
    virtual void CloseConnectionEditor() = 0;
};

class TFrameNewConnection : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kWidth = 765;
    static constexpr int kHeight = 600;

    /// medium: 0 RS485, 1 TCP/IP. presentPorts: the serial ports found (the fallback list when empty).
    TFrameNewConnection(QWidget* owner, int medium, const QStringList& groupNames,
                        std::vector<DeviceRS485> rs485Networks, std::vector<DeviceTCP> tcpNetworks,
                        const QStringList& presentPorts);

    void SetScanScreen(INetworkEditorHost* host) { scanScreen = host; }
    void SetMedium(int value) { medium = value; }
    int GetMedium() const { return medium; }
    void TranslateCaptions();

    void btnApplyClick();
    void btnCancelClick();
    void btnRemoveClick();
    void cbConnectionChange();
    void radioEnderecoClick();
    void radioScanClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QFrame* FieldPanel(const QString& name, QWidget* field, QWidget* second = nullptr);
    QFrame* Section(const QString& name, QLabel*& caption);
    CNetworkEditor::TNetworkFields Fields() const;
    void ShowFields(const CNetworkEditor::TNetworkFields& fields);
    QWidget* FieldWidget(CNetworkEditor::TField field) const;
    void FillConnections();
    /// Tells that the network could not be saved, with the reason the save's result gives.
    void TellNotSaved(const QString& name, int result);
    void UpdateTypeFields();

    int medium = CNetworkEditor::kMediumRs485;
    INetworkEditorHost* scanScreen = nullptr;
    std::vector<DeviceRS485> rs485Connections;
    std::vector<DeviceTCP> tcpConnections;
    QStringList groupList;
    QString unlistedGroup; // the loaded network's group the list does not hold, until one is chosen
    QStringList portEntries;

    QLabel* pnlTitle = nullptr;
    QFrame* pnlConnections = nullptr;
    QLabel* lblConnections = nullptr;
    QComboBox* cbConnection = nullptr;
    QFrame* pnlConnectionName = nullptr;
    QLabel* lblConnectionName = nullptr;
    QLineEdit* edtConnectionName = nullptr;
    QFrame* pnlConnectionType = nullptr;
    QLabel* lblConnectionType = nullptr;
    QRadioButton* radioEndereco = nullptr;
    QLineEdit* edtEndereco = nullptr;
    QRadioButton* radioScan = nullptr;
    QLineEdit* edtScanMin = nullptr;
    QLineEdit* edtScanMax = nullptr;
    QFrame* pnlGroup = nullptr;
    QLabel* lblGroup = nullptr;
    QComboBox* cbGrupo = nullptr;
    QStackedWidget* stkParameters = nullptr;
    QFrame* pnlRS485Connection = nullptr;
    QLabel* lblRS485Connection = nullptr;
    QComboBox* cbPorta = nullptr;
    QComboBox* cbBaud = nullptr;
    QLineEdit* edtTimeout = nullptr;
    QComboBox* cbParidade = nullptr;
    QComboBox* cbBits = nullptr;
    QFrame* pnlTCPConnection = nullptr;
    QLabel* lblTCPConnection = nullptr;
    QLineEdit* edtEnderecoIP = nullptr;
    QLineEdit* edtTimeoutEthernet = nullptr;
    QLineEdit* edtPorta = nullptr;
    QComboBox* cbProtocol = nullptr;
    QLabel* lblPorta = nullptr;
    QLabel* lblBaud = nullptr;
    QLabel* lblTimeout = nullptr;
    QLabel* lblParidade = nullptr;
    QLabel* lblBits = nullptr;
    QLabel* lblIP = nullptr;
    QLabel* lblEthernetTimeout = nullptr;
    QLabel* lblEthernetPorta = nullptr;
    QLabel* lblProtocol = nullptr;
    QPushButton* btnApply = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnRemove = nullptr;
};
