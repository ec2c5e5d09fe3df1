// The tools column of a list page: the faceplate of the device's front whose displays preview a
// register, the module tiles of the rack with the edit-modules button, the web link, the copies to the
// clipboard, the log button and the ramp/soak button.
// Main thread.
#pragma once

#include <functional>

#include <QtCore/QList>
#include <QtWidgets/QFrame>

class QButtonGroup;
class QGridLayout;
class QLabel;
class QToolButton;
class QUrl;
class CSlots;

class TFrameListTools : public QFrame
{
    Q_OBJECT

public:
    /// modulesPanel and link: the page's module panel (the tiles go into it) and its web link label.
    TFrameListTools(QWidget* owner, QFrame* modulesPanel, QLabel* link);

    void SelectFaceplate(int kind, const QString& fontName);
    /// The upper display shows the mnemonic, the lower one the value as the device would show it.
    void PreviewOnFaceplate(const QString& mnemonic, const QString& displayText);

    /// One tile per slot of the rack (at least eight, two columns); selectedTile: the tile to select,
    /// 99 for none.
    void ShowModuleTiles(const CSlots& rack, int selectedTile);
    /// Selects the tile of a slot index; -1 selects none.
    void SelectModuleTile(int slotIndex);
    void TileGroupTileClick(int tag);

    void lblLinkClick();
    void btnCopyFacePlateClick();
    void btnCopyModuleClick();
    void btnShowLogsClick();
    void btnEditModulesClick();
    void btnEditModulesMouseEnter();
    void btnEditModulesMouseLeave();
    void btnRASToolClick();
    void btnRASToolMouseEnter();
    void btnRASToolMouseLeave();

    /// The configuration screen's side: the tile remembered, the module page of a slot, the log window.
    std::function<void(int tile)> selectedTileChanged;
    std::function<void(int slot)> slotChosen;
    std::function<void()> showLogRequested;
    /// The main window's module edit; the page's ramp/soak editor (after its edits are applied).
    std::function<void()> editModulesRequested;
    std::function<void()> rampSoakRequested;
    /// Opens an address; tests replace it. The default is the desktop's.
    static void SetUrlOpener(std::function<bool(const QUrl&)> opener);

    QFrame* pnlFacePlates = nullptr;
    QList<QLabel*> faceplatePanels;
    QLabel* faceplateUpperLabel = nullptr;
    QLabel* faceplateLowerLabel = nullptr;
    QToolButton* btnCopyFacePlate = nullptr;
    QToolButton* btnCopyModule = nullptr;
    QToolButton* btnShowLogs = nullptr;
    QFrame* pnlModules = nullptr;
    QList<QToolButton*> tiles;
    QToolButton* btnEditModules = nullptr;
    QFrame* pnlRASButton = nullptr;
    QToolButton* btnRASTool = nullptr;
    QLabel* lblLink = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildFaceplates();
    void MakeTiles(int count);
    /// The pressed-or-hovered (orange) or resting (blue) look of a picture button.
    static void ShowHover(QToolButton* button, const QString& picture, bool hovered);

    QButtonGroup* m_tileGroup = nullptr;
    QGridLayout* m_tileLayout = nullptr;
    QList<bool> m_continuation;
};
