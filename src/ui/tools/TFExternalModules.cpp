/*
 * Runs a modal window in which the user fills a rack of slots with expansion modules, with one
 * label per slot and a single popup menu shared by all of them. A press on a label stores its
 * slot, a click opens the menu, and the picked entry goes through ChooseModule and imgApplyClick
 * to UpdateSlot, with ForceUpdateSlot as the second attempt when a neighbour is in the way. Both
 * attempts edit a copy of the rack and assign it back only on success. RefreshSlots then derives
 * the panels and chosen indexes from the rack again. Rack slots and m_chosen count from 0, panel
 * tags and visible numbers from 1.
 */
#include "ui/tools/TFExternalModules.h"

#include <QtCore/QEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

#include "services/CTranslationController.h"
#include "ui/dialogs/CAppearance.h"
#include "ui/dialogs/TDialog.h"

namespace {
constexpr int kRows = 4;
constexpr int kHeaderHeight = 30;
constexpr int kBottomHeight = 41;
constexpr char kContinuationCaption[] = "- - - - -";
// Every module entry of the slot menu carries the same picture, the menu's one image.
constexpr char kMenuPicture[] = "editar_modulos_blue_icon_20px.svg";

QString Text(int number) { return CTranslationController::GetText(number); }

// Blocks in the dialog's own event loop until it is answered. Any result other than the positive
// one, closing included, counts as a refusal.
bool AskPositive(QWidget* owner, int buttonMode, int message)
{
    TDialog dialog(owner, false, buttonMode, 1);
    dialog.SetTexts(QStringLiteral("Orvalis"), Text(message), QString());
    return dialog.exec() == TDialog::kResultPositive;
}
} // namespace

TFExternalModules::TFExternalModules(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TFExternalModules"));
    setModal(true);
    (void)m_rack.SetSlotCount(8);
    setAttribute(Qt::WA_StyledBackground, true);
    // The slotState selectors match a dynamic property of the slot labels, so the state names here
    // must stay the same as the strings handed to SetPanelState.
    setStyleSheet(QStringLiteral("#TFExternalModules { background: #FFFFFF; border: 1px solid #A0A0A4; }"
                                 "#pnlHeader { background: #0070BD; }"
                                 "#lblCaption { color: #FFFFFF; font-weight: bold; }"
                                 "#pnlBottom { background: #F4F8FB; }"
                                 "QLabel[slotState=\"empty\"] { background: #FFFFFF; color: rgb(160,160,164);"
                                 " border: 1px solid #C8C8CC; padding-left: 6px; }"
                                 "QLabel[slotState=\"module\"] { background: #99B4D1; color: #000000;"
                                 " border: 1px solid #7A96B4; padding-left: 6px; }"
                                 "QLabel[slotState=\"hover\"] { background: #D7E4F2; color: #000000;"
                                 " border: 1px solid #7A96B4; padding-left: 6px; }"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(1, 1, 1, 1);
    root->setSpacing(0);
    pnlHeader = new QFrame(this);
    pnlHeader->setObjectName(QStringLiteral("pnlHeader"));
    pnlHeader->setFixedHeight(kHeaderHeight);
    auto* header = new QHBoxLayout(pnlHeader);
    header->setContentsMargins(10, 0, 10, 0);
    lblCaption = new QLabel(pnlHeader);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    header->addWidget(lblCaption);
    root->addWidget(pnlHeader);

    pnlSlots = new QFrame(this);
    pnlSlots->setObjectName(QStringLiteral("pnlSlots"));
    m_grid = new QGridLayout(pnlSlots);
    m_grid->setContentsMargins(8, 8, 8, 8);
    m_grid->setSpacing(6);
    root->addWidget(pnlSlots, 1);

    pnlBottom = new QFrame(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    pnlBottom->setFixedHeight(kBottomHeight);
    auto* bottom = new QHBoxLayout(pnlBottom);
    bottom->setContentsMargins(10, 4, 10, 4);
    lblBottom = new QLabel(pnlBottom);
    lblBottom->setObjectName(QStringLiteral("lblBottom"));
    bottom->addWidget(lblBottom, 1);
    btnProceed = new QPushButton(pnlBottom);
    btnProceed->setObjectName(QStringLiteral("btnProceed"));
    btnCancel = new QPushButton(pnlBottom);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    bottom->addWidget(btnProceed);
    bottom->addWidget(btnCancel);
    root->addWidget(pnlBottom);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    connect(btnProceed, &QPushButton::clicked, this, &TFExternalModules::btnProceedClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFExternalModules::btnCancelClick);

    // The list gets its "none" entry before the panels are built, because BuildSlotPanels ends in
    // RefreshSlots, which looks the slots' modules up in that list.
    LoadCompatibleModules({});
    BuildSlotPanels();
    resize(kWidth, kHeight);
}

// Index 0 is the "none" entry from here on: UpdateSlot reads a choice of 0 as "empty this slot",
// and ModuleOfEntry gives a blank module for it. The rack is not touched, so the zeroed choices
// hold only until the next RefreshSlots matches the rack's modules against the new list.
void TFExternalModules::LoadCompatibleModules(std::vector<STModuleInfo> modules)
{
    STModuleInfo none;
    none.Name = Text(kTextNone);
    modules.insert(modules.begin(), none);
    m_moduleList = std::move(modules);
    m_chosen.assign(m_chosen.size(), 0);
    m_hasStaged = false;
    // Clearing deletes the old actions, which the menu owns, and their connections go with them.
    PopupMenu->clear();
    for (int index = 0; index < static_cast<int>(m_moduleList.size()); ++index) {
        const STModuleInfo& entry = m_moduleList.at(index);
        QString caption = entry.Name;
        if (entry.ModuleId != 0) {
            caption += QStringLiteral(" - ") + CTranslationController::Translate(entry.ComercialName);
        }
        // The width is shown from two slots up: an entry of size 2 ends in " (2x slots)", one of
        // size 1 gets no suffix.
        if (entry.ModuleSize >= 2) {
            caption += QStringLiteral(" (") + QString::number(entry.ModuleSize) + QStringLiteral("x slots)");
        }
        QAction* item = PopupMenu->addAction(CAppearance::Icon(QString::fromLatin1(kMenuPicture)), caption);
        // The list index travels with the action, and ItemClick reads it back, so the menu must be
        // rebuilt whenever m_moduleList changes.
        item->setData(index);
        connect(item, &QAction::triggered, this, [this, item] { ItemClick(item); });
    }
}

int TFExternalModules::ShowModal()
{
    // Centres the window on the parent's top-level window: an owner centred at (500, 400) and a
    // size of 483 x 341 give the corner (259, 230), the halves being cut to 241 and 170.
    if (parentWidget() != nullptr) {
        const QRect owner = parentWidget()->window()->geometry();
        move(owner.center() - QPoint(width() / 2, height() / 2));
    }
    return exec();
}

void TFExternalModules::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

// Runs at every show, so changes made to the rack through Rack() while the window was hidden are
// picked up. RefreshSlots comes first because it may replace the panels that the tool tips are set
// on.
void TFExternalModules::FormShow()
{
    RefreshSlots();
    for (int n = 0; n < SlotPanelCount(); ++n) {
        m_panels.at(n)->setToolTip(CSlots::Caption(n + 1));
    }
    lblCaption->setText(Text(kTextCaption));
    btnCancel->setText(Text(kTextCancel).toUpper());
    btnProceed->setText(Text(kTextProceed).toUpper());
}

// Makes the panels match the rack's slot count. An unchanged count returns at once, which also
// ends the mutual call with RefreshSlots: the call at the end of this method comes back here with
// equal counts. After a rebuild m_chosen has one entry per panel, which RefreshSlots relies on
// when it indexes both with the same number.
void TFExternalModules::BuildSlotPanels()
{
    const int count = static_cast<int>(m_rack.GetSlotCount());
    if (count == SlotPanelCount()) {
        return;
    }
    for (QLabel* panel : m_panels) {
        delete panel;
    }
    m_panels.clear();
    m_chosen.assign(count, 0);
    // Four rows; slots run down each column, so 8 slots make two columns and 16 make four.
    const int columns = qMax(1, (count + kRows - 1) / kRows);
    for (int n = 0; n < count; ++n) {
        auto* panel = new QLabel(pnlSlots);
        panel->setObjectName(QStringLiteral("pnlSlot%1").arg(n + 1));
        // Tags start at 1 because a missing property reads as 0, which eventFilter takes as "not a
        // slot panel".
        panel->setProperty("tag", n + 1);
        panel->setMinimumHeight(40);
        panel->setCursor(Qt::PointingHandCursor);
        panel->setContextMenuPolicy(Qt::CustomContextMenu);
        panel->installEventFilter(this);
        // The context menu request selects the slot and opens the same module menu as a left
        // click; eventFilter opens it for the left button only.
        connect(panel, &QWidget::customContextMenuRequested, this, [this, n] {
            pnlMouseDown(n + 1);
            pnlClick(n + 1);
        });
        // Row first, then column: n = 5, shown as slot 6, lands in row 1, column 1.
        m_grid->addWidget(panel, n % kRows, n / kRows);
        m_panels.push_back(panel);
    }
    for (int c = 0; c < columns; ++c) {
        m_grid->setColumnStretch(c, 1);
    }
    // kWidth is the width for two columns: 8 slots give 483, 16 slots give 483 * 4 / 2 = 966.
    resize(kWidth * columns / 2, kHeight);
    RefreshSlots();
}

QLabel* TFExternalModules::SlotPanel(int slot) const
{
    return slot >= 0 && slot < SlotPanelCount() ? m_panels.at(slot) : nullptr;
}

// An index outside the rack reads as 0, the "none" entry.
int TFExternalModules::ChosenIndex(int slot) const
{
    return slot >= 0 && slot < static_cast<int>(m_chosen.size()) ? m_chosen.at(slot) : 0;
}

// A style sheet does not evaluate a property selector again when the property changes, so the
// label is unpolished and polished to take the new colours. The early return spares that work when
// the state stays the same, as it does for most panels in pnlMouseEnter.
void TFExternalModules::SetPanelState(QLabel* panel, const char* state)
{
    if (panel->property("slotState").toString() == QLatin1String(state)) {
        return;
    }
    panel->setProperty("slotState", QString::fromLatin1(state));
    panel->style()->unpolish(panel);
    panel->style()->polish(panel);
}

// Brings the choices back in line with the rack, which also undoes a choice that was declined or
// refused. Modules are matched by name, and the last entry with that name wins. A module whose
// name is not in the list leaves the slot's choice as it was.
void TFExternalModules::RefreshSlots()
{
    BuildSlotPanels();
    for (int s = 0; s < SlotPanelCount(); ++s) {
        QLabel* panel = m_panels.at(s);
        const CSlot slot = m_rack.GetSlot(s);
        const QString number = QString::number(s + 1);
        if (slot.IsEmpty()) {
            panel->setText(number + QStringLiteral(": ") + Text(kTextEmptySlot));
            SetPanelState(panel, "empty");
            m_chosen[s] = 0;
            continue;
        }
        const QString name = slot.GetModule().GetName();
        panel->setText(slot.IsContinuation() ? QString::fromLatin1(kContinuationCaption)
                                             : number + QStringLiteral(": ") + name);
        SetPanelState(panel, "module");
        for (int index = 0; index < static_cast<int>(m_moduleList.size()); ++index) {
            if (m_moduleList.at(index).Name == name) {
                m_chosen[s] = index;
            }
        }
    }
}

// Watches the slot labels. A press of any button selects the slot, but only the release of the
// left one opens the menu. Events are passed on to the base class and not consumed here, so a
// right click still leads to the label's context menu request.
bool TFExternalModules::eventFilter(QObject* watched, QEvent* event)
{
    auto* panel = qobject_cast<QLabel*>(watched);
    const int tag = panel != nullptr ? panel->property("tag").toInt() : 0;
    if (tag > 0) {
        if (event->type() == QEvent::MouseButtonPress) {
            pnlMouseDown(tag);
        } else if (event->type() == QEvent::MouseButtonRelease &&
                   static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            pnlClick(tag);
        } else if (event->type() == QEvent::Enter) {
            pnlMouseEnter(tag);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFExternalModules::pnlMouseDown(int tag) { m_selectedSlot = tag - 1; }

// popup() returns at once, so the answer arrives later through ItemClick, which depends on
// m_selectedSlot still naming this slot.
void TFExternalModules::pnlClick(int tag)
{
    if (QLabel* panel = SlotPanel(tag - 1)) {
        PopupMenu->popup(panel->mapToGlobal(panel->rect().bottomLeft()));
    }
}

// No leave event is handled, so entering a panel first resets all of them; that is what takes the
// highlight off the panel left before.
void TFExternalModules::pnlMouseEnter(int tag)
{
    for (int s = 0; s < SlotPanelCount(); ++s) {
        SetPanelState(m_panels.at(s), ChosenIndex(s) > 0 ? "module" : "empty");
    }
    if (QLabel* panel = SlotPanel(tag - 1)) {
        SetPanelState(panel, "hover");
    }
}

void TFExternalModules::ItemClick(QAction* item)
{
    ChooseModule(m_selectedSlot, item->data().toInt());
    PopupMenu->close();
}

// An index out of range, for the slot or the entry, is ignored without a log line. The slot and
// the choice are stored before applying, because imgApplyClick and UpdateSlot take them from the
// members.
void TFExternalModules::ChooseModule(int slot, int index)
{
    if (slot < 0 || slot >= static_cast<int>(m_chosen.size()) || index < 0 ||
        index >= static_cast<int>(m_moduleList.size())) {
        return;
    }
    m_selectedSlot = slot;
    m_chosen[slot] = index;
    imgApplyClick();
}

// Tries the plain placement and, if a neighbour is in the way and the user agrees, the forced one.
// The result is logged before the question and again at the end. A refusal drops the staged rack,
// so a removal agreed to for this attempt cannot leak into a later one.
void TFExternalModules::imgApplyClick()
{
    const int s = m_selectedSlot;
    int r = UpdateSlot(s);
    Write(QStringLiteral(" nUpdateSlots: ") + QString::number(r));
    if (r == CSlots::kNeighbourTaken && AskPositive(this, 1, kTextMakeRoom)) {
        r = ForceUpdateSlot(s);
    }
    m_hasStaged = false;
    Write(QStringLiteral(" nUpdateSlots: ") + QString::number(r));
    // Must precede the bottom label, which copies the panel's text. A result of 0 or more includes
    // a declined replacement, and the label then shows the module that stayed.
    RefreshSlots();
    if (r >= 0 && SlotPanel(s) != nullptr) {
        lblBottom->setText(SlotPanel(s)->text());
    }
    LogRack();
}

// Builds a rack module from a list entry; index 0 or one out of range gives a default module. The
// data comes from the first entry carrying the chosen name.
CModule TFExternalModules::ModuleOfEntry(int index) const
{
    CModule module;
    if (index <= 0 || index >= static_cast<int>(m_moduleList.size())) {
        return module;
    }
    const QString name = m_moduleList.at(index).Name;
    for (int i = 1; i < static_cast<int>(m_moduleList.size()); ++i) {
        const STModuleInfo& entry = m_moduleList.at(i);
        if (entry.Name != name) {
            continue;
        }
        (void)module.SetName(entry.Name);
        (void)module.SetDescription(entry.ComercialName);
        (void)module.SetSize(entry.ModuleSize);
        (void)module.SetId(entry.ModuleId);
        (void)module.SetVersion(entry.Version);
        break;
    }
    return module;
}

int TFExternalModules::UpdateSlot(int slot)
{
    m_hasStaged = false;
    const int chosen = ChosenIndex(slot);
    const CModule current = m_rack.GetModule(slot);
    const QString chosenName =
        chosen < static_cast<int>(m_moduleList.size()) ? m_moduleList.at(chosen).Name : QString();
    // Choosing the module that is already there does nothing and asks nothing.
    if (current.GetName() == chosenName) {
        return 0;
    }
    // The old module leaves a copy of the rack first: the rack itself changes only once the new module
    // is placed (or the slot is emptied on purpose), so declining to make room loses nothing.
    CSlots work = m_rack;
    if (!current.GetName().isEmpty()) {
        if (!AskPositive(this, 0, kTextReplaceModule)) {
            return 0;
        }
        (void)work.RemoveModule(slot);
    }
    // For "none" the copy is the wanted result: the slot was emptied with the user's consent or
    // had no module to begin with.
    if (chosen == 0) {
        m_rack = work;
        return 0;
    }
    const int result = work.InsertModule(ModuleOfEntry(chosen), slot);
    if (result >= 0) {
        m_rack = work;
    } else if (result == CSlots::kNeighbourTaken) {
        // The copy, with the old module already removed, is kept for ForceUpdateSlot, so the user
        // is not asked about that removal again. Other refusals discard it and the old module
        // stays.
        m_staged = work;
        m_hasStaged = true;
    }
    return result;
}

// Starts from the staged copy if there is one, else from the rack. A two-slot module clears its
// even-odd pair: slot 2 takes 3 with it, and slot 3 takes 2. If the insertion is still refused,
// the copy is dropped and the removals with it.
int TFExternalModules::ForceUpdateSlot(int slot)
{
    CSlots work = m_hasStaged ? m_staged : m_rack;
    m_hasStaged = false;
    const CModule module = ModuleOfEntry(ChosenIndex(slot));
    if (module.GetSize() == 2) {
        (void)work.RemoveModule(slot);
        (void)work.RemoveModule(slot % 2 == 0 ? slot + 1 : slot - 1);
    } else if (module.GetSize() == 4) {
        // Four-slot modules sit on blocks of four: slot 6 gives 6 - 2 = 4, so slots 4 to 7 are
        // cleared.
        const int first = slot - slot % 4;
        for (int s = first; s < first + 4; ++s) {
            (void)work.RemoveModule(s);
        }
    }
    const int result = work.InsertModule(module, slot);
    if (result >= 0) {
        m_rack = work;
    }
    return result;
}

void TFExternalModules::LogRack()
{
    for (int s = 0; s < static_cast<int>(m_rack.GetSlotCount()); ++s) {
        const CModule module = m_rack.GetModule(s);
        Write(QStringLiteral("Slot: ") + QString::number(s + 1) + QStringLiteral(" Name: ") +
              module.GetName() + QStringLiteral(" - Size: ") + QString::number(module.GetSize()) +
              QStringLiteral(" - ID: ") + QString::number(module.GetId()));
    }
    Write(QStringLiteral("------------------"));
}

// Without a receiver in logLine the line is dropped; calling an empty std::function would throw.
void TFExternalModules::Write(const QString& line) const
{
    if (logLine) {
        logLine(line);
    }
}

// The callback is optional and runs before accept() closes the dialog, so it has finished by the
// time ShowModal returns to its caller.
void TFExternalModules::btnProceedClick()
{
    if (endBusyOverlay) {
        endBusyOverlay();
    }
    accept();
}

void TFExternalModules::btnCancelClick()
{
    if (endBusyOverlay) {
        endBusyOverlay();
    }
    reject();
}
