// The group menu of a device tile on the scan screen: one item per named group, the device's own
// group checked. Choosing an item reports it; the scan screen then runs the group assignment
// (CDeviceGroups::SetRs485DeviceGroup or SetTcpDeviceGroup) and hides the menu. Main thread.
#pragma once

#include <QtCore/QStringList>
#include <QtWidgets/QFrame>

class QVBoxLayout;

class TGroupMenu : public QFrame
{
    Q_OBJECT

public:
    static constexpr int kWidth = 130;
    static constexpr int kItemHeight = 20;
    /// Offset of the menu from the tile's corner on its page.
    static constexpr int kOffsetLeft = 150;
    static constexpr int kOffsetTop = 100;

    explicit TGroupMenu(QWidget* parent = nullptr);

    /// Rebuilds the items from the group names (entry 0, the no-group tab, is no item).
    void SetGroups(const QStringList& groupNames);
    QStringList Items() const;
    /// Opens the menu for a tile: `tileTag` 0 (the add-network tile) opens nothing, and nor does a menu
    /// without groups (it would be an empty frame). The item equal to
    /// the device's group gets the check picture. `at` is the tile's corner in the parent.
    bool ShowGroupMenu(int tileTag, int medium, const QPoint& at, const QString& deviceGroup);
    /// The item that carries the check picture; -1 when none does.
    int CheckedItem() const { return m_checked; }

    /// The tile and medium the open menu is for.
    int groupMenuTile = 0;
    int groupMenuMedium = 0;

signals:
    /// An item was chosen: its index and caption, for the tile and medium above.
    void GroupMenuMenuItemClick(int index, const QString& caption);

private:
    QVBoxLayout* m_layout = nullptr;
    int m_checked = -1;
};
