/*
 * Edits one time program on its own copy of the step records, so nothing leaves the form before
 * the final Apply. m_steps holds all records the program has room for; the first m_stepCount are
 * in use and have one row each in stepRows. Adding and editing both go through EditStep, which
 * lays a panel over the rows, and ApplyStep, which checks the fields, writes the record and
 * appends a row for a new step. Apply and Cancel act on that panel while it is open and on the
 * whole form otherwise.
 */
#include "ui/pages/TFrameAddProgramScreen.h"

#include <QtCore/QLocale>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include "logic/COptionLists.h"
#include "logic/CNumberText.h"
#include "services/CTranslationController.h"
#include "ui/dialogs/TDialog.h"
#include "ui/pages/TFrameAddStep.h"
#include "ui/pages/TFrameProgramOrStep.h"
#include "ui/pages/TPopupEditorOwner.h"

namespace {
constexpr int kWidth = 500;
constexpr int kHeight = 750;
constexpr int kNameLength = 20;
constexpr int kRateLength = 6;
constexpr int kSetPointLength = 7;
constexpr int kTimeLength = 6;
constexpr int kTextTitle = 172;
constexpr int kTextEditTitle = 2250;
constexpr int kTextAddStep = 173;
constexpr int kTextStepCaption = 3876;
constexpr int kTextName = 188;
constexpr int kTextRate = 189;
constexpr int kTextTime = 190;
constexpr int kTextAlarm = 191;
constexpr int kTextSetPoint = 192;
constexpr int kTextApply = 26;
constexpr int kTextCancel = 27;
constexpr int kTextSteps = 2200;
constexpr int kTextStep = 2230;
constexpr int kTextDeleteStep = 281;
constexpr int kTextNoSteps = 284;
// FilterStepKey's answer for a key that must not reach the field; eventFilter swallows the event
// on it.
constexpr QChar kRefusedKey = QChar(7);

QString Text(int number) { return CTranslationController::GetText(number); }
QString Upper(const QString& text) { return QLocale().toUpper(text); }
QChar DecimalSeparator() { return CNumberText::DecimalSeparator().at(0); }
} // namespace

TFrameAddProgramScreen::TFrameAddProgramScreen(QWidget* owner, const QString& programName,
                                               const QList<Step_Info>& steps)
    : QFrame(owner)
    , m_steps(steps)
    , m_programName(programName)
{
    setObjectName(QStringLiteral("TFrameAddProgramScreen"));
    resize(kWidth, kHeight);
    setMinimumSize(kWidth, kHeight);
    BuildControls();
    edtName->setText(programName);
    // Steps are kept by position: a step without time that the device holds between two steps with
    // one keeps its row, so that every row stands where its step is and the count is the steps in use.
    double minutes = 0;
    // The count ends at the last step with a time above 0: times 10, 0, 5, 0 give 3, so the empty
    // second step keeps its row. A time that cannot be read counts as none.
    for (int i = 0; i < m_steps.size(); ++i) {
        if (CNumberText::TryReadFloat(m_steps.at(i).Time, minutes) && minutes > 0) {
            m_stepCount = i + 1;
        }
    }
    for (int i = 0; i < m_stepCount; ++i) {
        AddStepRow(i);
    }
    UpdateAddRow();
}

void TFrameAddProgramScreen::SetEditsExistingProgram(bool existing)
{
    lblTitle->setText(Upper(Text(existing ? kTextEditTitle : kTextTitle)));
}

void TFrameAddProgramScreen::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 15, 20, 15);
    layout->setSpacing(10);
    lblTitle = new QLabel(Upper(Text(kTextTitle)), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setAlignment(Qt::AlignCenter);
    // The application's font is pixel-sized: the style sheet scales the title.
    lblTitle->setProperty("largeTitle", true);
    layout->addWidget(lblTitle);

    auto* nameGroup = new QGroupBox(Upper(Text(kTextName)), this);
    nameGroup->setObjectName(QStringLiteral("pnlName"));
    auto* nameLayout = new QVBoxLayout(nameGroup);
    edtName = new QLineEdit(nameGroup);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setMaxLength(kNameLength);
    nameLayout->addWidget(edtName);
    layout->addWidget(nameGroup);

    auto* stepsCaption = new QLabel(CTranslationController::GetText(kTextSteps), this);
    stepsCaption->setObjectName(QStringLiteral("lblSteps"));
    stepsCaption->setProperty("largeTitle", true);
    stepsCaption->setAlignment(Qt::AlignCenter);
    layout->addWidget(stepsCaption);

    // The step panel lies over the list in the same cell: shown, it is in front of the rows.
    auto* area = new QWidget(this);
    auto* areaLayout = new QGridLayout(area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    pnlSteps = new QScrollArea(area);
    pnlSteps->setObjectName(QStringLiteral("pnlSteps"));
    pnlSteps->setWidgetResizable(true);
    pnlSteps->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* rows = new QWidget(pnlSteps);
    m_rowLayout = new QVBoxLayout(rows);
    m_rowLayout->setContentsMargins(1, 10, 1, 0);
    m_rowLayout->setSpacing(0);
    // The add row is created first and stays behind the step rows, because AddStepRow inserts in
    // front of it.
    addStepRow = new TFrameAddStep(rows, Text(kTextAddStep));
    m_rowLayout->addWidget(addStepRow);
    m_rowLayout->addStretch(1);
    pnlSteps->setWidget(rows);
    connect(addStepRow->btnAdd, &QPushButton::clicked, this, &TFrameAddProgramScreen::AddStepClick);
    areaLayout->addWidget(pnlSteps, 0, 0);

    pnlStepEditor = new QFrame(area);
    pnlStepEditor->setObjectName(QStringLiteral("pnlStepEditor"));
    pnlStepEditor->setFrameShape(QFrame::StyledPanel);
    pnlStepEditor->setAutoFillBackground(true);
    auto* editorLayout = new QVBoxLayout(pnlStepEditor);
    lblStep = new QLabel(pnlStepEditor);
    lblStep->setObjectName(QStringLiteral("lblStep"));
    lblStep->setAlignment(Qt::AlignCenter);
    lblStep->setProperty("largeTitle", true);
    editorLayout->addWidget(lblStep);
    auto* fields = new QFormLayout();
    fields->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    const auto addEdit = [&](const QString& name, int captionId, int length) {
        auto* edit = new QLineEdit(pnlStepEditor);
        edit->setObjectName(name);
        edit->setMaxLength(length);
        edit->setAlignment(Qt::AlignCenter);
        edit->installEventFilter(this);
        fields->addRow(Text(captionId), edit);
        return edit;
    };
    edtRate = addEdit(QStringLiteral("edtRate"), kTextRate, kRateLength);
    edtSetpoint = addEdit(QStringLiteral("edtSetpoint"), kTextSetPoint, kSetPointLength);
    edtTime = addEdit(QStringLiteral("edtTime"), kTextTime, kTimeLength);
    cbAlarm = new QComboBox(pnlStepEditor);
    // Left empty here: the options depend on the step's event register and are loaded by EditStep.
    cbAlarm->setObjectName(QStringLiteral("cbAlarm"));
    fields->addRow(Text(kTextAlarm), cbAlarm);
    editorLayout->addLayout(fields);
    editorLayout->addStretch(1);
    areaLayout->addWidget(pnlStepEditor, 0, 0);
    pnlStepEditor->hide();
    layout->addWidget(area, 1);

    auto* bottom = new QHBoxLayout();
    btnCancel = new QPushButton(Upper(Text(kTextCancel)), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnApply = new QPushButton(Upper(Text(kTextApply)), this);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    for (QPushButton* button : {btnCancel, btnApply}) {
        button->setMinimumHeight(40);
        button->setCursor(Qt::PointingHandCursor);
        bottom->addWidget(button);
    }
    layout->addLayout(bottom);
    connect(btnApply, &QPushButton::clicked, this, &TFrameAddProgramScreen::btnApplyClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrameAddProgramScreen::btnCancelClick);
}

// Needs position to equal the number of rows so far, since the new row is inserted at that place,
// just ahead of the add row. Position 2 becomes the third row, captioned with 3.
void TFrameAddProgramScreen::AddStepRow(int position)
{
    auto* row = new TFrameProgramOrStep(addStepRow->parentWidget(),
                                        Text(kTextStep) + QLatin1Char(' ') + QString::number(position + 1));
    row->setProperty("tag", position);
    row->editButton->setProperty("tag", position);
    row->deleteButton->setProperty("tag", position);
    // The position is captured by value and stays right for the row's lifetime: DeleteStep removes
    // rows from the end down to the chosen one, so no remaining row moves.
    connect(row->editButton, &QToolButton::clicked, this, [this, position] { EditStep(position); });
    connect(row->deleteButton, &QToolButton::clicked, this, [this, position] { DeleteStep(position); });
    m_rowLayout->insertWidget(static_cast<int>(stepRows.size()), row);
    stepRows.append(row);
}

void TFrameAddProgramScreen::UpdateAddRow()
{
    addStepRow->SetCount(m_stepCount);
    // Every step record in use: there is no record left for another step.
    addStepRow->btnAdd->setEnabled(m_stepCount < m_steps.size());
}

bool TFrameAddProgramScreen::IsStepEditorOpen() const { return !pnlStepEditor->isHidden(); }

void TFrameAddProgramScreen::AddStepClick()
{
    if (m_stepCount >= m_steps.size()) {
        return;
    }
    // Opens the first unused record. The count grows only in ApplyStep, so a cancelled new step
    // leaves nothing behind.
    EditStep(m_stepCount);
}

// The item index doubles as the step's event value, so the options go in unsorted and without
// gaps. Without an option list the box stays empty.
void TFrameAddProgramScreen::FillAlarmOptions(const QString& eventRegister)
{
    cbAlarm->clear();
    if (const SharedStringList options = CRegistersLogicController::GetOptionList(eventRegister, false)) {
        for (const QString& option : std::as_const(*options)) {
            cbAlarm->addItem(CTranslationController::Translate(option));
        }
    }
}

void TFrameAddProgramScreen::EditStep(int position)
{
    // The limit is the number of records, not of steps in use, because a new step is edited at
    // position m_stepCount.
    if (position < 0 || position >= m_steps.size()) {
        return;
    }
    m_editedStep = position;
    const Step_Info& step = m_steps.at(position);
    lblStep->setText(CTranslationController::GetText(kTextStepCaption).arg(position + 1));
    int64_t seconds = 0;
    // The record's text has more places than the field holds: show the seconds rounded, never cut.
    m_shownTime = CTimePrograms::SecondsOfTimeText(step.Time, seconds)
                      ? CTimePrograms::TimeFieldText(seconds, kTimeLength)
                      : step.Time;
    // ApplyStep compares the field with m_shownTime to tell an untouched time from a typed one.
    edtTime->setText(m_shownTime);
    edtRate->setText(step.Rate);
    edtSetpoint->setText(step.SetPoint);
    FillAlarmOptions(step.EventRegister);
    // An event outside the options selects nothing rather than a wrong option.
    cbAlarm->setCurrentIndex(step.Event >= 0 && step.Event < cbAlarm->count() ? step.Event : -1);
    pnlStepEditor->show();
    pnlStepEditor->raise();
    edtRate->setFocus();
}

// Removes the chosen step together with all steps after it: with five steps, deleting position 2
// leaves positions 0 and 1. Any answer other than the positive one changes nothing.
void TFrameAddProgramScreen::DeleteStep(int position)
{
    if (position < 0 || position >= m_stepCount) {
        return;
    }
    TDialog dialog(this, false, 0, 1);
    dialog.SetTexts(QStringLiteral("Orvalis"), Text(kTextDeleteStep), QString());
    if (dialog.exec() != TDialog::kResultPositive) {
        return;
    }
    while (stepRows.size() > position) {
        TFrameProgramOrStep* row = stepRows.takeLast();
        // The click that led here comes from a button inside one of these rows, so the row is
        // hidden at once but destroyed only when control is back in the event loop.
        row->hide();
        row->deleteLater();
    }
    m_stepCount = position;
    // Clears the records up to the end of the list, so no old time is left to count as a step when
    // the program is opened again. EventRegister stays, as the alarm options of a later step
    // depend on it.
    for (int i = position; i < m_steps.size(); ++i) {
        Step_Info& step = m_steps[i];
        step.Rate = QStringLiteral("0");
        step.SetPoint = QStringLiteral("0");
        step.Time = QStringLiteral("0");
        step.Event = 0;
    }
    UpdateAddRow();
}

void TFrameAddProgramScreen::ShowMessage(const QString& text)
{
    TDialog dialog(this, false, 3, 1);
    dialog.SetTexts(QStringLiteral("Orvalis"), text, QStringLiteral("ok"));
    (void)dialog.exec();
}

// Expects an open step panel, as EditStep has then set m_editedStep to a valid index. When the
// check refuses the input, the record is left unchanged and the panel stays open for correction.
bool TFrameAddProgramScreen::ApplyStep()
{
    const int p = m_editedStep;
    Step_Info& step = m_steps[p];
    // An untouched field stands for the record's full text; passing on the rounded field text
    // would change a time the user never edited.
    const QString time = edtTime->text() == m_shownTime ? step.Time : edtTime->text();
    const CTimePrograms::TStepCheck check =
        CTimePrograms::CheckStep(step, edtRate->text(), edtSetpoint->text(), time);
    if (check.messageId != 0) {
        ShowMessage(check.message);
        return false;
    }
    step.Rate = check.rateText;
    step.SetPoint = check.setPointText;
    step.Time = CTimePrograms::TimeText(check.timeSeconds);
    // An alarm held beyond the options offered shows none chosen; unless one is chosen now it stays.
    if (cbAlarm->currentIndex() >= 0) {
        step.Event = cbAlarm->currentIndex();
    }
    edtRate->setText(check.rateText);
    edtSetpoint->setText(check.setPointText);
    // Position m_stepCount means a new step: with 3 steps in use, position 3 gets the fourth row
    // and the count becomes 4. A step edited again already has its row.
    if (p == m_stepCount) {
        AddStepRow(p);
        ++m_stepCount;
        UpdateAddRow();
    }
    pnlStepEditor->hide();
    m_editedStep = -1;
    return true;
}

void TFrameAddProgramScreen::btnApplyClick()
{
    // With the step panel open, Apply finishes that step only; another press is needed to hand
    // over the program.
    if (IsStepEditorOpen()) {
        (void)ApplyStep();
        return;
    }
    if (m_stepCount == 0) {
        ShowMessage(Text(kTextNoSteps));
        return;
    }
    // An emptied name field keeps the earlier name.
    if (!edtName->text().isEmpty()) {
        m_programName = edtName->text();
    }
    if (m_ownerScreen != nullptr) {
        // Passes all records, unused ones included, so cleared steps reach the owner as zeros.
        m_ownerScreen->UpdateProgram(m_tag, m_programName, m_steps);
        m_ownerScreen->CloseAuxForm();
    }
}

void TFrameAddProgramScreen::btnCancelClick()
{
    // Closes the panel without touching m_steps; steps applied earlier stay.
    if (IsStepEditorOpen()) {
        pnlStepEditor->hide();
        m_editedStep = -1;
        return;
    }
    if (m_ownerScreen != nullptr) {
        m_ownerScreen->CloseAuxForm();
    }
}

// The text passed on is the one before the key, as the event filter runs ahead of the line edit.
void TFrameAddProgramScreen::edtRateKeyPress(QChar& key)
{
    key = CTimePrograms::FilterStepKey(key, edtRate->text(), false, DecimalSeparator());
}

void TFrameAddProgramScreen::edtSetpointKeyPress(QChar& key)
{
    key = CTimePrograms::FilterStepKey(key, edtSetpoint->text(), true, DecimalSeparator());
}

void TFrameAddProgramScreen::edtTimeKeyPress(QChar& key)
{
    key = CTimePrograms::FilterStepKey(key, edtTime->text(), false, DecimalSeparator());
}

void TFrameAddProgramScreen::keyPressEvent(QKeyEvent* event)
{
    // Escape is the cancel button: it closes the step panel first, and only then the editor.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Accepted so that Escape does not travel on to the parent widgets, which could act on it
        // as well.
        event->accept();
        btnCancelClick();
        return;
    }
    QFrame::keyPressEvent(event);
}

bool TFrameAddProgramScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == edtRate || watched == edtSetpoint || watched == edtTime)) {
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        // Control keys, deletion and pasting pass unfiltered, so CheckStep has to judge the whole
        // text again on Apply.
        if (typed.size() == 1 && typed.at(0).isPrint()) {
            QChar key = typed.at(0);
            if (watched == edtRate) {
                edtRateKeyPress(key);
            } else if (watched == edtSetpoint) {
                edtSetpointKeyPress(key);
            } else {
                edtTimeKeyPress(key);
            }
            // True keeps the key from the field; otherwise the line edit handles it as typed.
            return key == kRefusedKey;
        }
    }
    return QFrame::eventFilter(watched, event);
}
