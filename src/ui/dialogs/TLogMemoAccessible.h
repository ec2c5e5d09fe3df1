// What assistive technology (screen readers) learns of the log view: a read-only, multi-line text whose
// lines, selection and cursor it can read and whose selection it can set. Each answer is worked out from
// the view's lines when asked; no copy of the text is kept.
#pragma once

#include <QtGui/QAccessible>
#include <QtWidgets/QAccessibleWidget>

class TLogMemo;

class TLogMemoAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit TLogMemoAccessible(TLogMemo* memo);

    /// Makes Qt answer for every TLogMemo with this interface; more calls do nothing.
    static void Install();

    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(QAccessible::Text t) const override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    TLogMemo* Memo() const;
};
