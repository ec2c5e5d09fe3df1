/*
 * Turns a list of registers into a scrolling table and creates its row widgets lazily. Setup picks
 * the registers, then BuildPage hands them to BuildRows, which stores their identifiers in
 * m_rowIds and does the value cache work for each one up front. Widgets follow through
 * MakeRowsThrough, driven by scrolling, by the viewport being shown or resized, or by a call of
 * Row. Position i means the same register in m_rowIds, rowFrames and rowPanels, and the difference
 * in length between m_rowIds and rowFrames is what the spacer at the end of the rows stands for.
 * FillRowValue serves both new and refreshed rows.
 */
#include "ui/pages/TFrameListConfiguration.h"

#include <QtCore/QEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

#include "logic/CComposedRegisters.h"
#include "logic/CConstraintChecks.h"
#include "logic/COptionLists.h"
#include "logic/CRegisterLookup.h"
#include "logic/CValueToText.h"
#include "model/CRegisterValueCache.h"
#include "services/CTranslationController.h"
#include "ui/pages/CRegisterRows.h"
#include "ui/pages/TFrameMQTTChannel.h"
#include "ui/pages/TFrameRegisterList.h"

namespace {
constexpr int kTextKey = 6;
constexpr int kTextValue = 7;
constexpr int kTextMnemonic = 44;
constexpr int kMnemonicWidth = 110;
// Fixes the heading as well as the value panel of each row, so that both stay in one column.
constexpr int kValueWidth = 220;
const QString kMqttChannels = QStringLiteral("MQTTCHANNELS");

// A width of 0 gives the heading the stretch, so it takes whatever the fixed columns leave over.
QLabel* AddHeader(QWidget* parent, QHBoxLayout* layout, const QString& name, const QString& text, int width)
{
    auto* header = new QLabel(text, parent);
    header->setObjectName(name);
    header->setAlignment(Qt::AlignCenter);
    header->setWordWrap(true);
    if (width > 0) {
        header->setFixedWidth(width);
        layout->addWidget(header);
    } else {
        layout->addWidget(header, 1);
    }
    return header;
}
/// The style sheet draws a read-only edit as plain text; a change of the state is drawn at once.
void SetReadOnlyLook(QLineEdit* edit, bool readOnly)
{
    // Refreshing a row comes through here each time, so an unchanged state returns before the
    // costly restyling. A new edit is writable, so a writable row needs no restyling at all.
    if (edit->isReadOnly() == readOnly) {
        return;
    }
    edit->setReadOnly(readOnly);
    // Qt does not evaluate a style sheet's property selectors again when a property changes;
    // unpolish followed by polish forces it.
    edit->style()->unpolish(edit);
    edit->style()->polish(edit);
}
} // namespace

TFrameListConfiguration::TFrameListConfiguration(QWidget* owner, int deviceFamily_)
    : QFrame(owner)
    , deviceFamily(deviceFamily_)
{
    setObjectName(QStringLiteral("TFrameListConfiguration"));
    // Starts as an empty list rather than null, so the page has a valid list even before Setup.
    pageRegisters = MakeSharedList<RegisterIdentification>();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kColumnSpacing);

    auto* table = new QWidget(this);
    auto* tableLayout = new QVBoxLayout(table);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->setSpacing(0);

    pnlTableTitles = new QFrame(table);
    pnlTableTitles->setObjectName(QStringLiteral("pnlTableTitles"));
    auto* titles = new QHBoxLayout(pnlTableTitles);
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(0);
    pnlMnemonic = AddHeader(pnlTableTitles, titles, QStringLiteral("pnlMnemonic"),
                            CTranslationController::GetText(kTextMnemonic), kMnemonicWidth);
    pnlKey = AddHeader(pnlTableTitles, titles, QStringLiteral("pnlKey"),
                       CTranslationController::GetText(kTextKey), 0);
    pnlValue = AddHeader(pnlTableTitles, titles, QStringLiteral("pnlValue"),
                         CTranslationController::GetText(kTextValue), kValueWidth);

    pnlMQTTChannels = new QFrame(table);
    pnlMQTTChannels->setObjectName(QStringLiteral("pnlMQTTChannels"));
    TFrameMQTTChannel::FillHeadings(pnlMQTTChannels);
    pnlMQTTChannels->hide();

    pnlFrames = new QScrollArea(table);
    pnlFrames->setObjectName(QStringLiteral("pnlFrames"));
    pnlFrames->setWidgetResizable(true);
    pnlFrames->setFrameShape(QFrame::NoFrame);
    pnlFrames->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rowArea = new QWidget(pnlFrames);
    m_rowArea->setObjectName(QStringLiteral("pnlFramesArea"));
    m_rowLayout = new QVBoxLayout(m_rowArea);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(0);
    // The layout order is rows, this spacer, then a stretch. The spacer keeps the scroll range as
    // long as if the remaining rows existed, and the stretch keeps a short list at the top instead
    // of spreading it over the area.
    m_unmadeRows = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_rowLayout->addItem(m_unmadeRows);
    m_rowLayout->addStretch(1);
    pnlFrames->setWidget(m_rowArea);
    // The viewport is watched because a page built while hidden makes no rows; its Show event is
    // what brings the first ones.
    pnlFrames->viewport()->installEventFilter(this);
    connect(pnlFrames->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { MakeRowsInView(); });

    tableLayout->addWidget(pnlTableTitles);
    tableLayout->addWidget(pnlMQTTChannels);
    tableLayout->addWidget(pnlFrames, 1);

    pnlRight = new QFrame(this);
    pnlRight->setObjectName(QStringLiteral("pnlRight"));
    // A margin on the window's side, so that the tiles' right edges show.
    pnlRight->setFixedWidth(kRightColumnWidth + kRightMargin);
    auto* right = new QVBoxLayout(pnlRight);
    right->setContentsMargins(0, 0, kRightMargin, 0);
    pnlModules = new QFrame(pnlRight);
    pnlModules->setObjectName(QStringLiteral("pnlModules"));
    pnlModules->hide();
    pnlCustomInfo = new QFrame(pnlRight);
    pnlCustomInfo->setObjectName(QStringLiteral("pnlCustomInfo"));
    auto* info = new QVBoxLayout(pnlCustomInfo);
    // The labels are created through pointers to the members, so the order in this list is also
    // their order from top to bottom.
    for (QLabel** label : {&lblCustom1, &lblCustomInfo1, &lblCustom2, &lblCustomInfo2, &lblLink}) {
        *label = new QLabel(pnlCustomInfo);
        (*label)->setWordWrap(true);
        info->addWidget(*label);
    }
    lblCustom1->setObjectName(QStringLiteral("lblCustom1"));
    lblCustomInfo1->setObjectName(QStringLiteral("lblCustomInfo1"));
    lblCustom2->setObjectName(QStringLiteral("lblCustom2"));
    lblCustomInfo2->setObjectName(QStringLiteral("lblCustomInfo2"));
    lblLink->setObjectName(QStringLiteral("lblLink"));
    pnlCustomInfo->hide();
    right->addWidget(pnlModules);
    right->addWidget(pnlCustomInfo);
    right->addStretch(1);

    layout->addWidget(table, 1);
    layout->addWidget(pnlRight);
    BuildTools();
}

// The body runs before QWidget's destructor deletes the children, so pnlFrames and its scroll bar
// still exist here.
TFrameListConfiguration::~TFrameListConfiguration()
{
    // The scroll area outlives this part of the page while Qt deletes the children: its scrolling and
    // its viewport's events must no longer reach the page.
    pnlFrames->viewport()->removeEventFilter(this);
    pnlFrames->verticalScrollBar()->disconnect(this);
}

void TFrameListConfiguration::Setup()
{
    // Only the lists are emptied; the widgets belong to their Qt parents, and ClearRows is what
    // releases them.
    rowFrames.clear();
    rowPanels.clear();
    if (interfaceScreen) {
        customProperties = interfaceScreen->GetCustomProperties();
    }
    // With keepWhole set, pageRegisters stays as it was. Otherwise it becomes the filter's result,
    // the screen's own list when no filter is set, or an empty list when there is no screen.
    if (!keepWhole) {
        const SharedList<RegisterIdentification> screenRegisters =
            interfaceScreen ? interfaceScreen->GetRegisters() : MakeSharedList<RegisterIdentification>();
        pageRegisters = m_filter ? m_filter(screenRegisters) : screenRegisters;
    }
    m_setupDone = true;
}

// Changes the headings alone. AddRegisterRow reads hideMnemonic when it makes a row, so rows that
// already exist keep their look; call this before the rows are built.
void TFrameListConfiguration::ApplyHideMnemonic()
{
    pnlMnemonic->setVisible(!hideMnemonic);
    pnlKey->setAlignment(hideMnemonic ? (Qt::AlignLeft | Qt::AlignTop) : Qt::AlignCenter);
}

void TFrameListConfiguration::BuildPage()
{
    // A screen of the MQTT channel type gets no register rows and goes straight to its custom
    // rows. For the other types an empty register list ends the build, custom rows included.
    if (customProperties.GetCustomScreenType() != kMqttChannels) {
        if (!pageRegisters || pageRegisters->isEmpty()) {
            return;
        }
        BuildRows(pageRegisters, false);
    }
    BuildCustomRows();
}

void TFrameListConfiguration::ClearRows()
{
    // Nothing reads the rows of a replaced set again: they go as soon as control returns to the loop.
    for (QFrame* panel : std::as_const(rowPanels)) {
        // Deletion waits for the event loop, so the panels are hidden first; otherwise the old
        // rows would stay on screen until then.
        panel->hide();
        panel->deleteLater();
    }
    rowFrames.clear();
    rowPanels.clear();
    m_rowIds.clear();
    // Both lists are empty by now, so the spacer shrinks to 0 and no scroll range of the old set
    // remains.
    UpdateUnmadeHeight();
}

void TFrameListConfiguration::BuildRows(const SharedList<RegisterIdentification>& registers, bool favorite)
{
    ClearRows();
    // Kept because rows made later, on scrolling, must be made in the same mode as the first ones.
    m_rowsFavorite = favorite;
    m_rowIds.reserve(registers->size());
    for (const auto& entry : std::as_const(*registers)) {
        m_rowIds.append(entry->GetUniqueIdentifier());
        // What filling a row does to the value cache and the log happens for every row now, as if
        // all were made at once; making a row later only shows it.
        PrepareRowValue(m_rowIds.constLast(), favorite);
    }
    // The height has to be set before rows are made, so that the scroll range covers the full
    // list. While the viewport is hidden, the call after it makes nothing and the Show event does
    // it later.
    UpdateUnmadeHeight();
    MakeRowsInView();
}

TFrameRegisterList* TFrameListConfiguration::Row(int index) const
{
    if (index < 0 || index >= RowCount()) {
        return nullptr;
    }
    // Making a row changes nothing the page's user sees through it: the row is what it would have been.
    const_cast<TFrameListConfiguration*>(this)->MakeRowsThrough(index);
    return rowFrames.at(index);
}

TFrameRegisterList* TFrameListConfiguration::MadeRow(int index) const
{
    return index >= 0 && index < rowFrames.size() ? rowFrames.at(index) : nullptr;
}

QString TFrameListConfiguration::RowRegisterId(int index) const
{
    return index >= 0 && index < m_rowIds.size() ? m_rowIds.at(index) : QString();
}

void TFrameListConfiguration::SetRowRegisterId(int index, const QString& uniqueIdentifier)
{
    if (index < 0 || index >= m_rowIds.size()) {
        return;
    }
    // For a row not made yet this is the whole change: AddRegisterRow takes its identifier from
    // this list. A made row holds its own copy, which is updated below.
    m_rowIds[index] = uniqueIdentifier;
    if (TFrameRegisterList* row = MadeRow(index)) {
        row->registerId = uniqueIdentifier;
    }
}

void TFrameListConfiguration::MakeRowsThrough(int last)
{
    // For an empty list this gives -1, which is below a size of 0, so the next check returns.
    last = std::min(last, RowCount() - 1);
    if (last < rowFrames.size()) {
        return;
    }
    // Hiding, showing and resizing the area can move the scroll bar or resize the viewport, which
    // leads back here through MakeRowsInView. The flag stops a nested call from adding rows in the
    // middle of the loop.
    if (m_making) {
        return;
    }
    m_making = true;
    // Rows added to a hidden area are laid out once when it is shown again, not once per row; but
    // hiding the area would take the focus out of a row.
    const QWidget* focus = QApplication::focusWidget();
    // Hiding pays only for two or more rows: with 5 made, last = 5 adds a single row and leaves
    // the area shown, while last = 6 adds two and hides it.
    const bool hideWhileMaking = m_rowArea->isVisibleTo(pnlFrames) && last > rowFrames.size() &&
                                 (focus == nullptr || !m_rowArea->isAncestorOf(focus));
    if (hideWhileMaking) {
        m_rowArea->hide();
    }
    // AddRegisterRow appends exactly one entry to rowFrames, which both ends the loop and makes
    // the next index equal to the row's position.
    while (rowFrames.size() <= last) {
        const int i = static_cast<int>(rowFrames.size());
        AddRegisterRow(i, m_rowIds.at(i), m_rowsFavorite);
    }
    UpdateUnmadeHeight();
    if (hideWhileMaking) {
        m_rowArea->show();
    }
    m_making = false;
}

void TFrameListConfiguration::MakeRowsInView()
{
    if (m_making || rowFrames.size() >= RowCount() || !pnlFrames->viewport()->isVisible()) {
        return;
    }
    const int view = pnlFrames->viewport()->height();
    // The lower edge of the view plus one more view height, so that a short scroll finds its rows
    // ready. If a row were 30 high, a view of 300 at scroll position 0 would give 600 / 30 + 1 =
    // 21, thus rows 0 to 21.
    const int bottom = pnlFrames->verticalScrollBar()->value() + 2 * view;
    MakeRowsThrough(bottom / TFrameRegisterList::kHeight + 1);
}

void TFrameListConfiguration::UpdateUnmadeHeight()
{
    const int unmade = static_cast<int>(m_rowIds.size() - rowFrames.size());
    // With 100 registers and 22 rows made, the spacer is 78 row heights tall. This relies on a
    // made row being kHeight high; otherwise the scroll position would jump as rows replace the
    // spacer.
    m_unmadeRows->changeSize(0, unmade * TFrameRegisterList::kHeight, QSizePolicy::Minimum, QSizePolicy::Fixed);
    // A layout does not notice changeSize on an item it already holds; without this the old height
    // would stay in use.
    m_rowLayout->invalidate();
}

bool TFrameListConfiguration::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed and still goes on to the base class, so the viewport handles it
    // as usual.
    if (watched == pnlFrames->viewport() && (event->type() == QEvent::Show || event->type() == QEvent::Resize)) {
        MakeRowsInView();
    }
    return QFrame::eventFilter(watched, event);
}

TFrameRegisterList* TFrameListConfiguration::AddRegisterRow(int index, const QString& id, bool favorite)
{
    auto* panel = new QFrame(m_rowArea);
    panel->setObjectName(QStringLiteral("Panel_Register") + QString::number(index));
    auto* panelLayout = new QHBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    // Rows stay in index order above the program rows and the closing stretch.
    m_rowLayout->insertWidget(RowInsertPosition(), panel);
    rowPanels.append(panel);

    const auto reg = CRegistersLogicController::FindRegister(id);
    const auto information = reg->GetInformation();
    const SharedStringList options = CRegistersLogicController::GetOptionList(id, true);
    CRegisterRows::TRowSettings settings = CRegisterRows::ChooseRowSettings(
        *reg, options && !options->isEmpty(), CRegisterRows::IsSecretRegister(id, information));
    // A favorite row gets no time editor, so its type must be changed before the constructor below
    // receives it. FillRowValue makes the same distinction and writes to edtValue.
    if (favorite && settings.valueType == CRegisterRows::kValueHour) {
        settings.valueType = CRegisterRows::kValuePlain;
    }
    auto* row = new TFrameRegisterList(this, settings.hasOptions, index, settings.textRegister,
                                       settings.valueType, settings.hideText, settings.maxLength);
    row->setObjectName(QStringLiteral("Frame_Register_") + QString::number(index));
    row->registerId = id;
    rowFrames.append(row);

    const QString name = CTranslationController::Translate(information->GetExpandedName());
    row->lblName->setText(favorite ? CRegisterRows::FavoriteCaption(name, id) : name);
    if (!m_fontName.isEmpty()) {
        QFont font = row->lblMnemonic->font();
        font.setFamily(m_fontName);
        row->lblMnemonic->setFont(font);
    }
    row->lblMnemonic->setText(information->GetMnemonic());
    if (hideMnemonic) {
        row->pnlMnemonic->hide();
        row->lblName->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    // Follows the heading's real width while that is shown; a hidden heading gives no usable
    // width, so the constant serves instead.
    row->pnlMnemonic->setFixedWidth(
        pnlMnemonic->width() > 0 && pnlMnemonic->isVisibleTo(this) ? pnlMnemonic->width() : kMnemonicWidth);
    row->pnlValue->setFixedWidth(kValueWidth);
    const int slot = CRegisterRows::SlotOfIdentifier(id);
    row->lblSlot->setVisible(!favorite && slot >= 0);
    if (!favorite && slot >= 0) {
        row->lblSlot->setText(CRegisterRows::SlotBadge(slot));
        row->lblSlot->setToolTip(QString::number(slot));
        row->lblSlot->raise();
    }
    if (settings.hasOptions) {
        // Options are added in list order with none left out, because FillRowValue selects an
        // entry by its position in this list.
        for (const QString& option : std::as_const(*options)) {
            row->cbbTeste->addItem(CTranslationController::Translate(option));
        }
        row->FitOptionList();
    } else {
        row->btnSearch->setVisible(settings.file);
        // The handler is looked at when the row is made: a row made before SetSearchHandler gets
        // no connection. On a click the row's index is passed, not its register, so it stays right
        // after SetRowRegisterId.
        if (settings.file && m_search) {
            connect(row->btnSearch, &QPushButton::clicked, this, [this, index] { m_search(index); });
        }
        // The settings are gone after this method; the property lets a later FillRowValue still
        // recognise a file row.
        row->setProperty("fileRegister", settings.file);
    }
    FillRowValue(*row, favorite, true);
    panelLayout->addWidget(row);
    // False while MakeRowsThrough keeps the area hidden; showing the area afterwards brings up the
    // new children with it.
    if (m_rowArea->isVisible()) {
        // In a shown area the layout would show them only on the next turn of the event loop.
        row->show();
        panel->show();
    }
    // Only now: filling the row never counts as an edit.
    row->AttachChangeHandlers();
    return row;
}

void TFrameListConfiguration::RefreshRegisterRow(int index)
{
    TFrameRegisterList* row = MadeRow(index);
    if (row == nullptr) {
        return;
    }
    const auto information = CRegistersLogicController::FindRegister(row->registerId)->GetInformation();
    row->lblName->setText(CTranslationController::Translate(information->GetExpandedName()));
    row->lblMnemonic->setText(information->GetMnemonic());
    const int slot = CRegisterRows::SlotOfIdentifier(row->registerId);
    row->lblSlot->setVisible(slot >= 0);
    if (slot >= 0) {
        row->lblSlot->setText(CRegisterRows::SlotBadge(slot));
    }
    // Passing false for newRow leaves the read-only state of file rows and time editors as it was
    // set when the row was made.
    FillRowValue(*row, false, false);
}

QString TFrameListConfiguration::CertificateNameRegister(const QString& id)
{
    const auto reg = CRegistersLogicController::FindRegister(id);
    const auto virtualInformation = std::dynamic_pointer_cast<VirtualInformation>(reg->GetInformation());
    QString nameRegister = virtualInformation ? virtualInformation->GetCertNameRegister() : QString();
    // The part from the marker to the end is carried over: for an id of "A_EXT_MOD_2" and a name
    // register "B" the result is "B_EXT_MOD_2". An id without the marker gives "B" alone.
    const qsizetype moduleAt = id.indexOf(QLatin1String("_EXT_MOD_"));
    if (moduleAt >= 0) {
        nameRegister += id.mid(moduleAt);
    }
    return nameRegister;
}

int TFrameListConfiguration::CheckedOptionIndex(const QString& id)
{
    const QString indexText = CRegistersLogicController::GetDisplayText(id, false, true);
    int index = CRegisterRows::OptionIndexOfText(indexText);
    // Reading can therefore write: an index out of range is logged and the register's default is
    // stored in its place. BuildRows triggers this for all rows through PrepareRowValue, so the
    // correction does not depend on how far the user scrolls.
    if (!CRegisterRows::IsOptionIndexInRange(index)) {
        if (m_log) {
            m_log(CRegisterRows::OptionIndexErrorLine(id, indexText));
        }
        const auto information = CRegistersLogicController::FindRegister(id)->GetInformation();
        index = information->GetDefaultValue().toInt();
        CRegistersLogicController::SetValue(id, index);
    }
    return index;
}

// Follows the same branches as FillRowValue: options, time editor, file, plain. A change to what
// one of them composes or corrects belongs in the other too, or the cache would depend on which
// rows have been made.
void TFrameListConfiguration::PrepareRowValue(const QString& id, bool favorite)
{
    CRegistersLogicController::ComposeValue(id);
    const SharedStringList options = CRegistersLogicController::GetOptionList(id, true);
    const bool hasOptions = options && !options->isEmpty();
    if (hasOptions) {
        (void)CheckedOptionIndex(id);
        return;
    }
    const CRegisterRows::TRowSettings settings =
        CRegisterRows::ChooseRowSettings(*CRegistersLogicController::FindRegister(id), false);
    const bool hourEditor = settings.valueType == CRegisterRows::kValueHour && !favorite;
    // Only a file row shown with its certificate name needs that second register composed;
    // favorites and time editors show the register's own value.
    if (settings.file && !favorite && !hourEditor) {
        CRegistersLogicController::ComposeValue(CertificateNameRegister(id));
    }
}

void TFrameListConfiguration::FillRowValue(TFrameRegisterList& row, bool favorite, bool newRow)
{
    const QString& id = row.registerId;
    CRegistersLogicController::ComposeValue(id);
    if (row.hasOptions) {
        const int index = CheckedOptionIndex(id);
        // A refresh must not look like a user's choice: change handlers are attached by then, and
        // the blocker holds back the combo box's signals until the method returns.
        const QSignalBlocker blocker(row.cbbTeste);
        row.cbbTeste->setCurrentIndex(index);
        // Kept equal to the index just shown, so that the row's applied position and its combo box
        // agree after each fill.
        row.appliedIndex = index;
        row.pnlCbb->setText(row.cbbTeste->currentText());
        row.setToolTip(row.cbbTeste->currentText());
        return;
    }
    const QString text =
        CTranslationController::Translate(CRegistersLogicController::GetDisplayText(id, false, false));
    const bool file = row.property("fileRegister").toBool();
    const QSignalBlocker valueBlocker(row.edtValue);
    const QSignalBlocker timeBlocker(row.edtTime);
    if (row.valueType == CRegisterRows::kValueHour && !favorite) {
        row.edtTime->setText(text);
    } else if (file && !favorite) {
        // A file row takes the certificate name only while its edit is empty or shows this
        // literal. Any other text there survives a refresh.
        if (row.edtValue->text().isEmpty() || row.edtValue->text() == QLatin1String("0,0")) {
            const QString nameRegister = CertificateNameRegister(id);
            CRegistersLogicController::ComposeValue(nameRegister);
            row.edtValue->setText(CRegistersLogicController::GetDisplayText(nameRegister, false, false));
        }
    } else {
        row.edtValue->setText(text);
        row.edtValue->setCursorPosition(CRegisterRows::CaretAfterFill(text, row.edtValue->cursorPosition()));
    }
    const bool hourEditor = row.valueType == CRegisterRows::kValueHour && !favorite;
    // A file row is read-only even when its register is writable; its text is not meant for
    // typing.
    const bool readOnly = !CRegistersLogicController::IsWritable(id) || file;
    if (hourEditor) {
        if (newRow) {
            SetReadOnlyLook(row.edtTime, readOnly);
        }
    } else if (newRow || !file) {
        // Plain rows are checked on each refresh, since the register's writability may have
        // changed. For a file row readOnly is true every time, so setting it once, when the row is
        // new, is enough.
        SetReadOnlyLook(row.edtValue, readOnly);
    }
}
