// The tile that stands for a found device, a saved network, the action that adds a network, or a
// device model: picture, title, bottom label and group mark, a hover and a selected look; clicks go
// back to the screen that owns it. Main thread only; owned by its row panel.
#pragma once

#include <QtWidgets/QFrame>

#include "model/Device.h"
#include "services/ParametersCommunication.h"

class QLabel;
class QToolButton;

// The model selection screen has a tile class of this name of its own: the scan screen's lives here.
namespace ScanTiles {
class TFrameDeviceImage;

/// What a tile calls on the screen that shows it.
class TTileOwner
{
public:
    TTileOwner() = default;
    TTileOwner(const TTileOwner&) = default;
    TTileOwner& operator=(const TTileOwner&) = default;
    virtual ~TTileOwner() = default;

    /// The main window's screen state: 1 scan, 2 model selection.
    virtual int TileScreenState() const = 0;
    // Scan screen.
    virtual void StopScan() {}
    virtual void OpenFoundDevice(TFrameDeviceImage* tile, int medium)
    {
        (void)tile;
        (void)medium;
    }
    virtual void OpenConnectionEditor(int medium) { (void)medium; }
    virtual void ShowGroupMenu(TFrameDeviceImage* tile) { (void)tile; }
    virtual void HideGroupMenu() {}
    // Model selection screen.
    virtual void SelectTile(TFrameDeviceImage* tile) { (void)tile; }
    virtual void btnProceedClick() {}
};

class TFrameDeviceImage : public QFrame
{
public:
    static constexpr int kWidth = 200;
    static constexpr int kHeight = 305;

    TFrameDeviceImage(QWidget* owner, int medium);

    void SetOwnerScreen(TTileOwner* owner) { ownerScreen = owner; }
    void SetSelected(bool isSelected);
    bool IsSelected() const { return selected; }
    /// The device belongs to a group: the group-add icon in place of the no-group icon.
    void ShowGroupMark();
    /// Turns the tile into the plus tile that adds a saved network.
    void MakePlusTile();
    bool IsPlusTile() const { return m_plusTile; }

    void SetTitle(const QString& title);
    QString Title() const;
    void SetBottomText(const QString& text);
    QString BottomText() const;
    void SetButtonText(const QString& text);
    QString ButtonText() const;
    /// The picture by name ("kc480.png", "Q7410_gray.png"); a name without a picture of its own shows
    /// the generic colour or grey device. `colour` says whether it stands for a found device.
    void SetPicture(const QString& pictureName, bool colour);
    QString PictureName() const { return m_pictureName; }
    bool ShowsColourPicture() const { return m_colourPicture; }
    void SetGroupVisible(bool visible);

    int Medium() const { return medium; }
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }

    // Records of the device shown.
    QString connectionKind;
    QString groupName;
    Device description;
    ParametersCommunication parameters;

    // Handlers.
    void btnImageMouseDown(Qt::MouseButton button);
    void btnImageDblClick();
    void pnlDeviceImageClick();
    void pnlColorMouseEnter();
    void pnlColorMouseLeave();

    // Controls.
    QFrame* pnlDeviceImage = nullptr;
    QFrame* pnlDevice = nullptr;
    QLabel* lblTitle = nullptr;
    QToolButton* btnImage = nullptr;
    QLabel* lblBottom = nullptr;
    QLabel* pnlTagName = nullptr;
    QFrame* pnlPlus = nullptr;
    QToolButton* btnPlus = nullptr;
    QFrame* pnlGroup = nullptr;
    QLabel* imgGroup = nullptr;
    QLabel* imgGroupAdd = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyFaceColours(const QString& face, int borderWidth, const QString& borderColour);

    int medium;
    bool selected = false;
    bool m_hovered = false;
    bool m_plusTile = false;
    bool m_colourPicture = false;
    int m_tag = 0;
    QString m_pictureName;
    TTileOwner* ownerScreen = nullptr;
};

} // namespace ScanTiles

namespace CScanPictures {
/// The pictures folder beside the program, with a trailing separator.
QString ImagesFolder();
/// The file of a picture named as the screens name it: the SVG of that base name; empty when missing.
QString PicturePath(const QString& pictureName);
} // namespace CScanPictures
