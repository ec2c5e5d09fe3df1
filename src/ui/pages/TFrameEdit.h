// A row of the basic page for a register without options: a numeric edit (or a text edit for a
// composed text) that reports on leaving the field or Enter. Main thread only.
#pragma once

#include <memory>

#include <QtWidgets/QFrame>

#include "model/RegisterIdentification.h"
#include "ui/pages/CBasicRows.h"

class QLabel;
class QLineEdit;

class TFrameEdit : public QFrame
{
    Q_OBJECT

public:
    TFrameEdit(QWidget* owner, std::shared_ptr<RegisterIdentification> row, bool textMode,
               CBasicRows::TRowSink sink);

    std::shared_ptr<RegisterIdentification> Row() const { return m_row; }
    bool TextMode() const { return m_textMode; }
    /// Shows a text without reporting it.
    void ShowText(const QString& text);
    static QChar GetDecimalSeparator();

    void edtValueKeyPress(QChar& key);
    void spnValueChange();
    /// Leaving the field or Enter: the text is reported once. False when the screen refused it.
    bool edtValueExit();
    void pnlValueMouseEnter();
    void pnlValueMouseLeave();

    QFrame* pnlMain = nullptr;
    QLabel* lblParameter = nullptr;
    QFrame* pnlValue = nullptr;
    QLineEdit* edtValue = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::shared_ptr<RegisterIdentification> m_row;
    bool m_textMode = false;
    int m_valueType = 0;
    int m_typingLimit = CBasicRows::kTypingLimit;
    CBasicRows::TRowSink m_sink;
};
