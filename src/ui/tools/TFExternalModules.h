// The expansion-modules window: one panel per slot of the program's one rack, a menu of the modules
// the current device takes, and the map of module descriptions the other screens read. The main
// window owns it for the whole run and shows it modally. Main thread.
#pragma once

#include <functional>
#include <vector>

#include <QtWidgets/QDialog>

#include "session/CModuleMap.h"
#include "session/CSlots.h"
#include "ui/tools/STModuleInfo.h"

class QAction;
class QFrame;
class QGridLayout;
class QLabel;
class QMenu;
class QPushButton;

class TFExternalModules : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kTextNone = 76;
    static constexpr int kTextProceed = 162;
    static constexpr int kTextCancel = 27;
    static constexpr int kTextYes = 12;
    static constexpr int kTextNo = 11;
    static constexpr int kTextMakeRoom = 1453;
    static constexpr int kTextReplaceModule = 1454;
    static constexpr int kTextEmptySlot = 1957;
    static constexpr int kTextCaption = 1958;
    static constexpr int kWidth = 483;
    static constexpr int kHeight = 341;

    explicit TFExternalModules(QWidget* parent = nullptr);

    /// The current rack; created with 8 empty slots and kept for the whole run.
    CSlots& Rack() { return m_rack; }
    const CSlots& Rack() const { return m_rack; }

    /// The module descriptions the current rack device may hold, filled when a device is opened.
    TModuleMap moduleDescriptions;

    /// Offers these modules (the "none" entry goes in front) and forgets every slot's choice.
    void LoadCompatibleModules(std::vector<STModuleInfo> modules);
    QList<CSlot> GetSlots() const { return m_rack.GetSlotList(); }

    /// Shows the window modally; QDialog::Accepted (proceed) or QDialog::Rejected (cancel, close).
    /// Every choice has changed the rack already: neither answer undoes one.
    int ShowModal();

    /// Places the module chosen for the 0-based slot: 0 nothing to do or declined, 7 placed, or the
    /// rack's refusal (-2, -5, -6). Nothing changes in the rack unless the module is placed or the
    /// slot is emptied on purpose; after -5 the removal asked for stays pending for ForceUpdateSlot.
    int UpdateSlot(int slot);
    /// After the user agreed to make room: removes the modules in the way, then places the chosen one.
    int ForceUpdateSlot(int slot);
    /// Chooses entry `index` of the module list for the 0-based slot and applies it, as the menu does.
    void ChooseModule(int slot, int index);

    void RefreshSlots();
    void LogRack();

    /// Receives the window's log lines (no time stamp); set by the main window.
    std::function<void(const QString& line)> logLine;
    /// Ends the main window's busy overlay when the window closes by a button.
    std::function<void()> endBusyOverlay;

    // What the user sees, for the main window and the tests.
    const std::vector<STModuleInfo>& ModuleList() const { return m_moduleList; }
    int ChosenIndex(int slot) const;
    int SelectedSlot() const { return m_selectedSlot; }
    QLabel* SlotPanel(int slot) const;
    int SlotPanelCount() const { return static_cast<int>(m_panels.size()); }

    QFrame* pnlHeader = nullptr;
    QLabel* lblCaption = nullptr;
    QFrame* pnlSlots = nullptr;
    QFrame* pnlBottom = nullptr;
    QLabel* lblBottom = nullptr;
    QPushButton* btnProceed = nullptr;
    QPushButton* btnCancel = nullptr;
    QMenu* PopupMenu = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void BuildSlotPanels();
    void pnlMouseDown(int tag);
    void pnlClick(int tag);
    void pnlMouseEnter(int tag);
    void ItemClick(QAction* item);
    void imgApplyClick();
    void btnProceedClick();
    void btnCancelClick();
    CModule ModuleOfEntry(int index) const;
    void Write(const QString& line) const;
    void SetPanelState(QLabel* panel, const char* state);

    CSlots m_rack;
    /// The rack with the removal UpdateSlot asked for, waiting for the user to make room.
    CSlots m_staged;
    bool m_hasStaged = false;
    std::vector<STModuleInfo> m_moduleList;
    std::vector<int> m_chosen;
    int m_selectedSlot = 0;
    std::vector<QLabel*> m_panels;
    QGridLayout* m_grid = nullptr;
};
