/*
 * Lays a wrapped heading over a block of radio buttons and turns a click into a value for the
 * row's sink. AddOption gives each button its position as its group id, so SetItemIndex, ItemIndex
 * and OptionsClick all speak in positions. Selecting from code does not reach the sink, because
 * setChecked does not raise idClicked. The options have to be added before a position can be
 * selected or the width measured.
 */
#include "ui/pages/TFrameRadioButton.h"

#include <algorithm>

#include <QtCore/QSignalBlocker>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QLabel>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

#include "ui/pages/CBasicRowLook.h"

namespace {
constexpr int kRadioWidth = 420;
} // namespace

TFrameRadioButton::TFrameRadioButton(QWidget* owner, std::shared_ptr<RegisterIdentification> row,
                                     CBasicRows::TRowSink sink)
    : QFrame(owner)
    , m_row(std::move(row))
    , m_sink(std::move(sink))
{
    setMinimumWidth(kRadioWidth);
    pnlMain = CBasicRowLook::MainPanel(this);
    auto* layout = new QVBoxLayout(pnlMain);
    layout->setContentsMargins(1, 5, 1, 0);
    layout->setSpacing(0);
    pnlScreen = new QLabel(QStringLiteral("Teste"), pnlMain);
    pnlScreen->setObjectName(QStringLiteral("pnlScreen"));
    pnlScreen->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    pnlScreen->setWordWrap(true);
    layout->addWidget(pnlScreen);
    Options = new QFrame(pnlMain);
    Options->setObjectName(QStringLiteral("Options"));
    m_optionsLayout = new QVBoxLayout(Options);
    m_optionsLayout->setContentsMargins(0, 0, 0, 0);
    m_optionsLayout->setSpacing(0);
    // The options stand as one block under the centred heading, as wide as the other groups' blocks.
    layout->addWidget(Options, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    m_group = new QButtonGroup(this);
    connect(m_group, &QButtonGroup::idClicked, this, &TFrameRadioButton::OptionsClick);
}

void TFrameRadioButton::AddOption(const QString& text)
{
    auto* button = new QRadioButton(text, Options);
    button->setObjectName(QStringLiteral("Option%1").arg(m_group->buttons().size()));
    button->setMinimumHeight(CBasicRows::kOptionHeight);
    // The count is read before the button joins the group, so the ids run 0, 1, 2 and match the
    // number in the object name.
    m_group->addButton(button, static_cast<int>(m_group->buttons().size()));
    m_optionsLayout->addWidget(button);
}

QStringList TFrameRadioButton::OptionTexts() const
{
    QStringList texts;
    for (QAbstractButton* button : m_group->buttons()) {
        texts << button->text();
    }
    return texts;
}

void TFrameRadioButton::SetItemIndex(int index)
{
    // Silences the group until the function returns, on both paths.
    const QSignalBlocker blocker(m_group);
    if (QAbstractButton* button = m_group->button(index)) {
        button->setChecked(true);
        return;
    }
    // No option shown: the group allows none checked only while it is not exclusive.
    m_group->setExclusive(false);
    for (QAbstractButton* button : m_group->buttons()) {
        button->setChecked(false);
    }
    m_group->setExclusive(true);
}

// Gives -1 while no option is checked, the same value that clears the group in SetItemIndex.
int TFrameRadioButton::ItemIndex() const { return m_group->checkedId(); }

int TFrameRadioButton::OptionsWidth() const
{
    int width = 0;
    for (const QAbstractButton* button : m_group->buttons()) {
        width = std::max(width, button->sizeHint().width());
    }
    return width;
}

void TFrameRadioButton::SetOptionsWidth(int width) { Options->setFixedWidth(width); }

void TFrameRadioButton::OptionsClick(int index)
{
    // The option's value, not its position: the group maps through the option list as the combo does.
    const std::optional<int64_t> value = CBasicRows::OptionValue(m_row->GetUniqueIdentifier(), index);
    // A position without a value in the option list, or a row built without a sink, reports
    // nothing.
    if (value && m_sink.value) {
        m_sink.value(m_row, *value);
    }
}
