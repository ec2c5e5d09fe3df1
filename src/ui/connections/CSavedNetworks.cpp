/*
 * Keeps a list of saved networks and its connections file in step. Both apply functions share one
 * template that receives the medium's writer as a function pointer, writes the file first and
 * edits the list only after the write succeeded. The remove functions take the other way: they
 * erase the section and then read the whole list from the file.
 */
#include "ui/connections/CSavedNetworks.h"

#include <QtCore/QStringList>

#include "services/CFilesController.h"

namespace CSavedNetworks {
namespace {
template <class TRecord, class TSave>
int Apply(std::vector<TRecord>& saved, int index, bool save, const TRecord& record, const QString& path,
          TSave saveConnection)
{
    // With three saved networks, 1 to 3 replace an entry, while 0, -1 or 4 only append and pass an
    // empty old name to the writer.
    const bool replaces = index >= 1 && index <= static_cast<int>(saved.size());
    const QString oldName = replaces ? saved.at(index - 1).ConnectionName : QString();
    if (save) {
        // A network that cannot be stored leaves the list as it was, so list and file agree.
        const int result = saveConnection(oldName, path, record);
        if (result != CFilesController::kFilesOk) {
            return result;
        }
    }
    if (replaces) {
        saved.erase(saved.begin() + (index - 1));
    }
    // A replaced network moves to the end: applying B at index 2 of A, B, C gives A, C, B.
    saved.push_back(record);
    return CFilesController::kFilesOk;
}

template <class TRecord> QStringList NamesOf(const std::vector<TRecord>& saved)
{
    QStringList names;
    for (const TRecord& record : saved) {
        names << record.ConnectionName;
    }
    return names;
}
} // namespace

int ApplyRs485(std::vector<DeviceRS485>& saved, int index, bool save, const DeviceRS485& record,
               const QString& connectionsPath)
{
    return Apply(saved, index, save, record, connectionsPath, &CFilesController::SaveRS485Connection);
}

int ApplyTcp(std::vector<DeviceTCP>& saved, int index, bool save, const DeviceTCP& record,
             const QString& connectionsPath)
{
    return Apply(saved, index, save, record, connectionsPath, &CFilesController::SaveTCPConnection);
}

int RemoveRs485(std::vector<DeviceRS485>& saved, const QString& name, const QString& connectionsPath)
{
    const int result = CFilesController::DeleteRS485Connection(name, connectionsPath);
    // Read back after a failed erase too, so the list shows what the file still holds.
    saved = CFilesController::ReadRS485Connections(connectionsPath);
    return result;
}

int RemoveTcp(std::vector<DeviceTCP>& saved, const QString& name, const QString& connectionsPath)
{
    const int result = CFilesController::DeleteTCPConnection(name, connectionsPath);
    saved = CFilesController::ReadTCPConnections(connectionsPath);
    return result;
}

QStringList Names(const std::vector<DeviceRS485>& saved) { return NamesOf(saved); }

QStringList Names(const std::vector<DeviceTCP>& saved) { return NamesOf(saved); }
} // namespace CSavedNetworks
