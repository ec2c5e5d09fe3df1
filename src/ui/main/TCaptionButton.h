// A button of the main window whose caption wraps: the home actions (picture above, caption below)
// and the tool-bar buttons (picture left of a caption of up to two lines, or, in a crowded bar, a
// smaller picture above it), so that long translated captions fit without cutting. Colours come from
// the style sheet. Main thread only.
#pragma once

#include <QtWidgets/QToolButton>

class TCaptionButton : public QToolButton
{
    Q_OBJECT

public:
    enum class Shape
    {
        Home, ///< picture above the caption, fixed size
        Tool, ///< picture left of (or above) the caption, as wide as the caption needs up to a limit
    };

    TCaptionButton(Shape shape, QWidget* parent = nullptr);

    /// Tool shape: the picture above the caption instead of left of it; the caption then wraps to
    /// its narrowest two lines. Without the caption only the picture shows (the caption is then the
    /// tool tip).
    void SetStacked(bool stacked);
    bool IsStacked() const { return m_stacked; }
    void SetCaptionShown(bool shown);
    bool IsCaptionShown() const { return m_captionShown; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    /// Where the caption is drawn; it holds the wrapped caption whole.
    QRect TextRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect IconRect() const;
    int TextWidth() const;

    Shape m_shape;
    bool m_stacked = false;
    bool m_captionShown = true;
};
