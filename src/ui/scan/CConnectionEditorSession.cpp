/*
 * Runs the network editor as a modal pop-up for the scan screen and stores what the editor applies
 * or removes. Opening reads the chosen medium's saved networks from their file, builds the editor
 * frame and hosts it. While the dialog runs, the editor calls back into this object, which updates
 * the saved list together with its file and then tells the scan screen through the hooks. Closing
 * clears the form pointer and restarts the worker.
 */
#include "ui/scan/CConnectionEditorSession.h"

#include "services/CConfigurationController.h"
#include "services/CFilesController.h"
#include "ui/connections/CSavedNetworks.h"
#include "ui/dialogs/TFormAux.h"
#include "ui/scan/CSerialPortEnumerator.h"
#include "ui/scan/CSerialPortSettings.h"

CConnectionEditorSession::TPaths CConnectionEditorSession::DefaultPaths()
{
    // The file names are appended directly, so the folder has to end with its separator.
    const QString folder = CFilesController::GetDevicesFolder();
    return {folder + QStringLiteral("RS485_Connections.ini"),
            folder + QStringLiteral("TCP_IP_Connections.ini")};
}

CConnectionEditorSession::CConnectionEditorSession(TPaths paths)
    : m_paths(std::move(paths))
{
}

QStringList CConnectionEditorSession::PortNames()
{
    // The hook, when set, replaces the system enumeration. If no parameters come back from the
    // selection, the current connection stays as it is.
    const QStringList names =
        presentPorts ? presentPorts() : CSerialPortEnumerator::PresentPortNames(QtSerialPortEnumerator());
    // Choosing the first present port also makes it the current connection's port.
    if (const auto parameters = CSerialPortSettings::SelectPortParameters(
            CConfigurationController::GetCommunicationParameters(), names, 0)) {
        CConfigurationController::SetCommunicationParameters(*parameters);
    }
    return names;
}

void CConnectionEditorSession::OpenConnectionEditor(QWidget* owner, int medium, const QStringList& groupNames)
{
    auto* host = new TFormAux(owner);
    // Both pointers are set before the editor is built: the create methods host their frame
    // through connectionEditorForm, and CloseConnectionEditor compares it with FormAux.
    connectionEditorForm = host;
    FormAux = host;
    // Every page other than 2 gets the RS485 editor.
    if (medium == kMediumTcpPage) {
        CreateTcpConnectionEditor(groupNames);
    } else {
        CreateRs485ConnectionEditor(groupNames);
    }
    host->exec();
    // Deleted through the local pointer, because CloseConnectionEditor may already have cleared
    // connectionEditorForm while exec() was running.
    delete host;
}

// Needs connectionEditorForm to be set, since it is dereferenced without a check. Only the RS485
// list is read again; the TCP/IP list is passed as last held.
void CConnectionEditorSession::CreateRs485ConnectionEditor(const QStringList& groupNames)
{
    savedRs485Networks = CFilesController::ReadRS485Connections(m_paths.rs485Connections);
    auto* editor = new TFrameNewConnection(nullptr, CNetworkEditor::kMediumRs485, groupNames,
                                           savedRs485Networks, savedTcpNetworks, PortNames());
    editor->SetScanScreen(this);
    connectionEditorForm->HostFrame(editor);
}

void CConnectionEditorSession::CreateTcpConnectionEditor(const QStringList& groupNames)
{
    savedTcpNetworks = CFilesController::ReadTCPConnections(m_paths.tcpConnections);
    auto* editor = new TFrameNewConnection(nullptr, CNetworkEditor::kMediumTcp, groupNames,
                                           savedRs485Networks, savedTcpNetworks, PortNames());
    editor->SetScanScreen(this);
    connectionEditorForm->HostFrame(editor);
}

int CConnectionEditorSession::ApplyRs485Network(int index, bool save, DeviceRS485 record)
{
    // A single address is never saved.
    if (record.ConnectionType == QLatin1String("1")) {
        const int result =
            CSavedNetworks::ApplyRs485(savedRs485Networks, index, save, record, m_paths.rs485Connections);
        // A nonzero result goes back to the editor before the hook runs, so the scan screen never
        // acts on a network that failed to store.
        if (result != 0) {
            return result;
        }
    }
    if (rs485Applied) {
        rs485Applied(record);
    }
    return 0;
}

int CConnectionEditorSession::ApplyTcpNetwork(int index, bool save, DeviceTCP record)
{
    // Other connection types skip the storing and go straight to the hook with result 0.
    if (record.ConnectionType == QLatin1String("1")) {
        const int result =
            CSavedNetworks::ApplyTcp(savedTcpNetworks, index, save, record, m_paths.tcpConnections);
        if (result != 0) {
            return result;
        }
    }
    if (tcpApplied) {
        tcpApplied(record);
    }
    return 0;
}

void CConnectionEditorSession::ClearDeviceList()
{
    if (clearDeviceList) {
        clearDeviceList();
    }
}

int CConnectionEditorSession::RemoveRs485Network(const QString& name)
{
    // List and file are handed over together so that both can follow the removal; the result code
    // passes through unchanged.
    return CSavedNetworks::RemoveRs485(savedRs485Networks, name, m_paths.rs485Connections);
}

int CConnectionEditorSession::RemoveTcpNetwork(const QString& name)
{
    return CSavedNetworks::RemoveTcp(savedTcpNetworks, name, m_paths.tcpConnections);
}

void CConnectionEditorSession::CloseConnectionEditor()
{
    if (connectionEditorForm) {
        // The shared closing routine is used only while FormAux still refers to this session's
        // host; otherwise the host is closed directly.
        if (FormAux == connectionEditorForm) {
            TFormAux::CloseAuxForm();
        } else {
            connectionEditorForm->close();
        }
    }
    connectionEditorForm = nullptr;
    // Runs even if no form was open, so a call always restarts the worker when the hook is set.
    if (startWorker) {
        startWorker();
    }
}
