// The network editor without its window: the checks of Apply in their fixed order, the RS485 and
// TCP/IP records Apply builds, and the fields a saved network fills when it is picked. Plain values and
// stateless functions; the editor widget copies its controls into TNetworkFields and back.
#pragma once

#include <optional>

#include <QtCore/QString>
#include <QtCore/QStringList>

#include "services/DeviceRS485.h"
#include "services/DeviceTCP.h"

namespace CNetworkEditor {
inline constexpr int kMediumRs485 = 0;
inline constexpr int kMediumTcp = 1;

inline constexpr int kFirstAddress = 1;
inline constexpr int kLastAddress = 247;
/// The broadcast-like address some gateways answer on; accepted beside 1 to 247.
inline constexpr int kGatewayAddress = 255;
inline constexpr int kMinimumTimeoutMs = 100;
inline constexpr int kMaximumTimeoutMs = 10000;
inline constexpr int kMinimumIpUrlLength = 7;
/// Fixed-address gateways: this IP address (in either spelling) on this TCP port is reached at 255.
inline constexpr char kGatewayIp[] = "192.168.4.1";
inline constexpr char kGatewayIpPadded[] = "192.168.004.001";
inline constexpr char kGatewayPort[] = "49152";
inline constexpr int kGatewayPortNumber = 49152;

/// Number of entries the editor takes of a network list, of the group list and of the port list.
inline constexpr int kMaxListEntries = 255;
/// Fallback port list when no serial port is present.
inline constexpr int kFallbackPortCount = 64;

/// What the editor's controls hold. Indexes are list positions; texts are as typed.
struct TNetworkFields
{
    int medium = kMediumRs485;
    bool scanType = true; // radioScan checked; false: radioEndereco (a single address)
    /// Texts of cbConnection, entry 0 (the new-network entry) included, and the selected index.
    QStringList connectionEntries;
    int selectedConnection = 0;
    QString connectionName;
    QString address = QStringLiteral("1");
    QString scanMin = QStringLiteral("1");
    QString scanMax = QStringLiteral("247");
    /// cbGrupo index (0 no group) and the group list it was built from (entry 0 is not a group).
    int groupIndex = 0;
    QStringList groupList;
    /// The loaded network's group when the list does not hold it (removed or renamed since): shown as no
    /// group, and kept while no group is chosen.
    QString unlistedGroup;
    // RS485
    QString port; // the serial device path
    int baudRateIndex = 4;
    QString timeout = QStringLiteral("3000");
    int parityIndex = 0;
    int stopBitsIndex = 0;
    // TCP/IP
    QString ipUrl;
    QString tcpTimeout = QStringLiteral("3000");
    QString tcpPort = QStringLiteral("502");
    int protocolIndex = 0;
};

/// The field Apply stops at.
enum class TField
{
    None,
    ConnectionName,
    Address,
    ScanMin,
    ScanMax,
    Port,
    Timeout,
    IpUrl,
    TcpTimeout,
    TcpPort,
};

struct TApplyCheck
{
    /// None when every check passed.
    TField field = TField::None;
    /// The field's text is not a decimal whole number (the empty text included): the user is told so;
    /// otherwise a failed check only moves the focus.
    bool notANumber = false;
    /// The port's text is not a serial device path: the user is told so.
    bool notADevicePath = false;
    /// The name differs only in case from a saved network's, which the networks file cannot tell apart
    /// from it: the user is told so, text naming that network.
    bool nameTaken = false;
    QString text; // the text that is not a number or not a device path, or the saved name
};

/// Whether a typed port names a serial device by its path ("/dev/ttyUSB0", "/dev/pts/3",
/// "/dev/serial/by-id/..."): under /dev/, with no blank or control character.
bool IsDevicePath(const QString& text);

/// The checks of Apply, in their order; the first that fails decides.
TApplyCheck CheckApply(const TNetworkFields& fields);

/// The records Apply hands to the scan screen (call after CheckApply passed).
DeviceRS485 BuildRs485Record(const TNetworkFields& fields);
DeviceTCP BuildTcpRecord(const TNetworkFields& fields);

/// The outcome of loading a saved network into the fields.
struct TLoadResult
{
    /// The fields were filled to the end; else a number field of the record is not a whole number and
    /// the fields up to it keep their new values.
    bool complete = true;
    QString badText;
    /// The type buttons are locked (a saved network's type cannot change).
    bool typeLocked = false;
};

/// Fills the fields from saved network k (1-based) of the list (cbConnectionChange). k = 0 only
/// unlocks the type buttons; an index past the list changes nothing. A saved port that is a device
/// path is taken even when it is not in the list (the port box takes typed paths).
TLoadResult LoadRs485Network(TNetworkFields& fields, const std::vector<DeviceRS485>& networks, int k,
                             const QStringList& portEntries);
TLoadResult LoadTcpNetwork(TNetworkFields& fields, const std::vector<DeviceTCP>& networks, int k);

/// The port list of the editor: the present ports, at most 255; with none, the fallback list
/// /dev/ttyUSB0 to /dev/ttyUSB63.
QStringList PortEntries(const QStringList& presentPorts);

/// The connection list of the editor: entry 0 (the new-network text), then the names, at most 255.
QStringList ConnectionEntries(const QString& newNetworkText, const QStringList& names);
} // namespace CNetworkEditor
