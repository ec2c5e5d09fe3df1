// The tiles of the scan screen's pages: rows of tiles per page, made from the lists of found devices
// and shown networks, and the full rebuild. Main thread only; nothing here lets other events run, so
// a worker waiting for a rendering never waits on a user action.
#include <algorithm>

#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>

#include "ui/scan/TFrameDeviceScanScreen.h"
#include "ui/scan/TScanHost.h"

namespace {
constexpr int kRowHeight = 200;
constexpr int kTileWidth = ScanTiles::TFrameDeviceImage::kWidth;
// Space that must still be free in a row before a tile goes into it: with a canvas 1000 wide and
// 800 taken, 200 is left, less than 210, so a new row starts; with 790 taken the tile still fits.
constexpr int kNewRowMargin = 210;
constexpr int kScanState = 1;
const QString kGraySuffix = QStringLiteral("_gray.png");
} // namespace

QWidget* TFrameDeviceScanScreen::PageCanvas(int medium) const { return scrollBoxes[medium]->widget(); }

// Hands out the live list, not a copy: a later MakeTile or ClearPage changes it under the caller
// and can invalidate iterators into it.
auto TFrameDeviceScanScreen::Tiles(int medium) const -> const std::vector<TFrameDeviceImage*>&
{
    return m_pages[medium].tiles;
}

void TFrameDeviceScanScreen::ClearPage(int medium)
{
    TPage& page = m_pages[medium];
    // The loose tiles first: deleting a row deletes its tiles, which must not be asked for their parent
    // afterwards.
    for (TFrameDeviceImage* tile : page.tiles) {
        if (tile->parentWidget() == PageCanvas(medium)) {
            delete tile; // a tile the filter kept out of its row
        }
    }
    for (QWidget* row : page.rows) {
        delete row; // its tiles with it
    }
    page.rows.clear();
    page.tiles.clear();
    // The next row index, not the number of rows: row 0 is made by a direct MakeRow call that
    // leaves this counter alone, so NewRowIfNeeded continues with 1.
    page.rowCount = 1;
    page.rowWidth = 0;
    PageCanvas(medium)->resize(PageCanvas(medium)->width(), 0);
}

// Sizes the canvas to its rows, so three rows give a height of 600, and stretches each row to the
// full width. NewRowIfNeeded measures against this width, so the page's first row has to exist
// before tiles are laid out.
void TFrameDeviceScanScreen::FitCanvas(int medium)
{
    // A page that was never in front has not been laid out: its rows take at least the screen's width.
    QWidget* canvas = PageCanvas(medium);
    const int width = std::max({scrollBoxes[medium]->viewport()->width(), pages->width(), kTileWidth});
    canvas->resize(width, static_cast<int>(m_pages[medium].rows.size()) * kRowHeight);
    for (QWidget* row : m_pages[medium].rows) {
        row->resize(width, kRowHeight);
    }
}

// Appends a row and refits the canvas. The canvas owns the row until ClearPage deletes it.
// rowCount and rowWidth are left to the caller, and index only sets the first position, since
// FinishPage places rows by their order in the list.
QWidget* TFrameDeviceScanScreen::MakeRow(int medium, int index, const QString& name)
{
    QWidget* canvas = PageCanvas(medium);
    auto* row = new QWidget(canvas);
    row->setObjectName(name);
    row->setGeometry(0, index * kRowHeight, canvas->width(), kRowHeight);
    // Qt does not show a child added to an already visible parent by itself.
    row->show();
    m_pages[medium].rows.push_back(row);
    FitCanvas(medium);
    return row;
}

// Has to run before PlaceTile, which always uses the last row and does not check the width itself.
void TFrameDeviceScanScreen::NewRowIfNeeded(int medium)
{
    TPage& page = m_pages[medium];
    if (PageCanvas(medium)->width() - page.rowWidth < kNewRowMargin) {
        // Indexed by the page number, so the order of the prefixes must follow the order of the
        // page constants.
        static const char* const kRowPrefixes[] = {"Panel_Device_", "Panel_BLE_Device_", "Panel_TCP_Device_",
                                                   "Panel_RS485_Device_"};
        MakeRow(medium, page.rowCount,
                QString::fromLatin1(kRowPrefixes[medium]) + QString::number(page.rowCount));
        ++page.rowCount;
        page.rowWidth = 0;
    }
}

// Creates a hidden tile directly on the canvas and appends it to the page's list; it belongs to no
// row until PlaceTile moves it. ApplySearchFilter finds a tile by its position in this list, so
// index should equal that position.
auto TFrameDeviceScanScreen::MakeTile(int medium, int index, const QString& name) -> TFrameDeviceImage*
{
    auto* tile = new TFrameDeviceImage(PageCanvas(medium), medium);
    tile->setObjectName(name);
    tile->SetTag(index);
    tile->SetSelected(false);
    tile->SetOwnerScreen(this);
    tile->hide();
    m_pages[medium].tiles.push_back(tile);
    return tile;
}

// Moves a tile from the canvas to the end of the last row. With takesWidth false, a tile the
// filter has hidden stays loose on the canvas and the next one closes up; with true, it goes into
// the row hidden and leaves a gap of its width.
void TFrameDeviceScanScreen::PlaceTile(int medium, TFrameDeviceImage* tile, int index, bool takesWidth)
{
    TPage& page = m_pages[medium];
    if (page.rows.empty()) {
        return;
    }
    // isHidden reports the tile's own hidden state. isVisible would also be false for each tile on
    // a page that is not in front, and those tiles would be left out of their rows.
    if (tile->isHidden() && !takesWidth) {
        return; // filtered out: no place in a row
    }
    QWidget* row = page.rows.back();
    // Read before setParent, because Qt hides a widget when its parent changes and puts it at the
    // origin; the position and visibility are therefore set again afterwards.
    const bool visible = !tile->isHidden();
    tile->setParent(row);
    tile->move(page.rowWidth, 0);
    tile->setVisible(visible);
    (void)index;
    page.rowWidth += kTileWidth;
}

void TFrameDeviceScanScreen::FinishPage(int medium)
{
    TPage& page = m_pages[medium];
    for (size_t k = 0; k < page.rows.size(); ++k) {
        page.rows[k]->move(0, static_cast<int>(k) * kRowHeight);
    }
}

// The plus tile takes position 0 in the list, so device tiles on these pages start at 1 and a list
// of size 1 means no device is shown yet. It does not go through the search filter.
void TFrameDeviceScanScreen::MakePlusTile(int medium, const QString& name)
{
    TFrameDeviceImage* tile = MakeTile(medium, 0, name);
    tile->MakePlusTile();
    tile->show();
    PlaceTile(medium, tile, 0, true);
}

// Falls back to the port name itself when there is no entry or the entry is empty.
QString TFrameDeviceScanScreen::DisplayPortName(const QString& portName) const
{
    const auto found = m_displayNames.find(portName);
    return found != m_displayNames.end() && !found->second.isEmpty() ? found->second : portName;
}

// Adds tiles only for records past usbShownCount, so repeated calls while the list grows do not
// duplicate any. With no plus tile here, the record index is also the tile's position.
void TFrameDeviceScanScreen::ShowUsbTiles()
{
    TPage& page = m_pages[kUsb];
    if (page.rows.empty()) {
        MakeRow(kUsb, 0, QStringLiteral("Panel_Device_0"));
    }
    for (int i = usbShownCount; i < static_cast<int>(foundUsbDevices.size()); ++i) {
        const DevicesUSB& record = foundUsbDevices[static_cast<size_t>(i)];
        NewRowIfNeeded(kUsb);
        TFrameDeviceImage* tile = MakeTile(kUsb, i, QStringLiteral("Frame_Device_") + QString::number(i));
        tile->SetTitle(record.ProductName);
        // The port is named by its path; the user sees its by-id name where there is one.
        tile->SetBottomText(DisplayPortName(record.PortName));
        tile->SetButtonText(QStringLiteral(" "));
        tile->SetPicture(record.Description.GetAbout().GetImgColor(), true);
        tile->SetGroupVisible(false);
        tile->description = record.Description;
        tile->parameters = record.Parameters;
        tile->show();
        // The filter comes after the title is set, because it reads it, and before PlaceTile,
        // which decides by the resulting hidden state.
        ApplySearchFilter(kUsb, i);
        PlaceTile(kUsb, tile, i, false);
        ++usbShownCount;
    }
    FinishPage(kUsb);
}

// Works like ShowUsbTiles with its own counter; each tile gets the same picture, whatever the
// record.
void TFrameDeviceScanScreen::ShowBleTiles()
{
    TPage& page = m_pages[kBle];
    if (page.rows.empty()) {
        MakeRow(kBle, 0, QStringLiteral("Panel_BLE_Device_0"));
    }
    for (int i = bleShownCount; i < static_cast<int>(foundBleDevices.size()); ++i) {
        const DeviceBLE& record = foundBleDevices[static_cast<size_t>(i)];
        NewRowIfNeeded(kBle);
        TFrameDeviceImage* tile = MakeTile(kBle, i, QStringLiteral("Frame_Device_") + QString::number(i));
        tile->SetTitle(record.ProductName);
        tile->SetBottomText(record.DeviceName);
        tile->SetButtonText(QStringLiteral(" "));
        tile->SetPicture(QStringLiteral("Q40M12_color.png"), true);
        tile->SetGroupVisible(false);
        tile->description = record.Description;
        tile->show();
        ApplySearchFilter(kBle, i);
        PlaceTile(kBle, tile, i, false);
        // After the loop this points to the last tile made, even if the filter has hidden it.
        bleDeviceTile = tile;
        ++bleShownCount;
    }
    FinishPage(kBle);
}

// Shared by the TCP and RS485 records, which must offer the same field names. In range or single
// mode the network name and address come from the caller, otherwise from the record.
template <class TEntry>
void TFrameDeviceScanScreen::FillNetworkTile(TFrameDeviceImage* tile, const TEntry& record,
                                             bool rangeOrSingle, const QString& networkName,
                                             int currentAddress, bool rebuild)
{
    tile->SetTitle(record.DeviceName);
    tile->SetBottomText(rangeOrSingle ? networkName : record.ConnectionName);
    tile->SetButtonText(rangeOrSingle ? QString::number(currentAddress) : record.ModbusAddress);
    if (record.Found) {
        // A device named "ABC" that was not found gets "ABC_gray.png". Outside a rebuild, an
        // unfound record with an empty name leaves the tile's picture as it is.
        tile->SetPicture(record.Device.GetAbout().GetImgColor(), true);
    } else if (rebuild || !record.DeviceName.isEmpty()) {
        // Not found in this scan: the grey picture at once, as a rebuild shows it.
        tile->SetPicture(record.DeviceName + kGraySuffix, false);
    }
    tile->connectionKind = record.ConnectionType;
    tile->groupName = record.Group;
    if (!record.Group.isEmpty()) {
        tile->ShowGroupMark();
    }
    tile->description = record.Device;
    tile->parameters = record.Parameters;
}

// Adds one tile and remembers its record in shownRs485Devices, the list RelayoutTiles later
// rebuilds the page from.
void TFrameDeviceScanScreen::AddRs485Tile(const DeviceRS485& record, bool singly)
{
    (void)singly;
    // Taken before MakeTile appends, so it is the new tile's position: 1 for the first device
    // after the plus tile.
    const int index = static_cast<int>(m_pages[kRs485].tiles.size());
    NewRowIfNeeded(kRs485);
    TFrameDeviceImage* tile =
        MakeTile(kRs485, index, QStringLiteral("Frame_RS485_Device_") + QString::number(index));
    FillNetworkTile(tile, record, rs485RangeMode || rs485SingleMode, currentRs485Network.ConnectionName,
                    rs485CurrentAddress, false);
    shownRs485Devices.push_back(record);
    tile->show();
    ApplySearchFilter(kRs485, index);
    PlaceTile(kRs485, tile, index, true);
}

void TFrameDeviceScanScreen::AddTcpTile(const DeviceTCP& record, bool singly)
{
    (void)singly;
    const int index = static_cast<int>(m_pages[kTcp].tiles.size());
    NewRowIfNeeded(kTcp);
    TFrameDeviceImage* tile =
        MakeTile(kTcp, index, QStringLiteral("Frame_TCP_Device_") + QString::number(index));
    FillNetworkTile(tile, record, tcpRangeMode || tcpSingleMode, currentTcpNetwork.ConnectionName,
                    tcpCurrentAddress, false);
    shownTcpDevices.push_back(record);
    tile->show();
    ApplySearchFilter(kTcp, index);
    PlaceTile(kTcp, tile, index, true);
}

// In found-tiles or range mode, a page holding only the plus tile takes the whole view list, and a
// later call adds just the last record. Three records give four tiles; once a fourth is recorded,
// the next call adds that one alone. Each new record therefore needs its own call.
void TFrameDeviceScanScreen::ShowRs485Tiles()
{
    if (rs485SingleMode && !rs485TilesReset) {
        ClearRs485Tiles();
    }
    TPage& page = m_pages[kRs485];
    if (page.rows.empty()) {
        MakeRow(kRs485, 0, QStringLiteral("Panel_RS485_Device_0"));
        MakePlusTile(kRs485, QStringLiteral("Frame_RS485_Device_0"));
    }
    if (foundTilesMode || rs485RangeMode) {
        if (rs485TileRefresh) {
            if (page.tiles.size() == 1) {
                // Loops over a copy, so a change to rs485ViewList while tiles are added cannot
                // disturb the loop.
                for (const DeviceRS485& record : std::vector<DeviceRS485>(rs485ViewList)) {
                    AddRs485Tile(record, false);
                }
            } else if (!rs485ViewList.empty()) {
                AddRs485Tile(rs485ViewList.back(), true);
            }
        }
    } else if (rs485SingleMode) {
        // Single mode keeps one device tile: a call without refresh creates it from the first
        // record, and later refreshes rewrite its title, picture, description and parameters in
        // place. Position 1 is used because the plus tile is at 0.
        if (rs485TileRefresh && page.tiles.size() > 1 && rs485ViewList.size() > 1) {
            // The record the round has just recorded for the single address, whatever came before it.
            const DeviceRS485& found = rs485ViewList.back();
            TFrameDeviceImage* tile = page.tiles[1];
            tile->SetTitle(found.DeviceName);
            tile->SetPicture(found.Device.GetAbout().GetImgColor(), true);
            tile->description = found.Device;
            tile->parameters = found.Parameters;
        } else if (!rs485TileRefresh && page.tiles.size() == 1 && !rs485ViewList.empty()) {
            AddRs485Tile(rs485ViewList.front(), true);
        }
    }
    FinishPage(kRs485);
}

// Follows the same steps as ShowRs485Tiles, with the TCP page's own flags and lists.
void TFrameDeviceScanScreen::ShowTcpTiles()
{
    if (tcpSingleMode && !tcpTilesReset) {
        ClearTcpTiles();
    }
    TPage& page = m_pages[kTcp];
    if (page.rows.empty()) {
        MakeRow(kTcp, 0, QStringLiteral("Panel_TCP_Device_0"));
        MakePlusTile(kTcp, QStringLiteral("Frame_TCP_Device_0"));
    }
    if (foundTilesMode || tcpRangeMode) {
        if (tcpTileRefresh) {
            if (page.tiles.size() == 1) {
                for (const DeviceTCP& record : std::vector<DeviceTCP>(tcpViewList)) {
                    AddTcpTile(record, false);
                }
            } else if (!tcpViewList.empty()) {
                AddTcpTile(tcpViewList.back(), true);
            }
        }
    } else if (tcpSingleMode) {
        if (tcpTileRefresh && page.tiles.size() > 1 && tcpViewList.size() > 1) {
            // The record the round has just recorded for the single address, whatever came before it.
            const DeviceTCP& found = tcpViewList.back();
            TFrameDeviceImage* tile = page.tiles[1];
            tile->SetTitle(found.DeviceName);
            tile->SetPicture(found.Device.GetAbout().GetImgColor(), true);
            tile->description = found.Device;
            tile->parameters = found.Parameters;
        } else if (!tcpTileRefresh && page.tiles.size() == 1 && !tcpViewList.empty()) {
            AddTcpTile(tcpViewList.front(), true);
        }
    }
    FinishPage(kTcp);
}

// Rebuilds all pages from the remembered records, which is how a changed search text takes effect.
// The running scan is stopped before the tiles are deleted, and the front page's scan is started
// again at the end.
void TFrameDeviceScanScreen::RelayoutTiles()
{
    // The flag skips one rebuild and is then used up; it is only looked at while its own page is
    // in front.
    if (ActivePage() == kRs485 && rs485GroupSwitched) {
        rs485GroupSwitched = false;
        return;
    }
    if (ActivePage() == kTcp && tcpGroupSwitched) {
        tcpGroupSwitched = false;
        return;
    }
    // Without a host form the state check is left out and only pagerReady counts.
    if (!pagerReady || (mainForm && mainForm->ScreenState() != kScanState)) {
        return;
    }
    StopScan();
    for (int medium = 0; medium < kPageCount; ++medium) {
        ClearPage(medium);
    }
    ResizeScrollBoxes();
    MakeRow(kUsb, 0, QStringLiteral("Panel_Device_0"));
    MakeRow(kBle, 0, QStringLiteral("Panel_BLE_Device_0"));
    MakeRow(kRs485, 0, QStringLiteral("Panel_RS485_Device_0"));
    MakePlusTile(kRs485, QStringLiteral("Frame_RS485_Device_0"));
    MakeRow(kTcp, 0, QStringLiteral("Panel_TCP_Device_0"));
    MakePlusTile(kTcp, QStringLiteral("Frame_TCP_Device_0"));
    // The tiles are gone, so the counters must restart; with usbShownCount still at 5 for five
    // records, ShowUsbTiles would add nothing.
    usbShownCount = 0;
    bleShownCount = 0;
    ShowUsbTiles();
    ShowBleTiles();
    // Does not go through AddRs485Tile or AddTcpTile, as those append to the very lists being
    // walked here.
    const auto rebuild = [this](int medium, const auto& records, bool rangeOrSingle, const QString& network,
                                int address, const QString& tilePrefix) {
        // Starts at 1 because the plus tile already holds position 0, which keeps index equal to
        // the position ApplySearchFilter looks up.
        int index = 1;
        for (const auto& record : records) {
            NewRowIfNeeded(medium);
            TFrameDeviceImage* tile = MakeTile(medium, index, tilePrefix + QString::number(index));
            FillNetworkTile(tile, record, rangeOrSingle, network, address, true);
            tile->show();
            ApplySearchFilter(medium, index);
            PlaceTile(medium, tile, index, true);
            ++index;
        }
        FinishPage(medium);
    };
    rebuild(kRs485, shownRs485Devices, rs485RangeMode || rs485SingleMode, currentRs485Network.ConnectionName,
            rs485CurrentAddress, QStringLiteral("Frame_Device_RS485_"));
    rebuild(kTcp, shownTcpDevices, tcpRangeMode || tcpSingleMode, currentTcpNetwork.ConnectionName,
            tcpCurrentAddress, QStringLiteral("Frame_Device_TCP_"));
    switch (ActivePage()) {
    case kUsb:
        (void)StartUsbScan();
        break;
    case kBle:
        (void)StartBleScan();
        break;
    case kTcp:
        (void)StartTcpScan();
        break;
    default:
        (void)StartRs485Scan();
        break;
    }
}
