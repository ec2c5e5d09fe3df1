// A button of the main window whose caption wraps: the home actions (picture above, caption below)
// and the tool-bar buttons (picture left, caption right, up to two lines), so that long translated
// captions fit without cutting. Colours come from the style sheet. Main thread only.
#pragma once

#include <QtWidgets/QToolButton>

class TCaptionButton : public QToolButton
{
    Q_OBJECT

public:
    enum class Shape
    {
        Home, ///< picture above the caption, fixed size
        Tool, ///< picture left of the caption, as wide as the caption needs up to a limit
    };

    TCaptionButton(Shape shape, QWidget* parent = nullptr);

    /// Tool shape: the caption may wrap to this many lines (2 or 3); without the caption only the
    /// picture shows (the caption is then the tool tip).
    void SetMaxLines(int lines);
    void SetCaptionShown(bool shown);
    bool IsCaptionShown() const { return m_captionShown; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect TextRect() const;
    int TextWidth() const;

    Shape m_shape;
    int m_maxLines = 2;
    bool m_captionShown = true;
};
