// The time-program editor, shown in the pop-up window: the program's name and its steps, each step's
// rate, set point, time and alarm edited in a step panel. It works on its own copies of the step records
// and writes nothing to the value cache: Apply hands the whole program to its owner, Cancel drops it.
// Main thread.
#pragma once

#include <QtCore/QList>
#include <QtWidgets/QFrame>

#include "session/CTimePrograms.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class TFrameAddStep;
class TFrameProgramOrStep;
class TPopupEditorOwner;

class TFrameAddProgramScreen : public QFrame
{
    Q_OBJECT

public:
    TFrameAddProgramScreen(QWidget* owner, const QString& programName, const QList<Step_Info>& steps);

    void SetOwnerScreen(TPopupEditorOwner* ownerScreen) { m_ownerScreen = ownerScreen; }
    /// The program index the editor hands back.
    void SetTag(int tag) { m_tag = tag; }
    int Tag() const { return m_tag; }
    /// A program the device already holds is edited, not added: the title says so.
    void SetEditsExistingProgram(bool existing);

    void AddStepClick();
    void EditStep(int position);
    void DeleteStep(int position);
    void btnApplyClick();
    void btnCancelClick();
    void edtRateKeyPress(QChar& key);
    void edtSetpointKeyPress(QChar& key);
    void edtTimeKeyPress(QChar& key);

    int StepCount() const { return m_stepCount; }
    const QList<Step_Info>& StepRecords() const { return m_steps; }
    QString ProgramName() const { return m_programName; }
    bool IsStepEditorOpen() const;

    QLabel* lblTitle = nullptr;
    QLineEdit* edtName = nullptr;
    QScrollArea* pnlSteps = nullptr;
    TFrameAddStep* addStepRow = nullptr;
    QFrame* pnlStepEditor = nullptr;
    QLabel* lblStep = nullptr;
    QLineEdit* edtRate = nullptr;
    QLineEdit* edtSetpoint = nullptr;
    QLineEdit* edtTime = nullptr;
    QComboBox* cbAlarm = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnApply = nullptr;
    QList<TFrameProgramOrStep*> stepRows;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    void AddStepRow(int position);
    void UpdateAddRow();
    void ShowMessage(const QString& text);
    /// The alarm options of the step's own event register, translated.
    void FillAlarmOptions(const QString& eventRegister);
    bool ApplyStep();

    TPopupEditorOwner* m_ownerScreen = nullptr;
    QVBoxLayout* m_rowLayout = nullptr;
    QList<Step_Info> m_steps;
    QString m_programName;
    int m_stepCount = 0;
    int m_editedStep = -1;
    /// The time field's text as the step editor opened: left as it was, the step keeps its own seconds.
    QString m_shownTime;
    int m_tag = 0;
};
