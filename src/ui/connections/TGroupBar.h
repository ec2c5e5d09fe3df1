// The group bar of the scan screen's TCP/IP and RS485 pages: a tab for the devices without a group and
// one per named group of Groups.ini, with buttons to add, rename and remove a group and the name edit
// that floats over the tab being named. The scan screen embeds it and answers its hooks (stopping and
// starting its worker, re-applying a group's network); the bar keeps the group names and the group
// menu of the tiles up to date. Main thread.
#pragma once

#include <functional>
#include <vector>

#include <QtCore/QStringList>
#include <QtWidgets/QFrame>

#include "services/DeviceRS485.h"
#include "services/DeviceTCP.h"
#include "ui/connections/CDeviceGroups.h"

class QLineEdit;
class QTabBar;
class QToolButton;
class TGroupMenu;

class TGroupBar : public QFrame
{
    Q_OBJECT

public:
    static constexpr int kTabWidth = 150;

    explicit TGroupBar(QWidget* parent = nullptr,
                       CDeviceGroups::TGroupFiles files = CDeviceGroups::DefaultFiles());

    /// What the bar asks of the scan screen.
    struct THooks
    {
        /// Stops every scan worker and returns once none runs; false when that failed.
        CDeviceGroups::StopScan stopScan;
        /// Starts the worker of the page in front unless it runs already.
        std::function<void()> startWorker;
        /// A group tab was entered (after the workers were stopped): the scan screen re-applies the
        /// network it applied last in that group.
        std::function<void(int tab)> groupEntered;
    };
    void SetHooks(THooks hooks) { m_hooks = std::move(hooks); }
    /// The records behind the drawn tiles, whose group names follow a rename or a removal.
    void SetShownLists(std::vector<DeviceRS485>* rs485, std::vector<DeviceTCP>* tcp);
    /// The tiles' group menu, rebuilt with the groups.
    void SetGroupMenu(TGroupMenu* menu) { m_menu = menu; }

    /// Reads Groups.ini and rebuilds the tabs and the group menu.
    void LoadGroups();
    /// The no-group tab's caption in the language now chosen (the named groups are the user's).
    void TranslateCaptions();
    QStringList GroupNames() const { return groupNames; }
    int CurrentGroup() const { return currentGroup; }
    /// The captions of the tabs shown, in order.
    QStringList TabCaptions() const;

    void btnPlusClick();
    void btnEditClick();
    void btnRemoveClick();
    /// The tab being entered (the pager's change).
    void tabPagerGroupsChanging(int tab);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void edtNameExit();
    void PlaceNameEdit(int tab, int offset);
    void StopScan();

    CDeviceGroups::TGroupFiles m_files;
    THooks m_hooks;
    std::vector<DeviceRS485>* m_shownRs485 = nullptr;
    std::vector<DeviceTCP>* m_shownTcp = nullptr;
    std::vector<DeviceRS485> m_noRs485;
    std::vector<DeviceTCP> m_noTcp;
    TGroupMenu* m_menu = nullptr;

    QStringList groupNames;
    int currentGroup = 0;
    bool renameMode = false;
    bool m_editing = false;
    bool m_switching = false;

    QToolButton* btnPlus = nullptr;
    QTabBar* tabPagerGroups = nullptr;
    QToolButton* btnEdit = nullptr;
    QToolButton* btnRemove = nullptr;
    QLineEdit* edtName = nullptr;
};
