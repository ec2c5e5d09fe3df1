// The editor of one favourite: in view mode it hosts the favourite's list page, in edit mode the two
// register trees, the name and the chosen registers (one TFrameFavoriteRegister row each). Owned by
// its page of the favourites page, which fills its candidates and trees and stores what it applies.
// Main thread only.
#pragma once

#include <vector>

#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtWidgets/QFrame>

#include "model/RegisterIdentification.h"
#include "model/SharedList.h"
#include "ui/editor/CFavoriteEntries.h"

class QLabel;
class QLineEdit;
class QScrollArea;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QVBoxLayout;
class TFrameFavoriteConfiguration;
class TFrameFavoriteRegister;
class TFrameListConfiguration;

class TFrameFavorite : public QFrame
{
    Q_OBJECT

public:
    /// Pixels one wheel notch scrolls the chosen registers.
    static constexpr int kWheelStep = 5;

    explicit TFrameFavorite(QWidget* owner);

    void SetFavoritePage(TFrameFavoriteConfiguration* page) { favoritePage = page; }
    void SetTexts();

    /// Adds the register an entry names (see CFavoriteEntries::MatchEntry); nothing for an entry that
    /// names none or a register already chosen. True when a row was added.
    bool AddRegisterRow(const QString& entry);
    /// Removes every row and chosen register.
    void ClearRegisters();
    /// Stores the favourite: the name checked, the list stored by the favourites page.
    void ApplyFavorite();
    /// Takes imported values by register key (only the favourite's registers, within limits).
    void SetValues(const QStringList& values, const QStringList& keys);

    /// View mode: the list page shown, rows inert, no Apply.
    void ShowViewMode();
    /// Edit mode, as the edit button opens it.
    void imgEditClick();
    bool IsEditing() const;
    /// Edit mode with something not applied yet (a register, the order or the name changed).
    bool HasUnappliedChanges() const { return IsEditing() && m_changed; }

    // Handlers.
    void imgRightClick();
    void imgDeleteClick();
    void imgUpClick();
    void imgDownClick();
    void edtNameExit();
    void RowClick(int row);
    void RemoveRegister(int row);
    /// Leaves edit mode without storing: a new favourite goes, a stored one gets its stored list back.
    void btnCancelClick();
    void pnlRegistersMouseWheel(int notches);

    int Tag() const { return m_tag; }
    void SetTag(int tag);
    int SelectedRow() const { return selectedRow; }

    TFrameFavoriteConfiguration* favoritePage = nullptr;
    bool isNew = false;
    /// The name the favourites file holds for it (empty until stored).
    QString storedName;
    SharedList<RegisterIdentification> allRegisters;
    SharedList<RegisterIdentification> favoriteRegisters;
    QList<TFrameFavoriteRegister*> registerRows;
    TFrameListConfiguration* listPage = nullptr;
    std::vector<Modules_Position> modulePositions;
    /// The favourite's list in the favourites file, -1 while not stored.
    int listIndex = -1;

    QFrame* pnlScreen = nullptr;
    QFrame* pnlFrame = nullptr;
    QToolButton* btnEdit = nullptr;
    QToolButton* btnDelete = nullptr;
    QFrame* pnlEdit = nullptr;
    QTabWidget* tabPagerRegisters = nullptr;
    QTreeWidget* treeRegistersRecursos = nullptr;
    QTreeWidget* treeRegistersCiclos = nullptr;
    QToolButton* btnRight = nullptr;
    QFrame* pnlRegisterList = nullptr;
    QLabel* lblName = nullptr;
    QLineEdit* edtName = nullptr;
    QToolButton* btnApply = nullptr;
    QToolButton* btnDelete2 = nullptr;
    QToolButton* btnUp = nullptr;
    QToolButton* btnDown = nullptr;
    QToolButton* btnCancel = nullptr;
    QScrollArea* pnlRegisters = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RenumberRows();
    void SelectRow(int row);
    void SetRowsInteractive(bool interactive);
    void MoveRow(int from, int to);

    QVBoxLayout* m_rowLayout = nullptr;
    int selectedRow = -1;
    int m_tag = 0;
    bool m_changed = false;
};
