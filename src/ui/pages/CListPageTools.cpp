/*
 * Turns a device kind, a slot count or a caption into plain values, with no state kept between
 * calls. The tile functions share one layout of tileCount / 2 rows in two columns, so TileOfSlot
 * and SlotOfTileTag agree only when both get the same tileCount. TileOfSlot counts from 0, while
 * SlotOfTileTag takes and returns numbers from 1.
 */
#include "ui/pages/CListPageTools.h"

#include <algorithm>

#include <QtCore/QRegularExpression>

namespace CListPageTools {
TFaceplate ChooseFaceplate(int kind)
{
    if (kind < 0 || kind >= kFaceplateCount) {
        kind = 8;
    }
    TFaceplate faceplate;
    faceplate.panel = kind;
    const QString n = QString::number(kind);
    switch (kind) {
    case 1:
    case 10:
    case 11:
        faceplate.lowerLabel = QStringLiteral("lbGreen_") + n;
        break;
    case 6:
        faceplate.lowerLabel = QStringLiteral("lbRed_") + n;
        break;
    default:
        faceplate.upperLabel = QStringLiteral("lbRed_") + n;
        faceplate.lowerLabel = QStringLiteral("lbGreen_") + n;
        break;
    }
    faceplate.copyModuleButton = kind == 9;
    return faceplate;
}

int TileCount(int slotCount)
{
    // An odd count gains one so that the last row is full: 9 slots give 10 tiles.
    const int even = slotCount + slotCount % kTileColumns;
    return std::max(kMinimumTiles, even);
}

int TileOfSlot(int slotIndex, int tileCount)
{
    const int rows = tileCount / kTileColumns;
    if (slotIndex < 0 || slotIndex >= tileCount) {
        return -1;
    }
    // With 8 tiles (4 rows), slot index 1 gives tile 2 and index 5 gives (5 - 4) * 2 + 1 = 3.
    return slotIndex < rows ? slotIndex * kTileColumns : (slotIndex - rows) * kTileColumns + 1;
}

int SlotOfTileTag(int tag, int tileCount)
{
    const int tile = tag - 1;
    const int rows = tileCount / kTileColumns;
    if (tile < 0 || tile >= tileCount) {
        return 0;
    }
    // With 8 tiles, tag 4 is tile 3 in the right column: 4 + 1 + 1 = slot 6.
    return tile % kTileColumns == 0 ? tile / kTileColumns + 1 : rows + tile / kTileColumns + 1;
}

int FirstSlotOfModule(const QList<bool>& continuation, int slot)
{
    // Stops at slot 1 whatever its flag says; a slot past the list comes back unchanged.
    while (slot > 1 && slot <= continuation.size() && continuation.at(slot - 1)) {
        --slot;
    }
    return slot;
}

std::optional<QUrl> DeviceWebLink(const QString& caption)
{
    // A host name or dotted address, an optional port and a plain path: no scheme, user, query or
    // fragment can come in through device data.
    static const QRegularExpression kAddress(QStringLiteral(
        "^([A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*)"
        "(?::([0-9]{1,5}))?(/[A-Za-z0-9._~/-]*)?$"));
    const QRegularExpressionMatch match = kAddress.match(caption);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    // The pattern lets through 0 and 65536 to 99999, so the range needs its own test.
    if (!match.captured(2).isEmpty()) {
        const int port = match.captured(2).toInt();
        if (port < 1 || port > 65535) {
            return std::nullopt;
        }
    }
    QUrl url(QStringLiteral("http://") + caption, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        return std::nullopt;
    }
    return url;
}
} // namespace CListPageTools
