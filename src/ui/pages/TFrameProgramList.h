// The time programs of a list page: the title row, one row per program on the device (keyed by its
// program index) and the add row with the counter. Reads and writes the programs' registers through
// the value cache; the editors open through the page's pop-up owner. Main thread.
#pragma once

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtWidgets/QFrame>

#include "model/RASInformation.h"
#include "session/CTimePrograms.h"

class QVBoxLayout;
class TFrameAddProgram;
class TFrameProgramOrStep;
class TFrameTitle;
class TPopupEditorOwner;

class TFrameProgramList : public QFrame
{
    Q_OBJECT

public:
    TFrameProgramList(QWidget* owner, TPopupEditorOwner* editors);

    /// One row per program present in the cache.
    void Build(const RTSInformation& rts);
    /// Stores the program's steps and adds or renames its row; false (nothing stored, rows unchanged)
    /// when a step's text does not convert, with the reason in errorMessage.
    bool SetProgram(int programIndex, const QString& name, const QList<Step_Info>& steps,
                    QString* errorMessage = nullptr);
    void EditProgram(int programIndex);
    /// After confirmation deletes the program and every program after it.
    void DeleteProgram(int programIndex);
    /// The add button: a new program in the first free place, while one is free.
    void btnAddProgramClick();

    int ProgramCount() const { return static_cast<int>(programs.size()); }
    int TotalPrograms() const { return m_totalPrograms; }
    /// The program index a new program takes; -1 when every program is present.
    int NextFreeProgram() const;

    /// Programs shown, by program index.
    QMap<int, RTS_Program> programs;
    QMap<int, TFrameProgramOrStep*> programRows;
    TFrameTitle* titleRow = nullptr;
    TFrameAddProgram* addRow = nullptr;

private:
    void AddRow(int programIndex, const QString& name);
    void UpdateCounter();

    TPopupEditorOwner* m_editors = nullptr;
    QVBoxLayout* m_layout = nullptr;
    int m_totalPrograms = 0;
};
