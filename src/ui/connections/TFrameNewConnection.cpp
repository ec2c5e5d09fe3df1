/*
 * Builds and runs the editor for a single address or a scan network, over RS485 or TCP/IP. Fields
 * gathers the state of the widgets into a plain TNetworkFields, which the CNetworkEditor functions
 * check, load and turn into records; ShowFields writes such a struct back into the widgets. Entry
 * 0 of cbConnection stands for a new network and the later ones for saved networks, and that
 * position goes to the scan screen on Apply. Without a scan screen Apply only checks the input,
 * and Cancel and Remove do nothing.
 */
#include "ui/connections/TFrameNewConnection.h"

#include <QtCore/QEvent>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtGui/QKeyEvent>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include "services/CConfigurationController.h"
#include "services/CFilesController.h"
#include "services/CFilesControllerWriting.h"
#include "services/CTranslationController.h"
#include "ui/connections/CConnectionNotices.h"

namespace NE = CNetworkEditor;

namespace {
constexpr int kTextTitle = 101;
constexpr int kTextNetworks = 69;
constexpr int kTextNewNetwork = 70;
constexpr int kTextName = 71;
constexpr int kTextType = 72;
constexpr int kTextSingleAddress = 9;
constexpr int kTextScan = 74;
constexpr int kTextGroup = 75;
constexpr int kTextNoGroup = 76;
constexpr int kTextRs485 = 117;
constexpr int kTextTcp = 118;
constexpr int kTextPort = 45;
constexpr int kTextBaud = 17;
constexpr int kTextTimeout = 25;
constexpr int kTextParity = 19;
constexpr int kTextStopBits = 23;
constexpr int kTextProtocol = 1373;
constexpr int kTextTcpPort = 16;
constexpr int kTextIpUrl = 3874;
constexpr int kTextApply = 26;
constexpr int kTextCancel = 41;
constexpr int kTextRemove = 68;
constexpr int kTextRemoveQuestion = 271;
// TNetworkFields::parityIndex is a position in this list, so the order is part of its meaning.
constexpr int kTextParityItems[] = {20, 21, 22};
constexpr int kTextNotANumber = 2030;
constexpr int kTextNotSaved = 3841;   // %1 network, %2 reason
constexpr int kTextNotDeleted = 3842; // %1 network, %2 reason
constexpr int kTextNameNotKept = 3707;
constexpr int kTextNotADevicePath = 2095;
constexpr int kTextNameTaken = 3706; // %1 typed name, %2 the saved network's name
// A position in the rates the constructor puts into cbBaud, counted from 0 for 1200; a rate
// inserted before 19200 would shift it.
constexpr int kDefaultBaudIndex = 4; // 19200
constexpr int kAddressFieldWidth = 44; // three digits and the field's padding

QString Text(int number) { return CTranslationController::GetText(number); }
// QLocale applies the case rules of the default locale, which QString::toUpper does not.
QString Upper(int number) { return QLocale().toUpper(Text(number)); }

// A saved value longer than the field lets the user type is shown whole: cut, it would be saved cut.
void ShowWhole(QLineEdit* edit, const QString& text)
{
    // QLineEdit cuts a text set beyond its limit, so the limit grows first: a name of 24
    // characters raises the name field from 20 to 24. The limit is not lowered again when a
    // shorter value follows.
    if (text.size() > edit->maxLength()) {
        edit->setMaxLength(static_cast<int>(text.size()));
    }
    edit->setText(text);
}

// With digitsOnly the validator refuses other characters while the user types, but its pattern
// accepts the empty text, so an empty field still has to be caught by the check on Apply. The edit
// is the validator's parent because setValidator takes no ownership.
QLineEdit* Edit(QWidget* parent, const char* name, const QString& text, int maxLength, bool digitsOnly)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(maxLength);
    if (digitsOnly) {
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    }
    return edit;
}

QComboBox* Combo(QWidget* parent, const char* name)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    return combo;
}
} // namespace

// Creates the widgets, then the captions, then the list entries, and connects the signals last, so
// nothing set up here runs a handler. The network lists are the editor's own copies:
// btnRemoveClick takes them again from the scan screen, while Apply only hands over a record.
TFrameNewConnection::TFrameNewConnection(QWidget* owner, int mediumIndex, const QStringList& groupNames,
                                         std::vector<DeviceRS485> rs485Networks,
                                         std::vector<DeviceTCP> tcpNetworks, const QStringList& presentPorts)
    : QWidget(owner)
    , medium(mediumIndex)
    , rs485Connections(std::move(rs485Networks))
    , tcpConnections(std::move(tcpNetworks))
    , groupList(groupNames.mid(0, NE::kMaxListEntries))
    , portEntries(NE::PortEntries(presentPorts))
{
    setObjectName(QStringLiteral("TFrameNewConnection"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral(
        "#TFrameNewConnection { background: #FFFFFF; }"
        "QFrame[fieldPanel=\"true\"] { border: 0px solid #9E9E9E; border-radius: 20px; background: #F4F8FB; }"
        "QFrame[fieldPanel=\"true\"]:hover { border-width: 1px; }"
        "QLabel[sectionCaption=\"true\"] { color: #0070BD; font-weight: bold; }"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(20, 0, 20, 16);
    root->setSpacing(10);
    pnlTitle = new QLabel(this);
    pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    pnlTitle->setProperty("title", true);
    pnlTitle->setAlignment(Qt::AlignCenter);
    pnlTitle->setMinimumHeight(50);
    root->addWidget(pnlTitle);

    auto* columns = new QHBoxLayout();
    columns->setSpacing(16);
    auto* left = new QVBoxLayout();
    auto* right = new QVBoxLayout();
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    root->addLayout(columns, 1);

    // Type: one address, or a named network's range.
    pnlConnectionType = Section(QStringLiteral("pnlConnectionType"), lblConnectionType);
    // The two radio buttons are exclusive only because they share a parent; in separate panels
    // both could be checked at once.
    radioEndereco = new QRadioButton(pnlConnectionType);
    radioEndereco->setObjectName(QStringLiteral("radioEndereco"));
    edtEndereco = Edit(pnlConnectionType, "edtEndereco", QStringLiteral("1"), 3, true);
    radioScan = new QRadioButton(pnlConnectionType);
    radioScan->setObjectName(QStringLiteral("radioScan"));
    // Matches the start state of the panels: the network list and the name, which
    // radioEnderecoClick hides, are visible.
    radioScan->setChecked(true);
    // Unlike the single address, the scan limits accept any character while typing, so text that
    // is no number can reach the check on Apply. 1 to 247 is the range of device addresses on a
    // Modbus serial line.
    edtScanMin = Edit(pnlConnectionType, "edtScanMin", QStringLiteral("1"), 3, false);
    edtScanMax = Edit(pnlConnectionType, "edtScanMax", QStringLiteral("247"), 3, false);
    // Valid because Section gives each panel a QVBoxLayout; the casts further down rely on the
    // same.
    auto* typeGrid = static_cast<QVBoxLayout*>(pnlConnectionType->layout());
    // A choice keeps its whole text (the longer languages need the room): the column grows, the
    // address fields keep room for their three digits.
    for (QRadioButton* radio : {radioEndereco, radioScan}) {
        radio->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    }
    for (QLineEdit* edit : {edtEndereco, edtScanMin, edtScanMax}) {
        edit->setMinimumWidth(kAddressFieldWidth);
    }
    auto* singleRow = new QHBoxLayout();
    singleRow->addWidget(radioEndereco, 1);
    singleRow->addWidget(FieldPanel(QStringLiteral("AdvSmoothPanel1"), edtEndereco));
    auto* scanRow = new QHBoxLayout();
    scanRow->addWidget(radioScan, 1);
    scanRow->addWidget(FieldPanel(QStringLiteral("AdvSmoothPanel4"), edtScanMin, edtScanMax));
    typeGrid->addLayout(singleRow);
    typeGrid->addLayout(scanRow);
    left->addWidget(pnlConnectionType);

    pnlConnections = Section(QStringLiteral("pnlConnections"), lblConnections);
    cbConnection = Combo(pnlConnections, "cbConnection");
    pnlConnections->layout()->addWidget(FieldPanel(QStringLiteral("pnlValue"), cbConnection));
    left->addWidget(pnlConnections);

    pnlConnectionName = Section(QStringLiteral("pnlConnectionName"), lblConnectionName);
    edtConnectionName = Edit(pnlConnectionName, "edtConnectionName", QString(), 20, false);
    pnlConnectionName->layout()->addWidget(FieldPanel(QStringLiteral("AdvSmoothPanel2"), edtConnectionName));
    left->addWidget(pnlConnectionName);
    left->addStretch(1);

    // The parameters of the medium: the RS485 and the TCP/IP panel share one place.
    stkParameters = new QStackedWidget(this);
    stkParameters->setObjectName(QStringLiteral("stkParameters"));
    pnlRS485Connection = Section(QStringLiteral("pnlRS485Connection"), lblRS485Connection);
    auto* rs485Form = new QFormLayout();
    cbPorta = Combo(pnlRS485Connection, "cbPorta");
    cbPorta->setMaxVisibleItems(30);
    cbPorta->addItems(portEntries);
    // Ports are device paths: one the enumeration does not list (a pseudo-terminal, a by-id path) is
    // typed in; Apply checks it.
    cbPorta->setEditable(true);
    // The default policy would add a typed path to the list on Enter, and the list is to stay
    // equal to portEntries, whose positions ShowFields uses.
    cbPorta->setInsertPolicy(QComboBox::NoInsert);
    cbPorta->setCompleter(nullptr); // completing "/dev/ttyUSB1" to a listed "/dev/ttyUSB12" would pick the wrong port
    cbBaud = Combo(pnlRS485Connection, "cbBaud");
    // Fields passes on the position and not the rate, so a change of this order changes what an
    // index means.
    cbBaud->addItems({"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"});
    cbBaud->setCurrentIndex(kDefaultBaudIndex);
    edtTimeout = Edit(pnlRS485Connection, "edtTimeout", QStringLiteral("3000"), 5, true);
    cbParidade = Combo(pnlRS485Connection, "cbParidade");
    cbBits = Combo(pnlRS485Connection, "cbBits");
    cbBits->addItems({"1", "2"});
    lblPorta = new QLabel(pnlRS485Connection);
    lblBaud = new QLabel(pnlRS485Connection);
    lblTimeout = new QLabel(pnlRS485Connection);
    lblParidade = new QLabel(pnlRS485Connection);
    lblBits = new QLabel(pnlRS485Connection);
    rs485Form->addRow(lblPorta, FieldPanel(QStringLiteral("AdvSmoothPanel5"), cbPorta));
    rs485Form->addRow(lblBaud, FieldPanel(QStringLiteral("AdvSmoothPanel7"), cbBaud));
    rs485Form->addRow(lblTimeout, FieldPanel(QStringLiteral("AdvSmoothPanel8"), edtTimeout));
    rs485Form->addRow(lblParidade, FieldPanel(QStringLiteral("AdvSmoothPanel9"), cbParidade));
    rs485Form->addRow(lblBits, FieldPanel(QStringLiteral("AdvSmoothPanel10"), cbBits));
    static_cast<QVBoxLayout*>(pnlRS485Connection->layout())->addLayout(rs485Form);
    // Both pages take the taller page's height: each keeps its rows at the top.
    static_cast<QVBoxLayout*>(pnlRS485Connection->layout())->addStretch(1);
    stkParameters->addWidget(pnlRS485Connection);

    // Both parameter panels are built whatever the medium is, since Fields reads and ShowFields
    // writes the widgets of both.
    pnlTCPConnection = Section(QStringLiteral("pnlTCPConnection"), lblTCPConnection);
    auto* tcpForm = new QFormLayout();
    edtEnderecoIP = Edit(pnlTCPConnection, "edtEnderecoIP", QString(), 50, false);
    edtTimeoutEthernet = Edit(pnlTCPConnection, "edtTimeoutEthernet", QStringLiteral("3000"), 5, true);
    // 502 is the registered port of Modbus TCP.
    edtPorta = Edit(pnlTCPConnection, "edtPorta", QStringLiteral("502"), 5, true);
    cbProtocol = Combo(pnlTCPConnection, "cbProtocol");
    // The order counts: protocolIndex is 0 for Modbus TCP and 1 for RTU over TCP.
    cbProtocol->addItems({QStringLiteral("Modbus TCP"), QStringLiteral("Modbus RTU over TCP")});
    lblIP = new QLabel(pnlTCPConnection);
    lblEthernetTimeout = new QLabel(pnlTCPConnection);
    lblEthernetPorta = new QLabel(pnlTCPConnection);
    lblProtocol = new QLabel(pnlTCPConnection);
    tcpForm->addRow(lblIP, FieldPanel(QStringLiteral("AdvSmoothPanel11"), edtEnderecoIP));
    tcpForm->addRow(lblEthernetTimeout, FieldPanel(QStringLiteral("AdvSmoothPanel12"), edtTimeoutEthernet));
    tcpForm->addRow(lblEthernetPorta, FieldPanel(QStringLiteral("AdvSmoothPanel13"), edtPorta));
    tcpForm->addRow(lblProtocol, FieldPanel(QStringLiteral("AdvSmoothPanel14"), cbProtocol));
    static_cast<QVBoxLayout*>(pnlTCPConnection->layout())->addLayout(tcpForm);
    static_cast<QVBoxLayout*>(pnlTCPConnection->layout())->addStretch(1);
    stkParameters->addWidget(pnlTCPConnection);
    right->addWidget(stkParameters);

    pnlGroup = Section(QStringLiteral("pnlGroup"), lblGroup);
    cbGrupo = Combo(pnlGroup, "cbGrupo");
    pnlGroup->layout()->addWidget(FieldPanel(QStringLiteral("AdvSmoothPanel6"), cbGrupo));
    right->addWidget(pnlGroup);
    right->addStretch(1);

    auto* buttons = new QHBoxLayout();
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setProperty("negative", true);
    btnRemove = new QPushButton(this);
    btnRemove->setObjectName(QStringLiteral("btnRemove"));
    btnRemove->setProperty("negative", true);
    btnApply = new QPushButton(this);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    for (QPushButton* button : {btnCancel, btnRemove, btnApply}) {
        button->setMinimumWidth(150);
        buttons->addWidget(button);
    }
    root->addLayout(buttons);

    // Must come before the lists are filled: it clears cbConnection and cbGrupo and puts back only
    // their first entry. Calling it again later would drop the groups and networks.
    TranslateCaptions();
    // Starts at 1 because TranslateCaptions has put the "no group" text at position 0. With a
    // groupList of three entries the box shows that text and then entries 1 and 2, so a position
    // in the box is also the position in groupList.
    for (qsizetype k = 1; k < groupList.size(); ++k) {
        cbGrupo->addItem(groupList.at(k));
    }
    FillConnections();
    stkParameters->setCurrentWidget(medium == NE::kMediumRs485 ? pnlRS485Connection : pnlTCPConnection);
    // Fields trims this blank away, so an untouched field counts as an empty name.
    edtConnectionName->setText(QStringLiteral(" "));
    cbPorta->setCurrentIndex(0);
    // Called directly because the toggled signal is connected only further down.
    UpdateTypeFields();
    // The designed size, or more where a language's texts need it.
    const QSize size = layout()->minimumSize().expandedTo(QSize(kWidth, kHeight));
    resize(size);
    setMinimumSize(size);

    // cbPorta is left out on purpose: its port can be typed, and the filter would swallow the
    // characters.
    for (QComboBox* combo : {cbProtocol, cbConnection, cbGrupo, cbBaud, cbParidade, cbBits}) {
        combo->installEventFilter(this);
    }
    connect(btnApply, &QPushButton::clicked, this, &TFrameNewConnection::btnApplyClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrameNewConnection::btnCancelClick);
    connect(btnRemove, &QPushButton::clicked, this, &TFrameNewConnection::btnRemoveClick);
    // The activated signal comes only from the user's choice, so FillConnections and ShowFields
    // can set an index without loading a network. It also comes when the current entry is picked
    // again, which loads that network afresh.
    connect(cbConnection, &QComboBox::activated, this, &TFrameNewConnection::cbConnectionChange);
    // A group picked by hand wins over the group name kept from a loaded network, which would
    // otherwise still go out with Fields.
    connect(cbGrupo, &QComboBox::activated, this, [this] { unlistedGroup.clear(); });
    // The clicked signal comes from the user and not from setChecked, so the panels are hidden or
    // shown on a click but not when ShowFields sets the type.
    connect(radioEndereco, &QRadioButton::clicked, this, &TFrameNewConnection::radioEnderecoClick);
    connect(radioScan, &QRadioButton::clicked, this, &TFrameNewConnection::radioScanClick);
    // The toggled signal also follows setChecked. One button is enough, because in an exclusive
    // pair radioEndereco changes whenever radioScan does.
    connect(radioEndereco, &QRadioButton::toggled, this, &TFrameNewConnection::UpdateTypeFields);
}

// A disabled field keeps its text, so Fields passes on both the address and the scan range
// whatever type is chosen.
void TFrameNewConnection::UpdateTypeFields()
{
    // Only the fields of the chosen type take the cursor, also when a saved network sets the type.
    edtEndereco->setEnabled(radioEndereco->isChecked());
    edtScanMin->setEnabled(radioScan->isChecked());
    edtScanMax->setEnabled(radioScan->isChecked());
}

// Makes a section with an empty caption label and stores that label in the member passed by
// reference, where TranslateCaptions finds it later. The vertical layout is part of the contract,
// as the constructor casts to it.
QFrame* TFrameNewConnection::Section(const QString& name, QLabel*& caption)
{
    auto* section = new QFrame(this);
    section->setObjectName(name);
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    caption = new QLabel(section);
    caption->setProperty("sectionCaption", true);
    layout->addWidget(caption);
    return section;
}

// Wraps one field, or two joined by a dash, in a rounded panel and becomes their new parent.
QFrame* TFrameNewConnection::FieldPanel(const QString& name, QWidget* field, QWidget* second)
{
    // The panel takes the field's present parent, so the field must already lie in its section,
    // and this must be read before setParent below moves the field.
    auto* panel = new QFrame(field->parentWidget());
    panel->setObjectName(name);
    panel->setProperty("fieldPanel", true);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(12, 4, 12, 4);
    field->setParent(panel);
    layout->addWidget(field);
    if (second != nullptr) {
        second->setParent(panel);
        layout->addWidget(new QLabel(QStringLiteral("-"), panel));
        layout->addWidget(second);
        field->setMaximumWidth(60);
        second->setMaximumWidth(60);
    } else if (qobject_cast<QLineEdit*>(field) != nullptr &&
               field->objectName() == QLatin1String("edtEndereco")) {
        // Among the panels with one field only the single address is kept narrow. It is recognised
        // by its object name, so renaming it in the constructor would let it grow.
        field->setMaximumWidth(60);
    }
    return panel;
}

// Needs all the widgets to exist. The three lists with translated entries are cleared and rebuilt,
// which also sets them back to their first entry.
void TFrameNewConnection::TranslateCaptions()
{
    pnlTitle->setText(Upper(kTextTitle));
    lblConnections->setText(Upper(kTextNetworks));
    lblConnectionName->setText(Upper(kTextName));
    lblConnectionType->setText(Upper(kTextType));
    radioEndereco->setText(Text(kTextSingleAddress));
    radioScan->setText(Text(kTextScan));
    lblGroup->setText(Upper(kTextGroup));
    lblRS485Connection->setText(Upper(kTextRs485));
    lblTCPConnection->setText(Upper(kTextTcp));
    lblPorta->setText(Text(kTextPort));
    lblBaud->setText(Text(kTextBaud));
    lblTimeout->setText(Text(kTextTimeout));
    lblEthernetTimeout->setText(Text(kTextTimeout));
    lblParidade->setText(Text(kTextParity));
    lblBits->setText(Text(kTextStopBits));
    lblProtocol->setText(Text(kTextProtocol));
    lblEthernetPorta->setText(Text(kTextTcpPort));
    lblIP->setText(Text(kTextIpUrl));
    btnApply->setText(Upper(kTextApply));
    btnCancel->setText(Upper(kTextCancel));
    btnRemove->setText(Upper(kTextRemove));
    cbConnection->clear();
    cbConnection->addItem(Text(kTextNewNetwork));
    cbConnection->setCurrentIndex(0);
    cbParidade->clear();
    for (const int number : kTextParityItems) {
        cbParidade->addItem(Text(number));
    }
    cbParidade->setCurrentIndex(0);
    cbGrupo->clear();
    cbGrupo->addItem(Text(kTextNoGroup));
    cbGrupo->setCurrentIndex(0);
}

// Rebuilds the network list from the copy kept for the medium and goes back to the "new network"
// entry. No load follows, so the other fields keep what they show.
void TFrameNewConnection::FillConnections()
{
    QStringList names;
    if (medium == NE::kMediumRs485) {
        for (const DeviceRS485& network : rs485Connections) {
            names << network.ConnectionName;
        }
    } else {
        for (const DeviceTCP& network : tcpConnections) {
            names << network.ConnectionName;
        }
    }
    cbConnection->clear();
    cbConnection->addItems(NE::ConnectionEntries(Text(kTextNewNetwork), names));
    cbConnection->setCurrentIndex(0);
}

// Takes a snapshot of the widgets without judging it. Numbers stay text and lists stay positions,
// so a half-typed value can be passed to CheckApply, which names the field at fault.
NE::TNetworkFields TFrameNewConnection::Fields() const
{
    NE::TNetworkFields f;
    f.medium = medium;
    f.scanType = radioScan->isChecked();
    // The "new network" text at position 0 is included, so selectedConnection is a position in
    // this same list.
    for (int i = 0; i < cbConnection->count(); ++i) {
        f.connectionEntries << cbConnection->itemText(i);
    }
    f.selectedConnection = cbConnection->currentIndex();
    // The field opens holding a blank the user did not type; blanks around a name are never part of it.
    f.connectionName = edtConnectionName->text().trimmed();
    f.address = edtEndereco->text();
    f.scanMin = edtScanMin->text();
    f.scanMax = edtScanMax->text();
    f.groupIndex = cbGrupo->currentIndex();
    f.groupList = groupList;
    // No widget shows this name, so it travels beside groupIndex, which can only point into the
    // listed groups.
    f.unlistedGroup = unlistedGroup;
    // The text is read rather than the index, because for a typed path the index need not point at
    // a matching entry.
    f.port = cbPorta->currentText();
    f.baudRateIndex = cbBaud->currentIndex();
    f.timeout = edtTimeout->text();
    f.parityIndex = cbParidade->currentIndex();
    f.stopBitsIndex = cbBits->currentIndex();
    f.ipUrl = edtEnderecoIP->text();
    f.tcpTimeout = edtTimeoutEthernet->text();
    f.tcpPort = edtPorta->text();
    f.protocolIndex = cbProtocol->currentIndex();
    return f;
}

// The counterpart of Fields for a loaded network. It leaves the lists, the medium and
// unlistedGroup alone; cbConnectionChange stores the last of these itself.
void TFrameNewConnection::ShowFields(const NE::TNetworkFields& f)
{
    ShowWhole(edtConnectionName, f.connectionName);
    cbGrupo->setCurrentIndex(f.groupIndex);
    // Checking a button from here runs no click handler: the panels keep their visibility.
    radioEndereco->setChecked(!f.scanType);
    // Both calls are needed. Qt ignores unchecking the checked button of an exclusive pair, so for
    // a scan type only this call changes the choice; for a single address the call above has
    // already done it.
    radioScan->setChecked(f.scanType);
    ShowWhole(edtScanMin, f.scanMin);
    ShowWhole(edtScanMax, f.scanMax);
    // cbPorta was filled from portEntries in the same order, so a position found here is valid in
    // the box.
    const int port = static_cast<int>(portEntries.indexOf(f.port));
    if (port >= 0) {
        cbPorta->setCurrentIndex(port);
    } else if (!f.port.isEmpty()) {
        // A port that is not plugged in now is shown as if typed, and Fields reads it back from
        // the text. An empty port leaves the box as it was.
        cbPorta->setEditText(f.port);
    }
    cbBaud->setCurrentIndex(f.baudRateIndex);
    ShowWhole(edtTimeout, f.timeout);
    cbParidade->setCurrentIndex(f.parityIndex);
    cbBits->setCurrentIndex(f.stopBitsIndex);
    ShowWhole(edtEnderecoIP, f.ipUrl);
    ShowWhole(edtTimeoutEthernet, f.tcpTimeout);
    ShowWhole(edtPorta, f.tcpPort);
    cbProtocol->setCurrentIndex(f.protocolIndex);
}

// Finds the widget that gets the cursor when a check refuses a field. btnApplyClick uses the
// result without a null test and rules out None beforehand, so a new TField value needs a case
// here.
QWidget* TFrameNewConnection::FieldWidget(NE::TField field) const
{
    switch (field) {
    case NE::TField::ConnectionName:
        return edtConnectionName;
    case NE::TField::Address:
        return edtEndereco;
    case NE::TField::ScanMin:
        return edtScanMin;
    case NE::TField::ScanMax:
        return edtScanMax;
    case NE::TField::Port:
        return cbPorta;
    case NE::TField::Timeout:
        return edtTimeout;
    case NE::TField::IpUrl:
        return edtEnderecoIP;
    case NE::TField::TcpTimeout:
        return edtTimeoutEthernet;
    case NE::TField::TcpPort:
        return edtPorta;
    case NE::TField::None:
        break;
    }
    return nullptr;
}

// Checks the input, saves the network and only then closes the editor. Each refusal or failure
// returns early with the editor open and the input kept, so the user can correct it.
void TFrameNewConnection::btnApplyClick()
{
    const NE::TNetworkFields fields = Fields();
    const NE::TApplyCheck check = NE::CheckApply(fields);
    if (check.field != NE::TField::None) {
        QWidget* target = FieldWidget(check.field);
        // A refusal with none of the three flags set shows no notice and only moves the cursor to
        // the field.
        if (check.notANumber) {
            CConnectionNotices::ShowNotice(this, Text(kTextNotANumber).arg(check.text));
        } else if (check.notADevicePath) {
            CConnectionNotices::ShowNotice(this, Text(kTextNotADevicePath).arg(check.text));
        } else if (check.nameTaken) {
            CConnectionNotices::ShowNotice(this, Text(kTextNameTaken).arg(fields.connectionName, check.text));
        }
        target->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (scanScreen == nullptr) {
        return;
    }
    // This position fits the 1-based index of CSavedNetworks: 0 is a new network, and 2 names the
    // second saved one.
    const int index = cbConnection->currentIndex();
    if (medium == NE::kMediumRs485) {
        const DeviceRS485 record = NE::BuildRs485Record(fields);
        if (const int result = scanScreen->ApplyRs485Network(index, true, record); result != 0) {
            TellNotSaved(record.ConnectionName, result);
            edtConnectionName->setFocus(Qt::OtherFocusReason);
            return;
        }
        // Reached only after the network was stored: a failed save leaves the device list and the
        // communication parameters in use as they were.
        scanScreen->SetNewConnectionFlag(true);
        scanScreen->ClearDeviceList();
        CConfigurationController::SetCommunicationParameters(record.Parameters);
    } else {
        const DeviceTCP record = NE::BuildTcpRecord(fields);
        if (const int result = scanScreen->ApplyTcpNetwork(index, true, record); result != 0) {
            TellNotSaved(record.ConnectionName, result);
            edtConnectionName->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // Kept as the last step, since the scan screen decides what becomes of the editor and no
    // member is used after this call.
    scanScreen->CloseConnectionEditor();
}

// A refused name gets a text of its own, because it is no write failure. For other results the
// reason is the last write failure, so no other file may be written between the save and this
// call.
void TFrameNewConnection::TellNotSaved(const QString& name, int result)
{
    const QString reason = result == CFilesController::kFilesInvalidName
                               ? Text(kTextNameNotKept)
                               : CFilesController::LastWriteFailure();
    // The form of arg with two values fills both places in one pass. With chained calls, a network
    // named "Line %2" would have the reason inserted into its name.
    CConnectionNotices::ShowNotice(this, Text(kTextNotSaved).arg(name, reason));
}

void TFrameNewConnection::btnCancelClick()
{
    if (scanScreen != nullptr) {
        scanScreen->CloseConnectionEditor();
    }
}

void TFrameNewConnection::btnRemoveClick()
{
    const int selected = cbConnection->currentIndex();
    // Position 0 is the "new network" entry and -1 means no selection; neither has a section to
    // erase.
    if (selected <= 0 || scanScreen == nullptr) {
        return;
    }
    if (!CConnectionNotices::AskYesNo(this, Text(kTextTitle), Text(kTextRemoveQuestion))) {
        return;
    }
    // Copied before FillConnections empties the list, because the failure notice below still needs
    // the name.
    const QString name = cbConnection->itemText(selected);
    int result = 0;
    if (medium == NE::kMediumRs485) {
        result = scanScreen->RemoveRs485Network(name);
        // The copy is renewed whatever the result was, so the list rebuilt below agrees with the
        // scan screen.
        rs485Connections = scanScreen->GetRs485Networks();
    } else {
        result = scanScreen->RemoveTcpNetwork(name);
        tcpConnections = scanScreen->GetTcpNetworks();
    }
    FillConnections();
    edtConnectionName->clear();
    if (result != CFilesController::kFilesOk) {
        // The list shows what the file holds: the network is still there.
        CConnectionNotices::ShowNotice(this,
                                       Text(kTextNotDeleted).arg(name, CFilesController::LastWriteFailure()));
    }
}

// Loads the picked network into the fields, or unlocks the type choice for a new one. The loader
// works on a struct, and the widgets change only when ShowFields is called.
void TFrameNewConnection::cbConnectionChange()
{
    const int k = cbConnection->currentIndex();
    // Starts from what the widgets show, so a value the loader does not set stays as it is.
    NE::TNetworkFields fields = Fields();
    const NE::TLoadResult result = medium == NE::kMediumRs485
                                       ? NE::LoadRs485Network(fields, rs485Connections, k, portEntries)
                                       : NE::LoadTcpNetwork(fields, tcpConnections, k);
    // For a new network the widgets are not written: they keep the values of the network shown
    // before, which can serve as a starting point.
    if (k == 0) {
        radioEndereco->setEnabled(true);
        radioScan->setEnabled(true);
        unlistedGroup.clear(); // a new network is in the group the list shows
        return;
    }
    edtConnectionName->setEnabled(true);
    // Kept in a member because ShowFields has no widget for it; the next Fields call passes it on.
    unlistedGroup = fields.unlistedGroup;
    // Comes before the test for completeness, so the user sees the values next to the notice about
    // the bad text. In that case the type buttons keep their enabled state.
    ShowFields(fields);
    if (!result.complete) {
        CConnectionNotices::ShowNotice(this, Text(kTextNotANumber).arg(result.badText));
        return;
    }
    // Both buttons are set together, so a locked type can be neither left nor chosen again, while
    // an unlocked one frees both after a locked network.
    radioEndereco->setEnabled(!result.typeLocked);
    radioScan->setEnabled(!result.typeLocked);
}

void TFrameNewConnection::radioEnderecoClick()
{
    // Only hides the network list and the name: their contents stay, Fields still reads them, and
    // radioScanClick brings them back unchanged.
    pnlConnections->hide();
    pnlConnectionName->hide();
}

void TFrameNewConnection::radioScanClick()
{
    pnlConnections->show();
    pnlConnectionName->show();
}

bool TFrameNewConnection::eventFilter(QObject* watched, QEvent* event)
{
    // The lists take no typed characters: a key does not pick an entry by its first letter.
    if (event->type() == QEvent::KeyPress && qobject_cast<QComboBox*>(watched) != nullptr) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Letters, digits and the space are printable and are swallowed. Arrow keys carry no text,
        // and Enter and Tab carry control characters, so these pass and the lists can still be
        // used from the keyboard.
        if (!key->text().isEmpty() && key->text().at(0).isPrint()) {
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
