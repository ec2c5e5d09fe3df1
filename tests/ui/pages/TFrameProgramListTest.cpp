// The program rows of a list page on the authored time-program controller: rows keyed by program
// index, a new program stored as minutes × 60, a bad text storing nothing, deleting to the end.
#include "ui/pages/TFrameProgramList.h"

#include <functional>

#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include "support/DialogAnswer.h"
#include "TimeProgramDevice.h"
#include "logic/CNumberText.h"
#include "model/CRegisterValueCache.h"
#include "ui/pages/TFrameAddProgram.h"
#include "ui/pages/TFrameAddProgramScreen.h"
#include "ui/pages/TFrameProgramOrStep.h"
#include "ui/pages/TPopupEditorOwner.h"

namespace RL = CRegistersLogicController;

namespace {
// Test texts are written with a point and changed to the separator number texts use on the machine
// at hand: "2.5" becomes "2,5" where a comma is in use. Without this the fractions would be bad
// texts on such a machine.
QString Local(const char* text)
{
    return QString::fromLatin1(text).replace(QLatin1Char('.'), CNumberText::DecimalSeparator());
}

// Stands in for the screen that owns the program list and opens no editor window. It records which
// program was to be edited or added, and keeps the program names the list reads and changes.
class TProgramOwner : public TPopupEditorOwner
{
public:
    void UpdateProgram(int programIndex, const QString& name, const QList<Step_Info>& steps) override
    {
        // Calling an empty std::function throws, so an update without a handler is dropped.
        if (onUpdate) {
            onUpdate(programIndex, name, steps);
        }
    }
    void UpdateMqttChannel(int, const MQTT_Channel&) override {}
    void CloseAuxForm() override {}
    void ShowProgramEditor(int programIndex, const QString& name, const QList<Step_Info>& steps) override
    {
        // Keeps what an editor would be opened with; the repeated-apply test builds a real editor
        // from these three.
        editedIndex = programIndex;
        editedName = name;
        editedSteps = steps;
    }
    void ShowNewProgramEditor(int programIndex) override { newAt.append(programIndex); }
    QStringList ProgramNames() const override { return names; }
    void SetProgramName(int programIndex, const QString& name) override
    {
        // An index past the end is ignored and the list does not grow, so a program without an
        // entry here gets no stored name.
        if (programIndex < names.size()) {
            names[programIndex] = name;
        }
    }

    QStringList names = {QStringLiteral("Bake"), QStringLiteral("Cool")};
    int editedIndex = -1;
    QString editedName;
    QList<Step_Info> editedSteps;
    QList<int> newAt;
    std::function<void(int, const QString&, const QList<Step_Info>&)> onUpdate;
};

class TFrameProgramListTest : public ::testing::Test
{
protected:
    // The device is made current anew for each test; rts describes the registers of its programs.
    void SetUp() override { rts = TimeProgramDevice::MakeCurrent(); }

    RTSInformation rts;
    TProgramOwner owner;
};
} // namespace

TEST_F(TFrameProgramListTest, ANewProgramArrivesAsMinutesTimesSixty)
{
    // A program exists when its first time is not 0. With both at 0 the list starts empty and
    // place 0 is the first free one.
    RL::SetValue(QStringLiteral("HR_R1_T1"), 0);
    RL::SetValue(QStringLiteral("HR_R2_T1"), 0);
    TFrameProgramList list(nullptr, &owner);
    list.Build(rts);
    EXPECT_EQ(list.ProgramCount(), 0);
    EXPECT_EQ(list.addRow->lblTotalPrograms->text(), QStringLiteral("0/10"));
    list.addRow->btnAdd->click();
    // The button asks the owner for an editor and hands over the free index; it adds no row by
    // itself.
    ASSERT_EQ(owner.newAt, QList<int>({0}));

    // The steps are read even though the program does not exist yet: they name the registers, and
    // the test fills in just the texts.
    QList<Step_Info> steps = CTimePrograms::ReadProgramSteps(rts, 0);
    steps[0].Rate = Local("2.5");
    steps[0].SetPoint = QStringLiteral("100");
    steps[0].Time = Local("1.5");
    steps[1].Rate = QStringLiteral("1");
    steps[1].SetPoint = QStringLiteral("1");
    steps[1].Time = Local("0.99");
    ASSERT_TRUE(list.SetProgram(0, QStringLiteral("Ramp up"), steps));
    // Minutes are stored times 60: 1.5 gives 90, and 0.99 gives 59.4, stored as 59. The rate has
    // one decimal, so 2.5 becomes 25.
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_R1_T1")), 90);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_R1_T2")), 59);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_R1_RATE1")), 25);
    // "100" on a one-decimal register is 100.0, not 10.0.
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_R1_SP1")), 1000);
    // Storing also refreshes the list: a row under key 0, the total beside the add button and the
    // name held by the owner.
    ASSERT_EQ(list.ProgramCount(), 1);
    EXPECT_EQ(list.programRows.value(0)->lblTag->text(), QStringLiteral("Ramp up"));
    EXPECT_EQ(list.addRow->lblTotalPrograms->text(), QStringLiteral("1/10"));
    EXPECT_EQ(owner.names.value(0), QStringLiteral("Ramp up"));
}

TEST_F(TFrameProgramListTest, ABadTextStoresNothingAndKeepsTheRows)
{
    // Program 0 exists with 60, one minute; program 1 is absent and is the one the bad text is
    // meant for.
    RL::SetValue(QStringLiteral("HR_R1_T1"), 60);
    RL::SetValue(QStringLiteral("HR_R2_T1"), 0);
    TFrameProgramList list(nullptr, &owner);
    list.Build(rts);
    QList<Step_Info> steps = CTimePrograms::ReadProgramSteps(rts, 1);
    steps[0].Rate = QStringLiteral("1");
    steps[0].SetPoint = QStringLiteral("1");
    steps[0].Time = QStringLiteral("2");
    // A lone minus sign is no number. The step before it is sound, so the test shows that the
    // texts are all checked before anything is stored.
    steps[1].Rate = QStringLiteral("-");
    QString error;
    EXPECT_FALSE(list.SetProgram(1, QStringLiteral("New"), steps, &error));
    EXPECT_EQ(list.ProgramCount(), 1);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_R2_T1")), 0);
    // This register was not given a value, so NoValue proves that nothing was written, whereas a
    // written 0 would look different.
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_R2_RATE1")), RL::NoValue);
    // The name is stored only along with the steps, so the refused call leaves the old one in
    // place.
    EXPECT_EQ(owner.names.value(1), QStringLiteral("Cool"));
}

TEST_F(TFrameProgramListTest, RowsAreKeyedByProgramIndexAcrossAGap)
{
    RL::SetValue(QStringLiteral("HR_R1_T1"), 0);
    // Program 0 is absent and program 1 is present, which leaves a gap before the only row.
    RL::SetValue(QStringLiteral("HR_R2_T1"), 120);
    TFrameProgramList list(nullptr, &owner);
    list.Build(rts);
    ASSERT_EQ(list.ProgramCount(), 1);
    ASSERT_TRUE(list.programRows.contains(1));
    EXPECT_EQ(list.programRows.value(1)->lblTag->text(), QStringLiteral("Cool"));
    list.programRows.value(1)->editButton->click();
    EXPECT_EQ(owner.editedIndex, 1);
    EXPECT_EQ(owner.editedSteps.value(0).TimeRegister, QStringLiteral("HR_R2_T1"));
    // The editor gets minutes: the stored 120 / 60 is "2".
    EXPECT_EQ(owner.editedSteps.value(0).Time, QStringLiteral("2"));
    // The free place is program 0, not the count of rows.
    list.addRow->btnAdd->click();
    EXPECT_EQ(owner.newAt, QList<int>({0}));
    QList<Step_Info> steps = CTimePrograms::ReadProgramSteps(rts, 0);
    for (Step_Info& step : steps) {
        step.Rate = QStringLiteral("1");
        step.SetPoint = QStringLiteral("1");
        step.Time = QStringLiteral("1");
    }
    // Filling the gap must add key 0 and leave the row under key 1 as it was.
    ASSERT_TRUE(list.SetProgram(0, QStringLiteral("First"), steps));
    EXPECT_EQ(list.programRows.value(1)->lblTag->text(), QStringLiteral("Cool"));
    EXPECT_EQ(list.programRows.value(0)->lblTag->text(), QStringLiteral("First"));
    // Both programs now exist and no free place is left, so the add button is switched off.
    EXPECT_FALSE(list.addRow->btnAdd->isEnabled());
}

TEST_F(TFrameProgramListTest, DeletingAProgramDeletesItAndTheOnesAfter)
{
    RL::SetValue(QStringLiteral("HR_R1_T1"), 60);
    RL::SetValue(QStringLiteral("HR_R2_T1"), 60);
    // A value deep inside the second program shows whether deleting clears a whole program or just
    // the time that marks it as present.
    RL::SetValue(QStringLiteral("HR_R2_SP3"), 44);
    TFrameProgramList list(nullptr, &owner);
    list.Build(rts);
    ASSERT_EQ(list.ProgramCount(), 2);
    // The answer is prepared before the click, because the click does not return until the
    // question is answered. Finished then confirms that the dialog really came up.
    auto no = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonNegative"))});
    list.programRows.value(0)->deleteButton->click();
    EXPECT_TRUE(no->Finished());
    // A negative answer leaves both programs in place.
    EXPECT_EQ(list.ProgramCount(), 2);
    auto yes = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))});
    list.programRows.value(0)->deleteButton->click();
    EXPECT_TRUE(yes->Finished());
    // Deleting program 0 takes program 1 with it, so two rows go after one positive answer.
    EXPECT_EQ(list.ProgramCount(), 0);
    EXPECT_EQ(list.addRow->lblTotalPrograms->text(), QStringLiteral("0/10"));
    // The registers are set to 0 and not left unset, down to the last step's set point of the
    // program after.
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_R2_SP3")), 0);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_R1_T1")), 0);
    // The names belong to the owner and outlast the programs.
    EXPECT_EQ(owner.names, QStringList({QStringLiteral("Bake"), QStringLiteral("Cool")}));
}

TEST_F(TFrameProgramListTest, ProgramsBeyondTheNamesGetANameOfTheirOwn)
{
    // One name for two programs: the second has to get its name from somewhere else.
    owner.names = {QStringLiteral("Only")};
    RL::SetValue(QStringLiteral("HR_R1_T1"), 60);
    RL::SetValue(QStringLiteral("HR_R2_T1"), 60);
    TFrameProgramList list(nullptr, &owner);
    list.Build(rts);
    ASSERT_EQ(list.ProgramCount(), 2);
    EXPECT_EQ(list.programRows.value(0)->lblTag->text(), QStringLiteral("Only"));
    // The expected name comes from the same function, so the test does not depend on its wording.
    EXPECT_EQ(list.programs.value(1).Name, CTimePrograms::ProgramName(owner.names, 1));
}

TEST_F(TFrameProgramListTest, AProgramAppliedTenTimesKeepsItsSteps)
{
    // Times whose minutes have no short exact text; step 1 is opened and applied each round, the others
    // are handed back untouched.
    const struct
    {
        const char* id;
        int64_t value;
    } kStored[] = {{"HR_R1_T1", 20},   {"HR_R1_T2", 59},    {"HR_R1_T3", 100},  {"HR_R1_RATE1", 125},
                   {"HR_R1_RATE2", 7}, {"HR_R1_SP1", 1000}, {"HR_R1_SP2", -55}, {"HR_R1_SP3", 3}};
    // A stored 20 is 20 / 60 = 0.333… minutes and 59 is 0.98333…, so a shortened text converted
    // back could miss the stored number. The rates and set points, one of them negative, are held
    // to the same rule.
    for (const auto& row : kStored) {
        RL::SetValue(QString::fromLatin1(row.id), row.value);
    }
    RL::SetValue(QStringLiteral("HR_R2_T1"), 0);
    TFrameProgramList list(nullptr, &owner);
    list.Build(rts);
    ASSERT_EQ(list.ProgramCount(), 1);
    for (int round = 1; round <= 10; ++round) {
        SCOPED_TRACE(round);
        // The click makes the owner record name, steps and index, so it must come before the
        // editor is built from them.
        list.programRows.value(0)->editButton->click();
        TFrameAddProgramScreen editor(nullptr, owner.editedName, owner.editedSteps);
        editor.SetOwnerScreen(&owner);
        // The tag carries the program index, which the editor hands back when it is applied.
        editor.SetTag(owner.editedIndex);
        int applied = 0;
        // The handler refers to this round's counter and is replaced in each round. It takes the
        // place of the screen and stores the steps through the list.
        owner.onUpdate = [&](int index, const QString& name, const QList<Step_Info>& steps) {
            EXPECT_TRUE(list.SetProgram(index, name, steps));
            ++applied;
        };
        editor.EditStep(0);
        // The first click applies the step being edited, the second the program. The counter must
        // then be 1, so the step alone has not triggered a store.
        editor.btnApply->click();
        editor.btnApply->click();
        ASSERT_EQ(applied, 1);
        for (const auto& row : kStored) {
            // Each round is compared with the first values and not with those of the round before,
            // so a small drift that adds up cannot go unnoticed.
            EXPECT_EQ(RL::GetValue(QString::fromLatin1(row.id)), row.value) << row.id;
        }
    }
}
