// The model selection screen (main window state 2): one tile per model the program has a description
// for, the maker's models and the special ones, narrowed by the main window's search box; the chosen
// model's information and hardware variants; proceeding builds the offline configuration. Created by
// the main window each time it enters the state; main thread.
#pragma once

#include <memory>
#include <vector>

#include <QtCore/QStringList>

#include "model/Device.h"
#include "ui/connections/COfflineBuild.h"
#include "ui/connections/TFrameDeviceImage.h"
#include "ui/main/TScreenFrame.h"

class QButtonGroup;
class QFrame;
class QLabel;
class QScrollArea;
class QTextEdit;
class QTimer;
class QVBoxLayout;

class TFrameSelectDevice : public TScreenFrame, public ITileOwner
{
    Q_OBJECT

public:
    static constexpr int kTextModel = 1382;
    static constexpr int kTextMakerModels = 37;
    static constexpr int kTextSpecialModels = 38;
    static constexpr int kTextFirmwareVersion = 1377;
    static constexpr int kTextDescription = 10;
    static constexpr int kTextRackQuestion = 1953;
    static constexpr int kTextRackCaption = 1954;
    static constexpr int kTextNotANumber = 2032;
    static constexpr int kTextBadPassword = 2033;
    static constexpr int kTextNoModuleDescription = 3708;

    explicit TFrameSelectDevice(QWidget* owner = nullptr);
    ~TFrameSelectDevice() override;

    /// Makes this screen the one the main window shows in its device selection state.
    static void RegisterScreen();

    void TranslateCaptions();
    static SharedList<Device> KeepNewestVersions(const SharedList<Device>& descriptions);

    // TScreenFrame
    void BuildTiles() override;
    void btnProceedClick() override;
    QString TitleText() const override { return selectionCaption; }
    void edtSearchChange(const QString& text) override;

    void SelectTile(TFrameDeviceImage* tile);
    void ShowDeviceInfo(const Device& device);
    bool MatchesSearch(const Device& device) const;
    void listboxPAsClick();
    void timerFilterTimer();

    /// Where the proceed action finds the modules window; the main window's by default.
    void SetModulesWindow(COfflineBuild::IModulesWindow* window) { m_modulesWindow = window; }

    // ITileOwner
    void TileSelected(TFrameDeviceImage* tile) override { SelectTile(tile); }
    void TileActivated(TFrameDeviceImage* tile) override;

    /// The tiles of the last build, visible or not, in creation order.
    const std::vector<TFrameDeviceImage*>& ModelTiles() const { return modelTiles; }
    QStringList VariantItems() const;
    int SelectedVariant() const;
    void SelectVariant(int index);
    QString SelectionCaption() const { return selectionCaption; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Log(const QString& text);
    QFrame* NewRow(QWidget* group, QVBoxLayout* layout, const QString& name);
    void SetMainCaption(const QString& caption);
    /// The main window's clear label of the search box.
    void ShowClearFilter(bool shown);

    QFrame* pnlAllDevicesX = nullptr;
    QScrollArea* pnlAllDevices = nullptr;
    QFrame* pnlDevices = nullptr;
    QFrame* panelKarvoDevices = nullptr;
    QLabel* lblKarvoDevices = nullptr;
    QFrame* panelSpecialDevices = nullptr;
    QLabel* lblSpecialDevices = nullptr;
    QFrame* pnlRight = nullptr;
    QFrame* pnlModel = nullptr;
    QLabel* lblModel = nullptr;
    QScrollArea* AdvScrollBox1 = nullptr;
    QFrame* listboxPAs = nullptr;
    QButtonGroup* variantButtons = nullptr;
    QTextEdit* EditDevice = nullptr;
    QTimer* timerFilter = nullptr;

    SharedList<Device> newestModels;
    std::vector<QFrame*> deviceRows;
    std::vector<QFrame*> specialRows;
    std::vector<TFrameDeviceImage*> modelTiles;
    QStringList variantHardwareTypeValues;
    QString modelCaption;
    QString selectionCaption;
    QString m_search;
    bool modelHasRack = false;
    bool m_building = false;
    bool m_rebuildPending = false;
    int m_builtWidth = -1;
    COfflineBuild::IModulesWindow* m_modulesWindow = nullptr;
    std::unique_ptr<COfflineBuild::IModulesWindow> m_defaultModulesWindow;
};
