// The status pages of the monitoring screen: the information panel and the lamp columns (modules,
// inputs and outputs, status groups, advanced status groups), built once and updated each cycle.

#include <exception>

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

#include "logic/CRegisterLookup.h"
#include "model/CRegisterValueCache.h"
#include "model/readers/CDescriptionsController.h"
#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "ui/monitor/TFrameDiagStatus.h"
#include "ui/monitor/TFrameMonitoring.h"

namespace {
namespace RL = CRegistersLogicController;
constexpr int kTextStatusInformation = 126;
constexpr int kTextInputsOutputs = 127;
constexpr int kTextModules = 1808;
// Takes two arguments: the caption of the full column and the text of the row that was left out.
constexpr int kTextNoRoomInColumn = 2077;
// The information panel has this width fixed. The column widths below are minimums, and those
// panels grow to share the page.
constexpr int kInfoWidth = 270;
constexpr int kModulesPanelWidth = 340;
constexpr int kColumnPanelWidth = 200;
constexpr int kAdvancedPanelWidth = 270;

// Gives the page a scroll area whose content is a horizontal row ending in a stretch.
// AddToScrollBox relies on both the layout type and that last item.
QScrollArea* MakeScrollBox(QWidget* page, const QString& name)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* box = new QScrollArea(page);
    box->setObjectName(name);
    box->setWidgetResizable(true);
    box->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(box);
    content->setObjectName(name + QStringLiteral("Content"));
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Takes the width only while the page has no column to share it.
    row->addStretch(0);
    box->setWidget(content);
    layout->addWidget(box);
    return box;
}

/// Adds the panel before the scroll box's closing stretch. The columns run the height of the box: it
/// scrolls only when their rows need more. A panel given a share of the width grows with the others.
void AddToScrollBox(QScrollArea* box, QWidget* panel, int widthShare = 0)
{
    // The cast holds because MakeScrollBox gave the content a QHBoxLayout. The stretch is the last
    // item, so count() - 1 is the place just before it: with the information panel and the stretch
    // present, the next panel goes in at 1.
    auto* row = static_cast<QHBoxLayout*>(box->widget()->layout());
    row->insertWidget(row->count() - 1, panel, widthShare);
}

// Gives the label of a row only. Values find their row through the identifier, so a translated or
// missing name does not affect the updates.
QString ExpandedNameOrIdentifier(const QString& identifier)
{
    const QString name =
        CTranslationController::Translate(RL::FindRegister(identifier)->GetInformation()->GetExpandedName());
    // A group may name a register the device lacks: its identifier is all there is to show.
    return name.isEmpty() ? identifier : name;
}

// A null entry becomes an empty string instead of being skipped, because a register's position in
// this list is its row in the column. A null list gives an empty one.
QStringList Identifiers(const SharedList<RegisterIdentification>& list)
{
    QStringList ids;
    if (list) {
        for (const auto& entry : std::as_const(*list)) {
            ids.append(entry ? entry->GetUniqueIdentifier() : QString());
        }
    }
    return ids;
}
} // namespace

// Builds both status pages in a fixed order: the information panel, the modules and I/O columns of
// a device with a rack, then the group columns. ShowStatus finds a group's column by counting, so
// this order must match its arithmetic. m_plan must be filled in before the call.
void TFrameMonitoring::BuildStatusPages()
{
    pnlFrames = MakeScrollBox(Monitoring2, QStringLiteral("pnlFrames"));
    pnlFrames_Advanced = MakeScrollBox(Monitoring3, QStringLiteral("pnlFrames_Advanced"));

    // Not entered in statusFrames, so it does not count as a leading column although it stands
    // first on the page.
    pnlInfo = new QWidget(pnlFrames->widget());
    pnlInfo->setObjectName(QStringLiteral("pnlInfo"));
    pnlInfo->setFixedWidth(kInfoWidth);
    auto* info = new QVBoxLayout(pnlInfo);
    info->setContentsMargins(4, 4, 4, 4);
    lbInfoCaption = new QLabel(CTranslationController::GetText(kTextStatusInformation).toUpper(), pnlInfo);
    lbInfoCaption->setObjectName(QStringLiteral("lbInfoCaption"));
    lbInfoCaption->setAlignment(Qt::AlignHCenter);
    lbInfoCaption->setWordWrap(true);
    QFont captionFont = lbInfoCaption->font();
    captionFont.setBold(true);
    lbInfoCaption->setFont(captionFont);
    info->addWidget(lbInfoCaption);
    for (size_t n = 0; n < lbDeviceInfo.size(); ++n) {
        auto* label = new QLabel(pnlInfo);
        label->setObjectName(QStringLiteral("lbDeviceInfo%1").arg(n + 1));
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        // Stays hidden until ShowInformationTexts has the first texts to show.
        label->hide();
        info->addWidget(label);
        lbDeviceInfo[n] = label;
    }
    info->addStretch(1);
    AddToScrollBox(pnlFrames, pnlInfo);

    const MonitoringScreen monitoring =
        CDescriptionsController::GetInterfaceStructure(CConfigurationController::GetCurrentDevice())
            .GetMonitoring();
    if (m_plan.hasRack && m_plan.moduleCount >= 1) {
        BuildModulesColumn();
    }
    if (m_plan.hasRack) {
        BuildIoColumn();
    }
    // Taken after the rack columns and before the first group column. With both the modules and
    // the I/O column present it is 2, and group 0 of the status page is then column 2. Another
    // column placed ahead of the groups has to be added before this line.
    m_leadingColumns = static_cast<int>(statusFrames.size());
    const SharedList<DiagStatus> groups = monitoring.GetListStatus();
    const SharedList<DiagStatus> advanced = monitoring.GetListAdvancedStatus();
    for (const auto& group : groups ? *groups : QList<std::shared_ptr<DiagStatus>>()) {
        // A null group still gets an empty entry, because BuildGroupColumns makes a column for it
        // too and both lists are indexed by the group's number.
        m_statusRegisters.append(group ? Identifiers(group->GetRegisters()) : QStringList());
    }
    for (const auto& group : advanced ? *advanced : QList<std::shared_ptr<DiagStatus>>()) {
        m_advancedRegisters.append(group ? Identifiers(group->GetRegisters()) : QStringList());
    }
    BuildGroupColumns(false);
    BuildGroupColumns(true);
}

// Creates a panel with its lamp frame, appends it to the lists of the chosen page and places it at
// the right end of that page. The order of calls therefore fixes the column numbers that
// ShowStatus uses. The object names count from 0, separately for each page.
TFrameDiagStatus* TFrameMonitoring::AddColumn(bool advanced, int panelWidth, const QString& caption)
{
    QScrollArea* box = advanced ? pnlFrames_Advanced : pnlFrames;
    auto* panel = new QWidget(box->widget());
    auto* frame = new TFrameDiagStatus(panel);
    if (advanced) {
        panel->setObjectName(QStringLiteral("Panel_Advanced_Status_%1").arg(advancedPanelCount++));
        frame->setObjectName(QStringLiteral("Frame_Advanced_Status_%1").arg(advancedFrameCount++));
        advancedPanels.append(panel);
        advancedFrames.append(frame);
    } else {
        panel->setObjectName(QStringLiteral("Panel_Status_%1").arg(statusPanelCount++));
        frame->setObjectName(QStringLiteral("Frame_Status_%1").arg(statusFrameCount++));
        statusPanels.append(panel);
        statusFrames.append(frame);
    }
    // The columns share the page's width, each at least its own; their rows keep that width.
    panel->setMinimumWidth(panelWidth);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    frame->SetRowsWidth(panelWidth);
    frame->SetCaption(caption);
    // A share of 1 makes the columns of a page divide the spare width equally, while the
    // information panel was added with no share.
    AddToScrollBox(box, panel, 1);
    return frame;
}

// Rows are placed by slot index, not by their order in the plan, so a slot the plan does not list
// leaves its row unused. The column is filled once here and has no display step of its own.
void TFrameMonitoring::BuildModulesColumn()
{
    TFrameDiagStatus* frame =
        AddColumn(false, kModulesPanelWidth, CTranslationController::GetText(kTextModules).toUpper());
    for (const CMonitoringPlan::TModuleRow& row : std::as_const(m_plan.moduleRows)) {
        if (row.slotIndex >= TFrameDiagStatus::kRows) {
            LogOnce(CTranslationController::GetText(kTextNoRoomInColumn).arg(frame->Caption(), row.text));
            continue;
        }
        frame->ShowRow(row.slotIndex, row.text, true);
    }
}

// Row k belongs to entry k of m_plan.ioPoints, and UpdateIoFrame counts the same way. m_ioFrame
// stays null for a device without a rack, which ShowIo checks.
void TFrameMonitoring::BuildIoColumn()
{
    m_ioFrame = AddColumn(false, kColumnPanelWidth, CTranslationController::GetText(kTextInputsOutputs));
    for (int k = 0; k < m_plan.ioPoints.size(); ++k) {
        const CMonitoringPlan::TIoPoint& point = m_plan.ioPoints.at(k);
        if (k >= TFrameDiagStatus::kRows) {
            LogOnce(
                CTranslationController::GetText(kTextNoRoomInColumn).arg(m_ioFrame->Caption(), point.label));
            // Goes on rather than stopping, so that each point without room is reported in the
            // log.
            continue;
        }
        m_ioFrame->ShowRow(k, point.label);
    }
}

// Adds one column per group, with one row per register in the group's order. A null group gets a
// column without caption or rows, which keeps the column numbers in step with the register lists
// filled by BuildStatusPages.
void TFrameMonitoring::BuildGroupColumns(bool advanced)
{
    const MonitoringScreen monitoring =
        CDescriptionsController::GetInterfaceStructure(CConfigurationController::GetCurrentDevice())
            .GetMonitoring();
    const SharedList<DiagStatus> groups =
        advanced ? monitoring.GetListAdvancedStatus() : monitoring.GetListStatus();
    if (!groups) {
        return;
    }
    for (const auto& group : std::as_const(*groups)) {
        const QString caption =
            group ? CTranslationController::Translate(group->GetName()).toUpper() : QString();
        TFrameDiagStatus* frame =
            AddColumn(advanced, advanced ? kAdvancedPanelWidth : kColumnPanelWidth, caption);
        const QStringList ids = group ? Identifiers(group->GetRegisters()) : QStringList();
        for (int k = 0; k < ids.size(); ++k) {
            const QString name = ExpandedNameOrIdentifier(ids.at(k));
            // A register past the last row is logged by name, and UpdateStatusFrame later skips it
            // by the same limit.
            if (k >= TFrameDiagStatus::kRows) {
                LogOnce(CTranslationController::GetText(kTextNoRoomInColumn).arg(caption, name));
                continue;
            }
            frame->ShowRow(k, name);
        }
    }
}

void TFrameMonitoring::ShowIo()
{
    if (m_ioFrame != nullptr) {
        UpdateIoFrame(m_ioFrame);
    }
}

void TFrameMonitoring::UpdateIoFrame(TFrameDiagStatus* frame)
{
    // Bounded by both the points and the rows, since points past the last row were only logged
    // when the column was built.
    for (int k = 0; k < m_plan.ioPoints.size() && k < TFrameDiagStatus::kRows; ++k) {
        const int64_t value = RL::GetValue(CMonitoringPlan::PointName(m_plan.ioPoints.at(k)));
        frame->SetLamp(k, CMonitoringView::IoLamp(value));
    }
}

// Finds the column and register list of a group and updates its rows. On the status page the group
// number is shifted by the leading columns: with 2 of them, group 1 is column 3, while on the
// advanced page group 1 is column 1.
void TFrameMonitoring::ShowStatus(bool advanced, int group, const SharedList<RegisterIdentification>& shown,
                                  int ledColor, int representation)
{
    const QList<TFrameDiagStatus*>& frames = advanced ? advancedFrames : statusFrames;
    const QList<QStringList>& registers = advanced ? m_advancedRegisters : m_statusRegisters;
    const int column = advanced ? group : m_leadingColumns + group;
    // A group past the built columns or the register lists is ignored.
    if (column < 0 || column >= frames.size() || group >= registers.size()) {
        return;
    }
    try {
        UpdateStatusFrame(shown, registers.at(group), frames.at(column), ledColor, representation);
    } catch (const std::exception&) {
        // The column keeps what it showed; the next cycle tries again.
    }
}

// The registers shown need not cover the whole group or follow its order: each one finds its row
// by the position of its identifier in groupRegisters. Rows whose register is not among them keep
// what they showed.
void TFrameMonitoring::UpdateStatusFrame(const SharedList<RegisterIdentification>& shown,
                                         const QStringList& groupRegisters, TFrameDiagStatus* frame,
                                         int ledColor, int representation)
{
    if (!shown) {
        return;
    }
    for (const auto& entry : std::as_const(*shown)) {
        const QString id = entry->GetUniqueIdentifier();
        const int row = static_cast<int>(groupRegisters.indexOf(id));
        // indexOf gives -1 for a register that is not in the group; a row at or past kRows had no
        // room in the column.
        if (row < 0 || row >= TFrameDiagStatus::kRows) {
            continue;
        }
        const CMonitoringView::TStatusRow view = CMonitoringView::StatusRow(id, representation, ledColor);
        // Without setText the row keeps its present text, and only the lamp is handled.
        if (view.setText) {
            frame->ShowRow(row, view.text, !view.lampVisible || view.keepLamp);
        }
        // The lamp is shown only when lampVisible is set and keepLamp is not, and its state is
        // written below under the same condition. With keepLamp set, the lamp is therefore hidden
        // even if lampVisible is true, and the row is left with its text.
        frame->SetLampVisible(row, view.lampVisible && !view.keepLamp);
        if (!view.keepLamp && view.lampVisible) {
            frame->SetLamp(row, view.lamp);
        }
    }
}
