/*
 * Builds the form that gathers a port, an address mode and a password for a batch send, then hands
 * them over as one TBatchChoice. The constructor creates the panels, hides those that don't apply
 * and fills the port list; its steps depend on their order, as captions and ports are later found
 * by index. Apply checks port, addresses and password in turn, and the first bad one gets the
 * focus and keeps the form open. Only when all pass are the port parameters stored, m_send called
 * and the form closed.
 */
#include "ui/editor/TFrameBatchConfiguration.h"

#include <QtCore/QEvent>
#include <QtCore/QRegularExpression>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "session/CBatchAddresses.h"
#include "ui/dialogs/TFormAux.h"
#include "ui/pages/CBasicRowLook.h"
#include "ui/scan/CSerialPortSettings.h"

namespace {
constexpr int kWidth = 500;
constexpr int kHeight = 570;
// These two heights are both given to the panels and subtracted from kHeight when a panel is
// hidden, so the two uses must stay in step.
constexpr int kOptionsHeight = 220;
constexpr int kPasswordHeight = 80;

QString Text(int number) { return CTranslationController::GetText(number); }

// The pattern also accepts an empty text, so whoever reads the field must still check the
// conversion. The field owns its validator.
QLineEdit* DigitsField(QWidget* parent, const QString& name, int maxLength)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setMaxLength(maxLength);
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
    return field;
}
} // namespace

// The device and the enumerator are used during construction only. A null enumerator means the
// system's own ports.
TFrameBatchConfiguration::TFrameBatchConfiguration(QWidget* owner, const Device& device,
                                                   bool addressOptionsHidden,
                                                   const ISerialPortEnumerator* enumerator)
    : QFrame(owner)
    , m_passwordCheck(device.GetDeviceRegisters().GetProtectionRegisters().GetValidatePassword())
    , m_optionsHidden(addressOptionsHidden)
{
    setObjectName(QStringLiteral("TFrameBatchConfiguration"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(30, 20, 30, 17);
    root->setSpacing(0);
    pnlTitle = new QLabel(this);
    pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    pnlTitle->setAlignment(Qt::AlignCenter);
    pnlTitle->setFixedHeight(25);
    root->addWidget(pnlTitle);

    // Each call appends a caption to m_captions, so the order of the calls fixes the indexes
    // TranslateCaptions uses: 0 port, 1 options, 2 password. The caption is added first and
    // therefore stands above the fields.
    const auto panel = [this, root](const QString& name, int height) {
        auto* frame = new QFrame(this);
        frame->setObjectName(name);
        frame->setFixedHeight(height);
        auto* layout = new QVBoxLayout(frame);
        layout->setContentsMargins(0, 4, 0, 4);
        m_captions.append(Caption(frame));
        root->addWidget(frame);
        return frame;
    };
    pnlCOM = panel(QStringLiteral("pnlCOM"), 90);
    ComboPort = new QComboBox(pnlCOM);
    ComboPort->setObjectName(QStringLiteral("ComboPort"));
    ComboPort->setEditable(false);
    pnlValue = FieldPanel(ComboPort, QStringLiteral("pnlValue"));
    pnlCOM->layout()->addWidget(pnlValue);

    pnlOptions = panel(QStringLiteral("pnlOptions"), kOptionsHeight);
    // The radio buttons share pnlOptions as parent, which is what makes Qt treat them as mutually
    // exclusive. A null field gives a row with the button alone.
    const auto option = [this](const QString& name, QFrame* field) {
        auto* row = new QHBoxLayout();
        auto* button = new QRadioButton(pnlOptions);
        button->setObjectName(name);
        row->addWidget(button, 1);
        if (field != nullptr) {
            field->setFixedWidth(130);
            row->addWidget(field);
        }
        // QLayout itself has no addLayout; the cast holds because the panel helper gives each
        // panel a QVBoxLayout.
        static_cast<QVBoxLayout*>(pnlOptions->layout())->addLayout(row);
        return button;
    };
    edtAddress = DigitsField(pnlOptions, QStringLiteral("edtAddress"), 3);
    edtAddress->setText(QStringLiteral("1"));
    AdvSmoothPanel1 = FieldPanel(edtAddress, QStringLiteral("AdvSmoothPanel1"));
    OptionAddress = option(QStringLiteral("OptionAddress"), AdvSmoothPanel1);
    edtRange = new QLineEdit(pnlOptions);
    edtRange->setObjectName(QStringLiteral("edtRange"));
    edtRange->setMaxLength(CBatchAddresses::kMaxTextLength);
    // Limits the characters only; whether the text forms a valid list is decided by
    // ParseAddressList on Apply.
    edtRange->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9;-]*")), edtRange));
    AdvSmoothPanel2 = FieldPanel(edtRange, QStringLiteral("AdvSmoothPanel2"));
    OptionRange = option(QStringLiteral("OptionRange"), AdvSmoothPanel2);
    OptionAutoSet = option(QStringLiteral("OptionAutoSet"), nullptr);
    OptionAsk = option(QStringLiteral("OptionAsk"), nullptr);
    OptionAddress->setChecked(true);

    pnlPassword = panel(QStringLiteral("pnlPassword"), kPasswordHeight);
    const ProtectionRegisters protection = device.GetDeviceRegisters().GetProtectionRegisters();
    // A maximum of 0 or less means no limit from the device, and the field gets 32767, the usual
    // QLineEdit limit.
    edtPassword =
        DigitsField(pnlPassword, QStringLiteral("edtPassword"),
                    protection.GetMaximumCharacters() > 0 ? protection.GetMaximumCharacters() : 32767);
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword->setText(CConfigurationController::GetPassword());
    AdvSmoothPanel4 = FieldPanel(edtPassword, QStringLiteral("AdvSmoothPanel4"));
    AdvSmoothPanel4->setFixedWidth(200);
    pnlPassword->layout()->addWidget(AdvSmoothPanel4);
    // Added after the panels have their rows, so the spare height collects below them.
    for (QFrame* filled : {pnlCOM, pnlOptions, pnlPassword}) {
        static_cast<QVBoxLayout*>(filled->layout())->addStretch(1);
    }

    pnlBottom = new QFrame(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    pnlBottom->setFixedHeight(93);
    auto* buttons = new QHBoxLayout(pnlBottom);
    btnCancel = new QPushButton(pnlBottom);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnApply = new QPushButton(pnlBottom);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnApply);
    root->addWidget(pnlBottom);
    root->addStretch(1);
    connect(btnApply, &QPushButton::clicked, this, &TFrameBatchConfiguration::btnApplyClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrameBatchConfiguration::btnCancelClick);

    // Hidden panels leave no gap: the frame is shorter by their heights.
    int height = kHeight;
    // With both panels hidden the height is 570 - 80 - 220 = 270.
    pnlPassword->setVisible(m_passwordCheck);
    pnlOptions->setVisible(!m_optionsHidden);
    height -= m_passwordCheck ? 0 : kPasswordHeight;
    height -= m_optionsHidden ? kOptionsHeight : 0;
    setFixedSize(kWidth, height);

    // Only the ports are listed here: the connection changes when an Apply starts the send.
    const QtSerialPortEnumerator system;
    const ISerialPortEnumerator& ports = enumerator != nullptr ? *enumerator : system;
    m_portTable = CSerialPortEnumerator::EnumerateUsbPorts(ports, false);
    const QStringList names =
        CSerialPortSettings::PortNameList(CSerialPortEnumerator::PresentPortNames(ports), &m_portTable);
    // ComboPort and m_portNames grow together, so a combo index is also an index into the names;
    // Apply relies on this. A name without an entry in the port table is left out, and the break
    // keeps a name with several entries from being listed twice.
    for (const QString& name : names) {
        for (const SerialPortEntry& entry : m_portTable) {
            if (entry.PortName == name) {
                ComboPort->addItem(CSerialPortEnumerator::ShownDescription(entry.FriendlyName));
                m_portNames.append(name);
                break;
            }
        }
    }
    // Makes room for the whole list without scrolling, and for one row when it is empty.
    ComboPort->setMaxVisibleItems(qMax(1, ComboPort->count()));
    btnApply->setEnabled(ComboPort->count() > 0);
    if (ComboPort->count() > 0) {
        ComboPort->setCurrentIndex(0);
    }
    // Needs all buttons and the three captions to exist already.
    TranslateCaptions();
}

// Wraps a field in a frame that takes its place under the same parent. The field must therefore
// have its parent before the call, and that parent is read before the field moves into the frame.
// The filter installed here brings the frame's hover events to eventFilter.
QFrame* TFrameBatchConfiguration::FieldPanel(QWidget* field, const QString& name)
{
    auto* panel = new QFrame(field->parentWidget());
    panel->setObjectName(name);
    panel->setProperty("batchField", true);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(8, 2, 8, 2);
    field->setParent(panel);
    layout->addWidget(field);
    panel->installEventFilter(this);
    return panel;
}

// Switches the hover look of the field panels. Each event still goes on to QFrame, so nothing is
// swallowed. The address and password panels share one pair of handlers, which is why those take
// the panel as an argument.
bool TFrameBatchConfiguration::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        const bool enter = event->type() == QEvent::Enter;
        if (watched == pnlValue) {
            enter ? pnlValueMouseEnter() : pnlValueMouseLeave();
        } else if (watched == AdvSmoothPanel1 || watched == AdvSmoothPanel4) {
            auto* panel = static_cast<QFrame*>(watched);
            enter ? AdvSmoothPanel1_MouseEnter(panel) : AdvSmoothPanel1_MouseLeave(panel);
        } else if (watched == AdvSmoothPanel2) {
            enter ? AdvSmoothPanel2MouseEnter() : AdvSmoothPanel2MouseLeave();
        }
    }
    return QFrame::eventFilter(watched, event);
}

void TFrameBatchConfiguration::pnlValueMouseEnter() { CBasicRowLook::SetHovered(pnlValue, true); }

void TFrameBatchConfiguration::pnlValueMouseLeave() { CBasicRowLook::SetHovered(pnlValue, false); }

void TFrameBatchConfiguration::AdvSmoothPanel1_MouseEnter(QFrame* panel)
{
    CBasicRowLook::SetHovered(panel, true);
}

void TFrameBatchConfiguration::AdvSmoothPanel1_MouseLeave(QFrame* panel)
{
    CBasicRowLook::SetHovered(panel, false);
}

void TFrameBatchConfiguration::AdvSmoothPanel2MouseEnter()
{
    CBasicRowLook::SetHovered(AdvSmoothPanel2, true);
}

void TFrameBatchConfiguration::AdvSmoothPanel2MouseLeave()
{
    CBasicRowLook::SetHovered(AdvSmoothPanel2, false);
}

// The panel must already have its layout, since the caption is added to it here.
QLabel* TFrameBatchConfiguration::Caption(QFrame* panel)
{
    auto* caption = new QLabel(panel);
    caption->setProperty("groupCaption", true);
    panel->layout()->addWidget(caption);
    return caption;
}

void TFrameBatchConfiguration::TranslateCaptions()
{
    pnlTitle->setText(Text(28).toUpper());
    m_captions.at(0)->setText(Text(45).toUpper());
    m_captions.at(1)->setText(Text(241).toUpper());
    m_captions.at(2)->setText(Text(2027).toUpper());
    OptionAddress->setText(Text(242));
    OptionRange->setText(Text(243));
    OptionAutoSet->setText(Text(244));
    OptionAsk->setText(Text(245));
    btnCancel->setText(Text(41).toUpper());
    btnApply->setText(Text(26).toUpper());
}

// Checks run before anything is stored or sent, so a refused input leaves the communication
// parameters untouched.
void TFrameBatchConfiguration::btnApplyClick()
{
    const int port = ComboPort->currentIndex();
    // The current index is -1 when the list is empty.
    if (port < 0 || port >= m_portNames.size()) {
        ComboPort->setFocus();
        return;
    }
    TBatchChoice choice;
    choice.passwordCheck = m_passwordCheck;
    if (!m_optionsHidden) {
        if (OptionAddress->isChecked()) {
            bool ok = false;
            const int address = edtAddress->text().toInt(&ok, 10);
            // An empty field fails the conversion. The upper limit is tested before the cast to
            // uint8_t, and 0 passes.
            if (!ok || address > CBatchAddresses::kMaxAddress) {
                edtAddress->setFocus();
                return;
            }
            choice.mode = kModeAddress;
            choice.addresses = {static_cast<uint8_t>(address)};
        } else if (OptionRange->isChecked()) {
            // No value means the text could not be read as a list; otherwise the addresses keep
            // the order of the parsed list.
            const std::optional<QList<int>> addresses = CBatchAddresses::ParseAddressList(edtRange->text());
            if (!addresses) {
                edtRange->setFocus();
                return;
            }
            choice.mode = kModeRange;
            for (const int address : *addresses) {
                choice.addresses.append(static_cast<uint8_t>(address));
            }
        } else {
            // Neither of these modes takes addresses from the form. With the options panel hidden
            // this whole block is skipped and the mode keeps its initial value.
            choice.mode = OptionAutoSet->isChecked() ? kModeAutoSet : kModeAsk;
        }
    }
    // An empty password field is refused as bad input, not read as a number.
    bool passwordOk = false;
    const int password = edtPassword->text().toInt(&passwordOk, 10);
    // A text too large for an int fails as well. Without a password check the failure is ignored
    // and 0 is used.
    if (m_passwordCheck && !passwordOk) {
        edtPassword->setFocus();
        return;
    }
    // Pads to at least four digits: 12 becomes "0012" and 0 becomes "0000", while 12345 stays
    // whole.
    choice.password = QString::asprintf("%.04d", passwordOk ? password : 0);
    // Stored ahead of m_send, so the chosen port is already set when the send starts.
    if (const std::optional<ParametersCommunication> parameters = CSerialPortSettings::SelectPortParameters(
            CConfigurationController::GetCommunicationParameters(), m_portNames, port)) {
        CConfigurationController::SetCommunicationParameters(*parameters);
    }
    // The callback may be unset. It runs before the form is closed, and no member is touched after
    // the close.
    if (m_send) {
        m_send(choice);
    }
    TFormAux::CloseAuxForm();
}

// Closes without storing or sending anything.
void TFrameBatchConfiguration::btnCancelClick() { TFormAux::CloseAuxForm(); }
