// The tile that stands for a device model on the model selection screen: the model's picture, its
// translated product name and tag, drawn selected or not. A press selects its model, a double click
// also proceeds. Owned by a row panel of its screen; main thread.
#pragma once

#include <QtWidgets/QFrame>

#include "model/Device.h"

class QLabel;
class QToolButton;

/// What a tile calls on the screen it lies on.
class ITileOwner
{
public:
    virtual ~ITileOwner() = default;
    virtual void TileSelected(class TFrameDeviceImage* tile) = 0;
    virtual void TileActivated(class TFrameDeviceImage* tile) = 0;
};

class TFrameDeviceImage : public QFrame
{
    Q_OBJECT

public:
    static constexpr int kWidth = 200;
    static constexpr int kHeight = 200;

    explicit TFrameDeviceImage(QWidget* parent = nullptr);

    void SetSelected(bool selected);
    bool IsSelected() const { return m_selected; }
    void SetOwnerScreen(ITileOwner* owner) { m_owner = owner; }
    /// The picture by its name (an unknown name shows the generic model picture).
    void SetPicture(const QString& pictureName);

    int medium = 0;
    int Tag = 0;
    Device description;

    QLabel* pnlDevice = nullptr;
    QToolButton* btnImage = nullptr;
    QLabel* pnlTagName = nullptr;
    QLabel* lblBottom = nullptr;
    QLabel* pnlGroup = nullptr;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ITileOwner* m_owner = nullptr;
    bool m_selected = false;
};
