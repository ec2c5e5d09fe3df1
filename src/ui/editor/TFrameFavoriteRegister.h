// One chosen register in the favourite editor's list: its entry text and a delete button shown while
// the row is selected. Owned by the editor's register list. Main thread only.
#pragma once

#include <QtWidgets/QFrame>

class QLabel;
class QToolButton;

class TFrameFavoriteRegister : public QFrame
{
    Q_OBJECT

public:
    static constexpr int kHeight = 49;

    explicit TFrameFavoriteRegister(QWidget* owner);

    /// The row's index in the list (the tag of the row and of its parts).
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }
    /// Clicks reach the editor only while it is in edit mode.
    void SetInteractive(bool interactive) { m_interactive = interactive; }
    void SetSelected(bool selected);

    QFrame* pnlParameter = nullptr;
    QLabel* lblParameter = nullptr;
    QToolButton* btnDelete = nullptr;

signals:
    void Clicked(int tag);
    void RemoveRequested(int tag);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_tag = 0;
    bool m_interactive = false;
};
