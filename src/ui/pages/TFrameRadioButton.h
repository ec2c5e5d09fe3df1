// A row of the basic page for a register of one to four options: an option group that reports the
// chosen option's value. Main thread only.
#pragma once

#include <memory>

#include <QtWidgets/QFrame>

#include "model/RegisterIdentification.h"
#include "ui/pages/CBasicRows.h"

class QButtonGroup;
class QLabel;
class QVBoxLayout;

class TFrameRadioButton : public QFrame
{
    Q_OBJECT

public:
    TFrameRadioButton(QWidget* owner, std::shared_ptr<RegisterIdentification> row, CBasicRows::TRowSink sink);

    std::shared_ptr<RegisterIdentification> Row() const { return m_row; }
    void AddOption(const QString& text);
    QStringList OptionTexts() const;
    /// Checks the option at a position (none for -1) without reporting it.
    void SetItemIndex(int index);
    int ItemIndex() const;
    void OptionsClick(int index);

    /// The width the options need, and the width they take: the page gives the groups of a column one
    /// width, so that their options start at one left edge under the centred captions.
    int OptionsWidth() const;
    void SetOptionsWidth(int width);

    QFrame* pnlMain = nullptr;
    QLabel* pnlScreen = nullptr;
    QFrame* Options = nullptr;

private:
    std::shared_ptr<RegisterIdentification> m_row;
    CBasicRows::TRowSink m_sink;
    QButtonGroup* m_group = nullptr;
    QVBoxLayout* m_optionsLayout = nullptr;
};
