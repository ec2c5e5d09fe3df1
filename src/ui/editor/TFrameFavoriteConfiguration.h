// The Favorites page of the configuration screen: one tab per favourite of the model's favourites
// file (at most seven), each with its editor and list page. Keeps the screen's favourites strip and
// its own pager in step, stores what the editors apply, exports a favourite, and on a device with a
// rack matches each favourite's modules against the rack. Owned by the screen's pnlFavorites. Main
// thread only.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QFrame>

#include "model/InterfaceScreen.h"
#include "services/strFavorite.h"
#include "ui/editor/CFavoriteEntries.h"

class QStackedWidget;
class TFrameConfigurationScreen;
class TFrameFavorite;
class TFrameListConfiguration;

/// A register tree offered to the editors: a category's caption and its screens (module copies last).
struct Device_Screen
{
    QString name;
    QList<std::shared_ptr<InterfaceScreen>> screens;
};

class TFrameFavoriteConfiguration : public QFrame
{
    Q_OBJECT

public:
    static constexpr int kTabCount = 7;

    explicit TFrameFavoriteConfiguration(QWidget* owner);
    ~TFrameFavoriteConfiguration() override;

    /// New favourites are named "Fav 0", "Fav 1"… over the whole run; this starts the numbering again
    /// (the screenshot tool, whose every state starts as the program does).
    static void ResetDefaultNames();

    void SetConfigurationScreen(TFrameConfigurationScreen* screen) { configurationScreen = screen; }
    void SetHomeScreen(std::shared_ptr<InterfaceScreen> screen) { homeScreen = std::move(screen); }

    /// Creates one tab per list of the favourites file; once, on an empty page.
    void ReloadFavorites();
    /// The screen's "+": a new favourite in the first free tab, opened for editing. With seven tabs
    /// in use nothing changes.
    void AddFavoriteTab();
    void CreateFavoriteEditor(int tabIndex, bool openForEdit);
    /// Re-prepares a pending new favourite's editor (its trees follow the modules plugged meanwhile).
    void OpenNewFavoriteEditor();
    /// Shows favourite `tag`: its list page becomes the screen's current one and is filled.
    void FavoriteShow(int tag);
    /// Selects tab `index` on both strips and shows it.
    void SelectFavorite(int index);

    bool IsFavoriteNameFree(int tabIndex, const QString& name) const;
    void RenameFavoriteTab(int tabIndex, const QString& name);
    /// The refusal of a name another favourite carries.
    void ShowNameTaken(QWidget* owner);
    void LockFavoriteTabs();
    /// Stores what an editor applied: a new list, or the changes of its own list.
    void StoreFavorite(TFrameFavorite* editor);
    void DeleteFavorite(int tabIndex, const QString& name);
    /// Ends editing without storing: a new favourite (isNew) loses its tab and editor; a stored one
    /// gets its name and registers back from the file and returns to view mode.
    void CancelFavoriteEdit(bool isNew, int tabIndex);
    /// Leaving the page with an editor in edit mode and unapplied changes: asks whether to apply them;
    /// declined, the edit is cancelled.
    void AskToApplyUnappliedEdit();

    /// The shown values of the active favourite into the value cache (shown ones within limits only).
    void CommitActiveFavorite();
    /// Asks for a file and exports the active favourite to it.
    void ExportFavorite();
    /// Exports the active favourite; false when there is none or the file cannot be written.
    bool ExportFavoriteTo(const QString& path);
    void ShowLastFavorite();
    /// A message on the configuration screen (or over this frame without one).
    void ShowNotice(const QString& text);
    void SetActiveFavoriteValues(const QStringList& values, const QStringList& keys);

    // Rack.
    void LoadDeviceScreens();
    void UpdateModulePositions();
    void LoadFavoriteModules(int editorIndex, int listIndex);

    bool GetNewFavoritePending() const { return newFavoritePending; }
    void SetNewFavoriteDiscarded(bool discarded) { newFavoriteDiscarded = discarded; }
    bool GetBtnPlusClick() const { return btnPlusClick; }
    void SetBtnPlusClick(bool click) { btnPlusClick = click; }

    /// The value a list page shows for a register, as a raw value; none when the page has no row for
    /// it or its text does not convert.
    static std::optional<int64_t> ShownValue(const TFrameListConfiguration& page,
                                             const QString& uniqueIdentifier);

    const QList<TFrameFavorite*>& Editors() const { return editors; }
    int ActiveIndex() const;
    bool IsTabVisible(int index) const { return index >= 0 && index < kTabCount && m_tabVisible[index]; }
    QString FavoritesFilePath() const { return favoritesFilePath; }
    QStringList UnmatchedFavorites() const { return unmatchedFavorites; }
    const std::vector<Device_Screen>& DeviceScreens() const { return deviceScreens; }
    bool IsFavoriteEditable() const { return favoriteEditable; }

    QStackedWidget* tabPagerFavorites = nullptr;

private:
    /// Takes the editor's tab away (the last tab hides) and frees the editor later.
    void RemoveEditor(int tabIndex);
    void SetTab(int index, bool visible, const QString& caption);
    void SetActiveIndex(int index);
    void ArmPlus(bool armed);
    void FillTrees(TFrameFavorite& editor);
    void FillRegisterCandidates(TFrameFavorite& editor);
    void CreateListPage(TFrameFavorite& editor);
    QStringList EntriesOf(const TFrameFavorite& editor) const;
    /// Reads the file again and gives every stored editor the index of its list.
    void SyncWithFile();
    std::vector<Modules_Position> CurrentLayout() const;
    bool HasRack() const { return m_hasRack; }
    void LogLine(const QString& line) const;

    std::vector<Device_Screen> deviceScreens;
    std::vector<strFavorite> favorites;
    QString favoritesFilePath;
    bool reloading = false;
    QStringList unmatchedFavorites;
    bool favoriteEditable = true;
    bool btnPlusClick = false;
    TFrameConfigurationScreen* configurationScreen = nullptr;
    QList<TFrameFavorite*> editors;
    std::shared_ptr<InterfaceScreen> homeScreen;
    bool newFavoritePending = false;
    std::vector<Modules_Position> modulePositions;
    bool newFavoriteDiscarded = false;
    std::array<bool, kTabCount> m_tabVisible{};
    bool m_hasRack = false;
    bool m_plusArmed = true;
};
