/*
 * Shows the programs that are present, one row each between a title and an add row, and handles
 * adding, editing and deleting them. The maps programs (name and steps) and programRows (widgets)
 * share the program index as key and must change together. Indexes may have gaps, so a key is not
 * a screen position. UpdateCounter follows each change, as the counter and the add button depend
 * on what the maps hold.
 */
#include "ui/pages/TFrameProgramList.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include "services/CTranslationController.h"
#include "ui/dialogs/TDialog.h"
#include "ui/pages/TFrameAddProgram.h"
#include "ui/pages/TFrameProgramOrStep.h"
#include "ui/pages/TFrameTitle.h"
#include "ui/pages/TPopupEditorOwner.h"

namespace {
constexpr int kTextAddProgram = 172;
constexpr int kTextPrograms = 187;
constexpr int kTextDeleteProgram = 282;
} // namespace

TFrameProgramList::TFrameProgramList(QWidget* owner, TPopupEditorOwner* editors)
    : QFrame(owner)
    , m_editors(editors)
{
    setObjectName(QStringLiteral("pnlPrograms"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(1, 10, 1, 0);
    m_layout->setSpacing(0);
    titleRow = new TFrameTitle(this, CTranslationController::GetText(kTextPrograms));
    m_layout->addWidget(titleRow);
    addRow = new TFrameAddProgram(this, CTranslationController::GetText(kTextAddProgram));
    m_layout->addWidget(addRow);
    connect(addRow->btnAdd, &QPushButton::clicked, this, &TFrameProgramList::btnAddProgramClick);
    UpdateCounter();
}

void TFrameProgramList::Build(const RTSInformation& rts)
{
    // Also the bound for NextFreeProgram, so it must be set before the counter is updated.
    m_totalPrograms = CTimePrograms::TotalPrograms(rts);
    const QStringList names = m_editors != nullptr ? m_editors->ProgramNames() : QStringList();
    for (int j = 0; j < m_totalPrograms; ++j) {
        // A skipped index stays free: with programs 0 and 2 present, the next new program gets 1.
        if (!CTimePrograms::IsProgramPresent(rts, j)) {
            continue;
        }
        RTS_Program program;
        program.Name = CTimePrograms::ProgramName(names, j);
        program.Steps = CTimePrograms::ReadProgramSteps(rts, j);
        programs.insert(j, program);
        AddRow(j, program.Name);
    }
    UpdateCounter();
}

void TFrameProgramList::AddRow(int programIndex, const QString& name)
{
    auto* row = new TFrameProgramOrStep(this, name);
    row->setProperty("tag", programIndex);
    row->editButton->setProperty("tag", programIndex);
    row->deleteButton->setProperty("tag", programIndex);
    connect(row->editButton, &QToolButton::clicked, this, [this, programIndex] { EditProgram(programIndex); });
    connect(row->deleteButton, &QToolButton::clicked, this, [this, programIndex] { DeleteProgram(programIndex); });
    // The row has to be in the map before its position is looked up. Adding program 1 to rows 0
    // and 2 gives distance 1 and position 2: after the title and row 0, before row 2.
    programRows.insert(programIndex, row);
    // Rows stand in program order between the title and the add row.
    const int position = 1 + static_cast<int>(std::distance(programRows.begin(), programRows.find(programIndex)));
    m_layout->insertWidget(position, row);
}

void TFrameProgramList::UpdateCounter()
{
    addRow->SetCount(ProgramCount());
    addRow->btnAdd->setEnabled(NextFreeProgram() >= 0);
}

int TFrameProgramList::NextFreeProgram() const
{
    for (int j = 0; j < m_totalPrograms; ++j) {
        if (!programs.contains(j)) {
            return j;
        }
    }
    return -1;
}

bool TFrameProgramList::SetProgram(int programIndex, const QString& name, const QList<Step_Info>& steps,
                                   QString* errorMessage)
{
    // Storing comes first, so a failure leaves rows, map and names as they were. StoreProgram gets
    // the steps alone; the index here only selects the row, the map entry and the name.
    if (!CTimePrograms::StoreProgram(steps, errorMessage)) {
        return false;
    }
    if (programRows.contains(programIndex)) {
        programRows.value(programIndex)->lblTag->setText(name);
    } else {
        AddRow(programIndex, name);
    }
    // Replaces an existing entry, and has to precede UpdateCounter, which looks for free indexes
    // in this map.
    programs.insert(programIndex, RTS_Program{name, steps});
    UpdateCounter();
    if (m_editors != nullptr) {
        m_editors->SetProgramName(programIndex, name);
    }
    return true;
}

void TFrameProgramList::EditProgram(int programIndex)
{
    if (m_editors == nullptr || !programs.contains(programIndex)) {
        return;
    }
    const RTS_Program program = programs.value(programIndex);
    m_editors->ShowProgramEditor(programIndex, program.Name, program.Steps);
}

// After confirmation, removes the given program and those with higher indexes: with 0 to 3
// present, deleting 1 leaves only 0. Any other dialog result changes nothing.
void TFrameProgramList::DeleteProgram(int programIndex)
{
    TDialog dialog(this, false, 0, 1);
    dialog.SetTexts(QStringLiteral("Orvalis"), CTranslationController::GetText(kTextDeleteProgram), QString());
    if (dialog.exec() != TDialog::kResultPositive) {
        return;
    }
    for (auto it = programs.begin(); it != programs.end();) {
        if (it.key() < programIndex) {
            ++it;
            continue;
        }
        // The steps live in the map entry, so they are cleared before the entry is erased.
        CTimePrograms::ClearProgram(it->Steps);
        if (TFrameProgramOrStep* row = programRows.take(it.key())) {
            row->hide();
            row->setParent(nullptr);
            // Deferred because the click on this row's own delete button may still be in progress.
            row->deleteLater();
        }
        // Erasing invalidates the iterator; the returned one already points to the next program,
        // so this path does not increment.
        it = programs.erase(it);
    }
    UpdateCounter();
}

void TFrameProgramList::btnAddProgramClick()
{
    const int next = NextFreeProgram();
    // Only opens the editor; the program gets its row when SetProgram is called with this index.
    if (next >= 0 && m_editors != nullptr) {
        m_editors->ShowNewProgramEditor(next);
    }
}
