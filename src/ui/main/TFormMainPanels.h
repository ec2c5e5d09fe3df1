// Two panels of the main window's client area: the home background picture and the busy overlay.
// Main thread only; owned by the main window.
#pragma once

#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

class QLabel;
class QProgressBar;

/// The home picture stretched over the whole client area (imgBackground).
class THomeBackground : public QWidget
{
public:
    explicit THomeBackground(QWidget* parent);

    void LoadPicture(const QString& pictureName);
    void ClearPicture() { LoadPicture({}); }
    QString Picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_picture;
    QPixmap m_pixmap;
};

/// The busy overlay (pnlFade): a picture of the client area taken when it was switched on, under a
/// light veil, with the overlay caption and the progress bar in the middle.
class TFadePanel : public QWidget
{
public:
    explicit TFadePanel(QWidget* parent);

    void SetSnapshot(const QPixmap& snapshot);
    /// The overlay text; empty hides the caption. The caption is sized to show the whole text.
    void SetCaption(const QString& text);

    QLabel* caption = nullptr;
    QProgressBar* progress = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FitCaption();

    QPixmap m_snapshot;
};
