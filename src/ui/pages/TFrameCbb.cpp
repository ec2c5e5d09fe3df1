/*
 * Shows one register as a label with a combo and reports the value of a picked option to the sink.
 * Filling the list and selecting from code block the combo's signals, so the row can be refreshed
 * without a report; a user's pick runs through cbbOptionsItemClick, which has CBasicRows translate
 * the index into a value. The event filter handles hovering, typed characters and the wheel.
 */
#include "ui/pages/TFrameCbb.h"

#include <algorithm>

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QSignalBlocker>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

#include "ui/pages/CBasicRowLook.h"

namespace {
constexpr int kCbbWidth = 514;
} // namespace

TFrameCbb::TFrameCbb(QWidget* owner, std::shared_ptr<RegisterIdentification> row, CBasicRows::TRowSink sink)
    : QFrame(owner)
    , m_row(std::move(row))
    , m_sink(std::move(sink))
{
    setMinimumWidth(kCbbWidth);
    pnlMain = CBasicRowLook::MainPanel(this);
    auto* layout = new QHBoxLayout(pnlMain);
    layout->setContentsMargins(5, 6, 10, 6);
    lblParameter = CBasicRowLook::ParameterLabel(pnlMain);
    layout->addWidget(lblParameter, 1);
    pnlValue = new QFrame(pnlMain);
    pnlValue->setObjectName(QStringLiteral("pnlValue"));
    pnlValue->setFixedWidth(CBasicRowLook::kValuePanelWidth);
    pnlValue->installEventFilter(this);
    auto* valueLayout = new QHBoxLayout(pnlValue);
    valueLayout->setContentsMargins(CBasicRowLook::kValueMargin, 4, CBasicRowLook::kValueMargin, 4);
    cbbOptions = new QComboBox(pnlValue);
    cbbOptions->setObjectName(QStringLiteral("cbbOptions"));
    cbbOptions->setEditable(false);
    cbbOptions->installEventFilter(this);
    valueLayout->addWidget(cbbOptions);
    layout->addWidget(pnlValue);
    // activated comes only from the user's choice, not from setCurrentIndex, and also when the
    // item already selected is picked again.
    connect(cbbOptions, &QComboBox::activated, this, &TFrameCbb::cbbOptionsItemClick);
}

void TFrameCbb::AddOption(const QString& text)
{
    // The first item added to an empty combo becomes the current one, which would otherwise raise
    // a change signal.
    const QSignalBlocker blocker(cbbOptions);
    cbbOptions->addItem(text);
    m_dropDownHeight = CBasicRows::DropDownHeight(m_dropDownHeight, 1);
    cbbOptions->view()->setMinimumHeight(0);
    // The list opens with as many items as its height holds, and with at least one.
    cbbOptions->setMaxVisibleItems(std::max(1, m_dropDownHeight / CBasicRows::kDropDownStep));
}

void TFrameCbb::SetItemIndex(int index)
{
    const QSignalBlocker blocker(cbbOptions);
    cbbOptions->setCurrentIndex(index);
}

void TFrameCbb::cbbOptionsItemClick(int index)
{
    // An index without a value is dropped here: nothing is reported, and the combo goes on showing
    // the pick.
    const std::optional<int64_t> value = CBasicRows::OptionValue(m_row->GetUniqueIdentifier(), index);
    if (value && m_sink.value) {
        m_sink.value(m_row, *value);
    }
}

void TFrameCbb::pnlValueMouseEnter() { CBasicRowLook::SetHovered(pnlValue, true); }

void TFrameCbb::pnlValueMouseLeave() { CBasicRowLook::SetHovered(pnlValue, false); }

bool TFrameCbb::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == pnlValue && event->type() == QEvent::Enter) {
        pnlValueMouseEnter();
    } else if (watched == pnlValue && event->type() == QEvent::Leave) {
        pnlValueMouseLeave();
    } else if (watched == cbbOptions && event->type() == QEvent::KeyPress) {
        // The combo changes only by picking an item from its list.
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        // A printable character would make the combo jump to a matching item, so it is swallowed.
        // Keys without printable text, such as the arrows or Enter, still reach the combo.
        return !typed.isEmpty() && typed.at(0).isPrint();
    } else if (watched == cbbOptions && event->type() == QEvent::Wheel) {
        // The wheel scrolls the page: passing over a combo must not change a parameter.
        QCoreApplication::sendEvent(pnlValue, event);
        // The panel does not handle the wheel, so Qt offers the event to its parents in turn; true
        // keeps it from the combo itself.
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
