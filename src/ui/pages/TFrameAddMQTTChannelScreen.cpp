/*
 * Edits one MQTT channel in a form and hands the result on as a freshly built MQTT_Channel. The
 * register list runs through the sources in order and closes with a custom entry; picking a
 * register locks the register field to its address, while custom or source 0 leaves the field open
 * for typing. The activated signal fires only on user choices, so the constructors call those
 * slots by hand. The event filter vets tag keys and drives the hover border of the panels. Apply
 * parses the register, passes the channel to m_screen and closes the form; Cancel just closes it.
 */
#include "ui/pages/TFrameAddMQTTChannelScreen.h"

#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtGui/QKeyEvent>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

#include "logic/CRegisterLookup.h"
#include "model/Register.h"
#include "model/RegisterIdentification.h"
#include "model/RegisterInformation.h"
#include "services/CTranslationController.h"
#include "ui/dialogs/TDialog.h"
#include "ui/pages/TPopupEditorOwner.h"

namespace {
constexpr int kWidth = 500;
constexpr int kHeight = 650;
constexpr int kTagLength = 16;
constexpr int kTextApply = 26;
constexpr int kTextCancel = 27;
constexpr int kTextEditChannel = 170;
constexpr int kTextAddChannel = 171;
constexpr int kTextParameters = 175;
constexpr int kTextCustom = 3878;
constexpr int kTextTag = 3599;
constexpr int kTextSource = 176;
constexpr int kTextRegister = 177;
constexpr int kTextSendingType = 178;
constexpr int kTextOutputFormat = 181;
constexpr int kTextFast = 182;
constexpr int kTextSlow = 183;
constexpr int kTextDefaultVariables = 2005;
constexpr int kTextOutputDecimals = 2006;
constexpr int kTextBadAddress = 2093;
constexpr int kAddressRole = Qt::UserRole;
constexpr int kSourceRole = Qt::UserRole + 1;

QString Text(int number) { return CTranslationController::GetText(number); }
QString Upper(const QString& text) { return QLocale().toUpper(text); }
} // namespace

// m_keptDecimals stays at -1 here, which tells btnApplyClick that there is no earlier value to
// keep. SetTexts can come last because nothing before it touches cbType, the box it fills.
TFrameAddMQTTChannelScreen::TFrameAddMQTTChannelScreen(QWidget* owner, const CustomProperties& properties)
    : QFrame(owner)
    , m_sources(properties.GetSources())
    , m_decimalsAllowed(properties.GetMQTTVarDppoOut())
{
    BuildControls();
    FillLists();
    // One source is source 0; with more the second is the usual choice.
    const int source = cbSource->count() >= 2 ? 1 : 0;
    if (cbSource->count() > 0) {
        cbSource->setCurrentIndex(source);
        // With registers of source 0 at items 0 to 2 and of source 1 at 3 and 4, source 1 starts
        // at item 3; the slot call below then puts that item's address in the register field and
        // locks it.
        const int item = FirstItemOfSource(source);
        if (item >= 0) {
            cbRegsDefault->setCurrentIndex(item);
        }
        cbSourceItemClick(source);
    } else {
        cbSourceItemClick(0);
    }
    // Index 0 stands for one decimal. A new channel stores index + 1, so 1 goes out even while the
    // row is hidden.
    cbOutputDppo->setCurrentIndex(0);
    SetTexts(true);
}

// SetTexts must run before the sending type is set, since it is what fills cbType, and FillLists
// before the source and the register are looked up.
TFrameAddMQTTChannelScreen::TFrameAddMQTTChannelScreen(QWidget* owner, const MQTT_Channel& channel,
                                                       const SharedList<SourceChannelMQTT>& sources)
    : QFrame(owner)
    , m_sources(sources)
    , m_decimalsAllowed(channel.DecimalsAllowed)
    , m_keptDecimals(channel.Decimals)
{
    BuildControls();
    SetTexts(false);
    FillLists();
    edtTag->setText(channel.Tag);
    if (channel.Source >= 0 && channel.Source < cbSource->count()) {
        cbSource->setCurrentIndex(channel.Source);
    }
    edtRegister->setText(QString::number(channel.Register));
    cbType->setCurrentIndex(channel.SendingType == 0 ? 0 : 1);
    cbOutputFormat->setCurrentIndex(
        channel.OutputFormat >= 0 && channel.OutputFormat < cbOutputFormat->count() ? channel.OutputFormat
                                                                                    : 0);
    // The list offers 1 to 3: a stored 3 gives index 2, while 0 gives -1 and is clamped to index
    // 0. A stored 0 is thus selected as 1; m_keptDecimals holds the real value for as long as the
    // row is hidden.
    cbOutputDppo->setCurrentIndex(std::clamp(channel.Decimals - 1, 0, 2));
    cbOutputFormatItemClick(cbOutputFormat->currentIndex());
    if (cbRegsDefault->count() > 0) {
        // Starts on the custom entry and leaves it only when both source and address match, as the
        // same address under another source is a different variable.
        int found = cbRegsDefault->count() - 1;
        for (int i = 0; i + 1 < cbRegsDefault->count(); ++i) {
            if (cbRegsDefault->itemData(i, kSourceRole).toInt() == channel.Source &&
                cbRegsDefault->itemData(i, kAddressRole).toInt() == channel.Register) {
                found = i;
                break;
            }
        }
        cbRegsDefault->setCurrentIndex(found);
    }
    // The typed register stays as the channel has it; only the rows and the field's state follow.
    const QString registerText = edtRegister->text();
    cbSourceItemClick(cbSource->currentIndex());
    if (cbRegsDefault->currentIndex() == cbRegsDefault->count() - 1) {
        edtRegister->setText(registerText);
    }
    edtTagChange();
}

void TFrameAddMQTTChannelScreen::BuildControls()
{
    setObjectName(QStringLiteral("TFrameAddMQTTChannelScreen"));
    resize(kWidth, kHeight);
    setMinimumSize(kWidth, kHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 15, 20, 15);
    layout->setSpacing(10);
    pnlTitle = new QLabel(this);
    pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    pnlTitle->setAlignment(Qt::AlignCenter);
    // The application's font is pixel-sized: the style sheet scales the title.
    pnlTitle->setProperty("largeTitle", true);
    QFont bold = pnlTitle->font();
    bold.setBold(true);
    layout->addWidget(pnlTitle);

    lblTag = new QLabel(CTranslationController::GetText(kTextTag).toUpper(), this);
    lblTag->setObjectName(QStringLiteral("pnlTag"));
    lblTag->setFont(bold);
    lblTag->setAlignment(Qt::AlignCenter);
    layout->addWidget(lblTag);
    edtTag = new QLineEdit(this);
    edtTag->setObjectName(QStringLiteral("edtTag"));
    edtTag->setAlignment(Qt::AlignCenter);
    edtTag->setMaxLength(kTagLength);
    edtTag->installEventFilter(this);
    pnlValue = MakeValuePanel(QStringLiteral("pnlValue"), edtTag);
    layout->addWidget(pnlValue);

    pnlParameters = new QLabel(this);
    pnlParameters->setObjectName(QStringLiteral("pnlParameters"));
    pnlParameters->setFont(bold);
    pnlParameters->setAlignment(Qt::AlignCenter);
    layout->addSpacing(10);
    layout->addWidget(pnlParameters);

    auto* grid = new QGridLayout();
    grid->setColumnStretch(1, 1);
    grid->setVerticalSpacing(12);
    int row = 0;
    // Takes the label and panel pointers by reference, so the members are set inside the lambda,
    // and advances row, so the order of the calls is the order on screen.
    const auto addRow = [&](QLabel*& label, const QString& name, QWidget* control, QFrame*& panel,
                            const QString& panelName) {
        label = new QLabel(this);
        label->setObjectName(name);
        label->setWordWrap(true);
        control->setMinimumHeight(32);
        panel = MakeValuePanel(panelName, control);
        grid->addWidget(label, row, 0);
        grid->addWidget(panel, row, 1);
        ++row;
    };
    cbSource = new QComboBox(this);
    cbSource->setObjectName(QStringLiteral("cbSource"));
    addRow(lblSource, QStringLiteral("lblSource"), cbSource, pnlSource, QStringLiteral("pnlSource"));
    cbRegsDefault = new QComboBox(this);
    cbRegsDefault->setObjectName(QStringLiteral("cbRegsDefault"));
    addRow(lblRegsDefault, QStringLiteral("lblRegsDefault"), cbRegsDefault, pnlRegsDefault,
           QStringLiteral("pnlRegsDefault"));
    edtRegister = new QLineEdit(this);
    edtRegister->setObjectName(QStringLiteral("edtRegister"));
    edtRegister->setMaxLength(5);
    // The validator checks digits and length only: an empty field and 99999 both pass it, so the
    // decision is left to ParseAddress on Apply.
    edtRegister->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), edtRegister));
    addRow(lblRegister, QStringLiteral("lblRegister"), edtRegister, pnlRegister,
           QStringLiteral("pnlRegister"));
    cbType = new QComboBox(this);
    cbType->setObjectName(QStringLiteral("cbType"));
    addRow(lblType, QStringLiteral("lblType"), cbType, pnlType, QStringLiteral("pnlType"));
    cbOutputFormat = new QComboBox(this);
    cbOutputFormat->setObjectName(QStringLiteral("cbOutputFormat"));
    // An entry's index is the format number that Apply stores, so the entries have to stay in this
    // order without gaps.
    for (int format = 0; format < 5; ++format) {
        cbOutputFormat->addItem(CMqttChannels::OutputFormatName(format));
    }
    addRow(lblOutputFormat, QStringLiteral("lblOutputFormat"), cbOutputFormat, pnlOutputFormat,
           QStringLiteral("pnlOutputFormat"));
    cbOutputDppo = new QComboBox(this);
    cbOutputDppo->setObjectName(QStringLiteral("cbOutputDppo"));
    cbOutputDppo->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    addRow(lblOutputDppo, QStringLiteral("lblOutputDppo"), cbOutputDppo, pnlOutputDppo,
           QStringLiteral("pnlOutputDppo"));
    // Label, box and panel are hidden one by one because the grid has no row object to hide;
    // cbOutputFormatItemClick switches the same three.
    lblOutputDppo->hide();
    cbOutputDppo->hide();
    pnlOutputDppo->hide();
    layout->addLayout(grid);
    layout->addStretch(1);

    auto* bottom = new QHBoxLayout();
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnApply = new QPushButton(this);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    btnApply->setEnabled(false);
    for (QPushButton* button : {btnCancel, btnApply}) {
        button->setMinimumHeight(40);
        button->setCursor(Qt::PointingHandCursor);
        bottom->addWidget(button);
    }
    layout->addLayout(bottom);

    // textChanged also fires for setText, so an address filled in by code updates the Apply button
    // too.
    connect(edtTag, &QLineEdit::textChanged, this, &TFrameAddMQTTChannelScreen::edtTagChange);
    connect(edtRegister, &QLineEdit::textChanged, this, &TFrameAddMQTTChannelScreen::edtRegisterChange);
    connect(cbSource, &QComboBox::activated, this, &TFrameAddMQTTChannelScreen::cbSourceItemClick);
    connect(cbRegsDefault, &QComboBox::activated, this, &TFrameAddMQTTChannelScreen::cbRegsDefaultItemClick);
    connect(cbOutputFormat, &QComboBox::activated, this,
            &TFrameAddMQTTChannelScreen::cbOutputFormatItemClick);
    connect(btnApply, &QPushButton::clicked, this, &TFrameAddMQTTChannelScreen::btnApplyClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrameAddMQTTChannelScreen::btnCancelClick);
}

void TFrameAddMQTTChannelScreen::SetTexts(bool newChannel)
{
    pnlTitle->setText(Upper(Text(newChannel ? kTextAddChannel : kTextEditChannel)));
    pnlParameters->setText(Upper(Text(kTextParameters)));
    lblSource->setText(Text(kTextSource));
    lblRegsDefault->setText(Text(kTextDefaultVariables));
    lblRegister->setText(Text(kTextRegister));
    lblType->setText(Text(kTextSendingType));
    lblOutputFormat->setText(Text(kTextOutputFormat));
    lblOutputDppo->setText(Text(kTextOutputDecimals));
    // Clearing the box loses its index, so it is read first and put back afterwards; on the first
    // call it is -1 and becomes 0.
    const int type = cbType->currentIndex();
    cbType->clear();
    cbType->addItems({Text(kTextFast), Text(kTextSlow)});
    cbType->setCurrentIndex(std::max(0, type));
    btnCancel->setText(Upper(Text(kTextCancel)));
    btnApply->setText(Upper(Text(kTextApply)));
}

void TFrameAddMQTTChannelScreen::FillLists()
{
    cbSource->clear();
    cbRegsDefault->clear();
    if (!m_sources) {
        return;
    }
    for (int s = 0; s < m_sources->size(); ++s) {
        const std::shared_ptr<SourceChannelMQTT>& source = m_sources->at(s);
        // A null source still gets an empty entry, so the box index stays equal to the index in
        // m_sources, which is what a channel stores as its source.
        cbSource->addItem(source ? CTranslationController::Translate(source->GetTag()) : QString());
        if (!source || !source->GetRegisters()) {
            continue;
        }
        for (const auto& entry : std::as_const(*source->GetRegisters())) {
            const std::shared_ptr<CRegister> reg =
                entry ? CRegistersLogicController::FindRegister(entry->GetUniqueIdentifier()) : nullptr;
            const std::shared_ptr<RegisterInformation> information = reg ? reg->GetInformation() : nullptr;
            // Registers without information get no entry, so an item's position does not tell its
            // place in the source; the two item roles carry address and source instead.
            if (!information) {
                continue;
            }
            cbRegsDefault->addItem(information->GetMnemonic());
            const int item = cbRegsDefault->count() - 1;
            cbRegsDefault->setItemData(item, int{information->GetAddress()}, kAddressRole);
            cbRegsDefault->setItemData(item, s, kSourceRole);
        }
    }
    // The custom entry exists only beside real variables; without them the list stays empty and
    // cbSourceItemClick keeps its row hidden. Its source of -1 matches no source index.
    if (cbRegsDefault->count() > 0) {
        cbRegsDefault->addItem(CTranslationController::GetText(kTextCustom));
        cbRegsDefault->setItemData(cbRegsDefault->count() - 1, -1, kSourceRole);
        cbRegsDefault->setCurrentIndex(0);
    }
}

int TFrameAddMQTTChannelScreen::FirstItemOfSource(int source) const
{
    for (int i = 0; i + 1 < cbRegsDefault->count(); ++i) {
        if (cbRegsDefault->itemData(i, kSourceRole).toInt() == source) {
            return i;
        }
    }
    return -1;
}

// isHidden reads the widget's own flag, whereas isVisible would be false until the whole form is
// on screen. Only the box is asked, so box, label and panel have to be switched together.
bool TFrameAddMQTTChannelScreen::IsDefaultVariableRowShown() const { return !cbRegsDefault->isHidden(); }
bool TFrameAddMQTTChannelScreen::IsDecimalsRowShown() const { return !cbOutputDppo->isHidden(); }

void TFrameAddMQTTChannelScreen::ShowRegisterOfItem(int item)
{
    edtRegister->setText(QString::number(cbRegsDefault->itemData(item, kAddressRole).toInt()));
    edtRegister->setEnabled(false);
}

void TFrameAddMQTTChannelScreen::cbSourceItemClick(int index)
{
    // Source 0 takes a typed register: the variable row vanishes and the register's text stays as
    // it was, merely unlocked. For other sources the current variable decides text and lock.
    const bool defaults = index != 0 && cbRegsDefault->count() > 0;
    lblRegsDefault->setVisible(defaults);
    cbRegsDefault->setVisible(defaults);
    pnlRegsDefault->setVisible(defaults);
    if (!defaults) {
        edtRegister->setEnabled(true);
        return;
    }
    cbRegsDefaultItemClick(cbRegsDefault->currentIndex());
}

void TFrameAddMQTTChannelScreen::cbRegsDefaultItemClick(int index)
{
    if (index < 0 || index >= cbRegsDefault->count() - 1) {
        // "Custom": the address typed or shown stays and may be changed.
        edtRegister->setEnabled(true);
        return;
    }
    ShowRegisterOfItem(index);
}

void TFrameAddMQTTChannelScreen::cbOutputFormatItemClick(int index)
{
    const bool shown = index == 2 && m_decimalsAllowed;
    lblOutputDppo->setVisible(shown);
    cbOutputDppo->setVisible(shown);
    pnlOutputDppo->setVisible(shown);
}

// eventFilter treats a returned character 7 as a refusal of the key.
void TFrameAddMQTTChannelScreen::edtTagKeyPress(QChar& key) { key = CMqttChannels::FilterTagKey(key); }

void TFrameAddMQTTChannelScreen::edtTagChange()
{
    btnApply->setEnabled(!edtTag->text().isEmpty() && !edtRegister->text().isEmpty());
}

void TFrameAddMQTTChannelScreen::edtRegisterChange() { edtTagChange(); }

void TFrameAddMQTTChannelScreen::btnApplyClick()
{
    const std::optional<int> address = CMqttChannels::ParseAddress(edtRegister->text());
    if (!address) {
        TDialog dialog(this, false, 3, 1);
        dialog.SetTexts(QStringLiteral("Orvalis"), Text(kTextBadAddress), QStringLiteral("ok"));
        (void)dialog.exec();
        // Unlocked first, since a disabled field takes no focus; the user can then also correct an
        // address that came from the list.
        edtRegister->setEnabled(true);
        edtRegister->setFocus();
        return;
    }
    MQTT_Channel channel;
    channel.Tag = edtTag->text();
    // An empty box reports -1, which is no source index; it is stored as 0.
    channel.Source = std::max(0, cbSource->currentIndex());
    channel.Register = *address;
    channel.SendingType = cbType->currentIndex() == 1 ? 1 : 0;
    channel.InputFormat = 0;
    channel.OutputFormat = std::max(0, cbOutputFormat->currentIndex());
    // The position in the combined list across the sources, custom entry included, and -1 when
    // that list is empty.
    channel.DefaultVariable = cbRegsDefault->currentIndex();
    // The decimals list starts at 1: a channel whose decimals the user cannot see keeps what the device
    // holds (0 included), or changing its tag would rewrite its output format too.
    channel.Decimals =
        m_keptDecimals >= 0 && !IsDecimalsRowShown() ? m_keptDecimals : cbOutputDppo->currentIndex() + 1;
    // Closing comes after the hand-over, and no member is used after it.
    if (m_screen != nullptr) {
        m_screen->UpdateMqttChannel(m_tag, channel);
        m_screen->CloseAuxForm();
    }
}

void TFrameAddMQTTChannelScreen::btnCancelClick()
{
    if (m_screen != nullptr) {
        m_screen->CloseAuxForm();
    }
}

// The control moves from the form into a new panel, which the caller places in a layout.
// eventFilter recognises a panel by its valuePanel property, and the filter installed here
// delivers the enter and leave events.
QFrame* TFrameAddMQTTChannelScreen::MakeValuePanel(const QString& name, QWidget* control)
{
    auto* panel = new QFrame(this);
    panel->setObjectName(name);
    panel->setProperty("valuePanel", true);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(2, 2, 2, 2);
    control->setParent(panel);
    layout->addWidget(control);
    panel->installEventFilter(this);
    return panel;
}

void TFrameAddMQTTChannelScreen::SetPanelHovered(QFrame* panel, bool hovered)
{
    // The register's panel shows its border only while the register can be typed.
    const bool shown = hovered && (panel != pnlRegister || edtRegister->isEnabled());
    if (panel->property("hovered").toBool() == shown) {
        return;
    }
    panel->setProperty("hovered", shown);
    // A style sheet does not notice a changed dynamic property by itself; taking the style off and
    // putting it on again makes it apply the new hovered value.
    panel->style()->unpolish(panel);
    panel->style()->polish(panel);
}

bool TFrameAddMQTTChannelScreen::eventFilter(QObject* watched, QEvent* event)
{
    if ((event->type() == QEvent::Enter || event->type() == QEvent::Leave) && watched->isWidgetType() &&
        watched->property("valuePanel").toBool()) {
        // The property is set only on frames made by MakeValuePanel, which is what makes the cast
        // valid.
        SetPanelHovered(static_cast<QFrame*>(watched), event->type() == QEvent::Enter);
    }
    if (watched == edtTag && event->type() == QEvent::KeyPress) {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        const QString typed = keyEvent->text();
        // Pasting is let through unfiltered, as are keys without exactly one character of text,
        // such as the arrows.
        if (typed.size() == 1 && !keyEvent->matches(QKeySequence::Paste)) {
            QChar key = typed.at(0);
            if (key.isPrint() || key == QChar(3) || key == QChar(22) || key == QChar(8)) {
                edtTagKeyPress(key);
                // Only a refusal has an effect: true stops the event, otherwise the original key
                // goes on to the line edit.
                return key == QChar(7);
            }
        }
    }
    return QFrame::eventFilter(watched, event);
}
