// The scan screen's side of the network editor: opens the editor of a medium in the pop-up host with
// freshly read networks, keeps the saved networks of both media with their files, and closes the
// editor. What an apply means for the scan itself (candidates, tiles, the group's network) is left to
// the scan screen through the hooks. Main thread.
#pragma once

#include <functional>
#include <vector>

#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include "ui/connections/TFrameNewConnection.h"

class QWidget;
class TFormAux;

class CConnectionEditorSession : public INetworkEditorHost
{
public:
    static constexpr int kMediumTcpPage = 2;
    static constexpr int kMediumRs485Page = 3;

    struct TPaths
    {
        QString rs485Connections;
        QString tcpConnections;
    };
    /// RS485_Connections.ini and TCP_IP_Connections.ini in the user's devices folder.
    static TPaths DefaultPaths();

    explicit CConnectionEditorSession(TPaths paths = DefaultPaths());

    /// Opens the editor of page `medium` (2 TCP/IP, 3 RS485) modally and returns when it has closed.
    void OpenConnectionEditor(QWidget* owner, int medium, const QStringList& groupNames);
    void CreateRs485ConnectionEditor(const QStringList& groupNames);
    void CreateTcpConnectionEditor(const QStringList& groupNames);

    int ApplyRs485Network(int index, bool save, DeviceRS485 record) override;
    int ApplyTcpNetwork(int index, bool save, DeviceTCP record) override;
    void SetNewConnectionFlag(bool value) override { newConnectionFlag = value; }
    void ClearDeviceList() override;
    int RemoveRs485Network(const QString& name) override;
    int RemoveTcpNetwork(const QString& name) override;
    std::vector<DeviceRS485> GetRs485Networks() override { return savedRs485Networks; }
    std::vector<DeviceTCP> GetTcpNetworks() override { return savedTcpNetworks; }
    void CloseConnectionEditor() override;

    /// The scan screen's part of an apply that was stored (its scan state and tiles).
    std::function<void(const DeviceRS485& record)> rs485Applied;
    std::function<void(const DeviceTCP& record)> tcpApplied;
    /// Empties the records behind the drawn RS485 tiles.
    std::function<void()> clearDeviceList;
    /// Starts the worker of the page in front once the editor has closed.
    std::function<void()> startWorker;
    /// The serial ports present (the system's by default).
    std::function<QStringList()> presentPorts;

    std::vector<DeviceRS485> savedRs485Networks;
    std::vector<DeviceTCP> savedTcpNetworks;
    bool newConnectionFlag = false;
    QPointer<TFormAux> connectionEditorForm;

private:
    QStringList PortNames();

    TPaths m_paths;
};
