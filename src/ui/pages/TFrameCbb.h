// A row of the basic page for a register of five or more options: a combo that cannot be typed into
// and reports the picked option's value. Main thread only.
#pragma once

#include <memory>

#include <QtWidgets/QFrame>

#include "model/RegisterIdentification.h"
#include "ui/pages/CBasicRows.h"

class QComboBox;
class QLabel;

class TFrameCbb : public QFrame
{
    Q_OBJECT

public:
    TFrameCbb(QWidget* owner, std::shared_ptr<RegisterIdentification> row, CBasicRows::TRowSink sink);

    std::shared_ptr<RegisterIdentification> Row() const { return m_row; }
    /// Adds an item; the drop-down grows with it up to its limit.
    void AddOption(const QString& text);
    /// Selects an item (none for -1) without reporting it.
    void SetItemIndex(int index);
    int DropDownHeight() const { return m_dropDownHeight; }
    void cbbOptionsItemClick(int index);
    void pnlValueMouseEnter();
    void pnlValueMouseLeave();

    QFrame* pnlMain = nullptr;
    QLabel* lblParameter = nullptr;
    QFrame* pnlValue = nullptr;
    QComboBox* cbbOptions = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::shared_ptr<RegisterIdentification> m_row;
    CBasicRows::TRowSink m_sink;
    int m_dropDownHeight = 0;
};
