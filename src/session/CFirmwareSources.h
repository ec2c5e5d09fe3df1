// What the firmware-update screen decides without a window: which files of a folder fit a device, the
// online firmware list of the update server and which addresses it may be fetched from, the archive
// members that may be unpacked, and the library's port number of a device path.
#pragma once

#include <optional>
#include <vector>

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include "firmware/BremitDll.h"

namespace CFirmwareSources {

/// A file name offered for a device: its extension is ".cbin" for a device with a rack, ".hex"
/// otherwise (exact case), and it contains the model name (trimmed; an empty name matches nothing).
bool IsCandidate(const QString& fileName, const QString& modelName, bool hasRack);

/// A file name offered for a device when the library opens each candidate before it is listed: as
/// IsCandidate, but a device without a rack is also offered ".cbin" files, the images of the serial
/// bootloaders (the library refuses the format its device does not take).
bool IsLibraryCandidate(const QString& fileName, const QString& modelName, bool hasRack);

/// One version of the online list.
struct OnlineVersion
{
    QString version;     // the version text without quotes and full stops ("110")
    QString archiveName; // the archive's own file name, no folder part ("fw_q6110_v110.zip")
    QString fileName;    // the firmware file the archive holds: the archive name with ".hex"
    QUrl address;        // where the archive is downloaded from
};

/// Parses the online list (root object, array "Versoes", members read by position: 2nd the
/// version, 4th the archive name, 5th its address). Nothing when the text is not such a list; an
/// element without the five members or whose archive name is not a plain "*.zip" file name is
/// dropped. An empty list is a list.
std::optional<QList<OnlineVersion>> ParseOnlineList(const QByteArray& text);

/// The element whose offered file name is the picked one; -1 when none is.
int FindPickedVersion(const QList<OnlineVersion>& versions, const QString& pickedFileName);

/// An update server the firmware may come from: https, or http on this machine only.
bool IsAcceptableServer(const QUrl& server);
/// An address with the server's scheme, host and port.
bool IsOnServer(const QUrl& address, const QUrl& server);

/// The path an archive member is unpacked to inside `folder`; empty when the member's name would lead
/// outside it (absolute, "..") or names no file.
QString MemberTarget(const QString& folder, const QString& memberName);

/// Of the files an online archive unpacked, the firmware to flash for the offered name: the one whose
/// name without extension is the offered name's (letter case aside), else the only file; empty when
/// neither is found.
QString UnpackedFirmware(const QStringList& unpacked, const QString& offeredName);

/// The library's number of the port at `devicePath` in a filled port table; 0 when it is not there.
int PortNumberForPath(const std::vector<SerialPortEntry>& ports, const QString& devicePath);

/// The text before the first "(" when it does not start the text; empty otherwise.
QString TextBeforeParenthesis(const QString& text);
/// The text between the last "(" and the last ")"; empty when there is none.
QString TextInParentheses(const QString& text);

} // namespace CFirmwareSources
