/*
 * Builds a settings form in code and moves values between its controls and the current connection
 * held by CConfigurationController. Build creates the three panels, fills the port box from the
 * enumerator, then runs SetCaptions and ShowCurrentSettings, so the form opens already filled. On
 * Apply, ApplySettings gathers the controls into one input record, lets CSerialPortSettings check
 * it against the current parameters, and either shows a notice or stores the result. The combo
 * boxes carry their settings as item indexes in both directions, so the order of their items is
 * part of the stored data.
 */
#include "ui/scan/TFrameCommunication.h"

#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "ui/connections/CConnectionNotices.h"
#include "ui/connections/CNetworkEditor.h"
#include "ui/scan/CSerialPortSettings.h"

namespace PS = CSerialPortSettings;

namespace {
// Numbers of the translated texts that SetCaptions looks up. kTextPort labels both the serial port
// and the TCP port.
constexpr int kTextSerialPanel = 15;
constexpr int kTextPort = 16;
constexpr int kTextBaudRate = 17;
constexpr int kTextDataBits = 18;
constexpr int kTextParity = 19;
constexpr int kTextStopBits = 23;
constexpr int kTextModbusPanel = 24;
constexpr int kTextTimeout = 25;
constexpr int kTextApply = 26;
constexpr int kTextCancel = 27;
constexpr int kTextModbusAddress = 3875;
constexpr int kTextIpUrl = 3874;
constexpr int kTextTcpPanel = 1372;
constexpr int kTextTcpProtocol = 1373;

QString Text(int number) { return CTranslationController::GetText(number); }

QLabel* Label(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QComboBox* Combo(QWidget* parent, const char* name, const QStringList& items, int selected)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->addItems(items);
    combo->setCurrentIndex(selected);
    return combo;
}

// With digitsOnly the validator limits typing to digits but sets no range and also accepts an
// empty text, so range and emptiness are left to the check behind ApplySettings. The validator is
// a child of the edit and goes with it.
QLineEdit* Edit(QWidget* parent, const char* name, const QString& text, bool digitsOnly)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(QLatin1String(name));
    if (digitsOnly) {
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    }
    return edit;
}

// Hands the new panel's layout back through `form`. Build reuses one variable for all three
// panels, so the rows of a panel must be added before the next call redirects it.
QGroupBox* Panel(QWidget* parent, const char* name, QFormLayout*& form)
{
    auto* panel = new QGroupBox(parent);
    panel->setObjectName(QLatin1String(name));
    form = new QFormLayout(panel);
    form->setContentsMargins(16, 12, 16, 12);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(10);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    return panel;
}

/// Selects `index` when the box has such an item, else leaves it without selection.
void SelectItem(QComboBox* combo, int index)
{
    // Index -1 clears the selection. With the three parity items, a stored 2 selects the last one,
    // while a stored 3 or -1 leaves the box blank, and ApplySettings then passes -1 on.
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}
} // namespace

TFrameCommunication::TFrameCommunication(QWidget* owner)
    : QWidget(owner)
{
    // The temporary enumerator lives until Build returns, which is enough because Build keeps no
    // reference to it.
    Build(QtSerialPortEnumerator());
}

TFrameCommunication::TFrameCommunication(QWidget* owner, const ISerialPortEnumerator& enumerator)
    : QWidget(owner)
{
    // The ports are listed once, here; a port plugged in later appears only in a newly built
    // frame.
    Build(enumerator);
}

// The order matters at the end: the port items must exist before ShowCurrentSettings searches them
// for the stored port.
void TFrameCommunication::Build(const ISerialPortEnumerator& enumerator)
{
    setObjectName(QStringLiteral("TFrameCommunication"));
    // A plain QWidget subclass paints a style sheet background only with this attribute. The
    // sheet's first selector matches the object name set above, so the two must change together.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#TFrameCommunication { background: #FFFFFF; }"
                                 "QGroupBox { font-weight: bold; color: #0070BD; }"
                                 "QGroupBox QLabel, QGroupBox QComboBox, QGroupBox QLineEdit "
                                 "{ font-weight: normal; color: black; }"));

    QFormLayout* form = nullptr;
    pnlSerial = Panel(this, "pnlSerial", form);
    LabelPort = Label(pnlSerial, "LabelPort");
    LabelSecondBits = Label(pnlSerial, "LabelSecondBits");
    LabelDataBits = Label(pnlSerial, "LabelDataBits");
    LabelParity = Label(pnlSerial, "LabelParity");
    LabelStopBits = Label(pnlSerial, "LabelStopBits");
    ComboPort = Combo(pnlSerial, "ComboPort", {}, -1);
    // The width follows the 30 characters set below instead of the longest item, so a long by-id
    // name does not stretch the panel.
    ComboPort->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ComboPort->setMinimumContentsLength(30);
    ComboSecondBits = Combo(pnlSerial, "ComboSecondBits", PS::BaudRateItems(), PS::kDefaultBaudRateIndex);
    ComboDataBits = Combo(pnlSerial, "ComboDataBits", PS::DataBitsItems(), 0);
    // Three empty items give the box its parity indexes now; SetCaptions writes their translated
    // texts later. A further parity needs an item here and an entry in PS::kParityTexts.
    ComboParity = Combo(pnlSerial, "ComboParity", {QString(), QString(), QString()}, PS::kParityNone);
    ComboStopBits = Combo(pnlSerial, "ComboStopBits", PS::StopBitsItems(), PS::kOneStopBit);
    form->addRow(LabelPort, ComboPort);
    form->addRow(LabelSecondBits, ComboSecondBits);
    form->addRow(LabelDataBits, ComboDataBits);
    form->addRow(LabelParity, ComboParity);
    form->addRow(LabelStopBits, ComboStopBits);

    pnlTCP = Panel(this, "pnlTCP", form);
    LabelTCPProtocol = Label(pnlTCP, "LabelTCPProtocol");
    LabelTCPPort = Label(pnlTCP, "LabelTCPPort");
    LabelTCPAdress = Label(pnlTCP, "LabelTCPAdress");
    // The item index is the stored protocol type: 0 is Modbus TCP and 1 is Modbus RTU over TCP.
    // Reordering the items would change the meaning of saved connections.
    ComboTCPProtocol = Combo(pnlTCP, "ComboTCPProtocol",
                             {QStringLiteral("Modbus TCP"), QStringLiteral("Modbus RTU over TCP")}, 0);
    // The texts given to the edits here and below are start values; ShowCurrentSettings overwrites
    // them before Build returns.
    EditTCPPort = Edit(pnlTCP, "EditTCPPort", QStringLiteral("502"), true);
    EditTCPAddress = Edit(pnlTCP, "EditTCPAddress", QStringLiteral("127.0.0.1"), false);
    form->addRow(LabelTCPProtocol, ComboTCPProtocol);
    form->addRow(LabelTCPPort, EditTCPPort);
    form->addRow(LabelTCPAdress, EditTCPAddress);

    pnlModBus = Panel(this, "pnlModBus", form);
    LabelTimeout = Label(pnlModBus, "LabelTimeout");
    LabelModbusAddress = Label(pnlModBus, "LabelModbusAddress");
    EditTimeout = Edit(pnlModBus, "EditTimeout", QStringLiteral("3000"), true);
    EditAddress = Edit(pnlModBus, "EditAddress", QStringLiteral("1"), true);
    form->addRow(LabelTimeout, EditTimeout);
    form->addRow(LabelModbusAddress, EditAddress);

    btnApply = new QPushButton(this);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setProperty("negative", true);
    for (QPushButton* button : {btnApply, btnCancel}) {
        button->setMinimumSize(160, 35);
    }
    connect(btnApply, &QPushButton::clicked, this, &TFrameCommunication::btnApplyClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrameCommunication::btnCancelClick);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setHorizontalSpacing(35);
    grid->setVerticalSpacing(22);
    // The serial panel spans rows 0 and 1, beside TCP in row 0 and Modbus in row 1. The buttons
    // take row 2 across both columns. Row 3 and column 2 stay empty and take the spare space,
    // which keeps the form at the top left.
    grid->addWidget(pnlSerial, 0, 0, 2, 1);
    grid->addWidget(pnlTCP, 0, 1);
    grid->addWidget(pnlModBus, 1, 1);
    // One row under the settings, as the program's other button rows: the negative button at the left.
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(btnCancel);
    buttons->addStretch(1);
    buttons->addWidget(btnApply);
    grid->addLayout(buttons, 2, 0, 1, 2);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(2, 1);

    // The present ports by the name a person recognises; the device path stays with each item.
    QStringList shown;
    // Runs parallel to `shown`: entry i of both lists belongs to the same port, under its
    // displayed name and its device path.
    QStringList paths;
    for (const TSerialPortInfo& port : enumerator.AvailablePorts()) {
        const QString byId = enumerator.ByIdName(port.systemLocation);
        shown << (byId.isEmpty() ? port.systemLocation : byId);
        paths << port.systemLocation;
    }
    // The loop below pairs entries with paths by index, so it relies on the present ports keeping
    // the order of `shown`. An entry beyond the end of `paths`, as when no port is present,
    // carries its own text as its data.
    const QStringList items = CNetworkEditor::PortEntries(shown);
    for (int i = 0; i < items.size(); ++i) {
        ComboPort->addItem(items.at(i), i < paths.size() ? paths.at(i) : items.at(i));
    }

    SetCaptions();
    ShowCurrentSettings();
}

// Build is the one caller, so the captions keep the language in force when the frame was built.
void TFrameCommunication::SetCaptions()
{
    pnlSerial->setTitle(Text(kTextSerialPanel));
    LabelPort->setText(Text(kTextPort));
    LabelTCPPort->setText(Text(kTextPort));
    LabelSecondBits->setText(Text(kTextBaudRate));
    LabelDataBits->setText(Text(kTextDataBits));
    LabelParity->setText(Text(kTextParity));
    // Item texts are replaced in place, so the indexes and the current selection survive.
    for (int i = 0; i < ComboParity->count(); ++i) {
        ComboParity->setItemText(i, Text(PS::kParityTexts[i]));
    }
    LabelStopBits->setText(Text(kTextStopBits));
    pnlModBus->setTitle(Text(kTextModbusPanel));
    LabelTimeout->setText(Text(kTextTimeout));
    // QLocale's upper-casing follows the rules of the default locale, which can differ from plain
    // QString upper-casing.
    btnApply->setText(QLocale().toUpper(Text(kTextApply)));
    btnCancel->setText(QLocale().toUpper(Text(kTextCancel)));
    LabelModbusAddress->setText(Text(kTextModbusAddress));
    LabelTCPAdress->setText(Text(kTextIpUrl));
    pnlTCP->setTitle(Text(kTextTcpPanel));
    LabelTCPProtocol->setText(Text(kTextTcpProtocol));
}

void TFrameCommunication::ShowCurrentSettings()
{
    const ParametersCommunication current = CConfigurationController::GetCommunicationParameters();
    const QString port = QString::fromUtf8(current.Port);
    // The first item stays selected when the stored port is not in the list; pressing Apply then
    // submits that first item.
    ComboPort->setCurrentIndex(0);
    for (int i = 0; i < ComboPort->count(); ++i) {
        // A connection may hold either form of the name. A stored /dev/ttyUSB0 matches an item
        // that shows a by-id name through its data, and a stored by-id name matches the item's
        // text.
        if (ComboPort->itemText(i) == port || ComboPort->itemData(i).toString() == port) {
            ComboPort->setCurrentIndex(i);
            break;
        }
    }
    SelectItem(ComboSecondBits, current.BaudRateIndex);
    SelectItem(ComboDataBits, current.DataBits);
    SelectItem(ComboParity, current.Parity);
    SelectItem(ComboStopBits, current.StopBits);
    EditTimeout->setText(QString::number(current.Timeout));
    EditAddress->setText(QString::number(current.Address));
    SelectItem(ComboTCPProtocol, current.TcpProtocolType);
    EditTCPPort->setText(QString::number(current.TcpPort));
    EditTCPAddress->setText(QString::fromUtf8(current.IpUrlAnsi));
}

bool TFrameCommunication::ApplySettings()
{
    PS::TSettingsInput input;
    if (ComboPort->currentIndex() >= 0) {
        // The displayed name goes into the settings, not the path in the item's data;
        // ShowCurrentSettings finds it again by text. Without a selection the port keeps the
        // default of TSettingsInput.
        input.port = ComboPort->currentText();
    }
    input.baudRateIndex = ComboSecondBits->currentIndex();
    input.dataBitsIndex = ComboDataBits->currentIndex();
    input.parityIndex = ComboParity->currentIndex();
    input.stopBitsIndex = ComboStopBits->currentIndex();
    input.address = EditAddress->text();
    input.timeout = EditTimeout->text();
    input.tcpPort = EditTCPPort->text();
    input.ipUrl = EditTCPAddress->text();
    input.tcpVariant = ComboTCPProtocol->currentIndex();
    // The current parameters go in beside the input, so the check works from the connection as it
    // stands when Apply is pressed, not as it was when the frame was built.
    const PS::TSettingsResult result =
        PS::ApplySettings(input, CConfigurationController::GetCommunicationParameters());
    // The refusal is itself the number of the text to show, and 0 means accepted. Returning here
    // keeps the stored connection and leaves the typed values in the controls for correction.
    if (result.refusal != 0) {
        CConnectionNotices::ShowNotice(this, Text(result.refusal));
        return false;
    }
    CConfigurationController::SetCommunicationParameters(result.parameters);
    return true;
}

// The result can be dropped because ApplySettings has already told the user about a refusal.
void TFrameCommunication::btnApplyClick() { ApplySettings(); }

void TFrameCommunication::btnCancelClick() {}
