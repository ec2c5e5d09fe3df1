// The time-program editor: its rows and counter, the step editor's keys, apply and cancel, deleting
// steps, and that nothing reaches the value cache before the owner takes the program.
#include "ui/pages/TFrameAddProgramScreen.h"

#include <QtCore/QFile>
#include <QtCore/QScopeGuard>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include "TimeProgramDevice.h"
#include "logic/CNumberText.h"
#include "model/CRegisterValueCache.h"
#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "support/DialogAnswer.h"
#include "ui/pages/TFrameAddStep.h"
#include "ui/pages/TFrameProgramOrStep.h"
#include "ui/pages/TPopupEditorOwner.h"

namespace RL = CRegistersLogicController;

namespace {
QString Local(const char* text)
{
    // Lets the tests write numbers with a dot whatever separator the program uses: with a comma,
    // 2.5 becomes 2,5. A text without a dot, such as an empty one or x, comes back unchanged.
    return QString::fromLatin1(text).replace(QLatin1Char('.'), CNumberText::DecimalSeparator());
}

// Takes the program as the owner screen would, but only remembers it. Nothing is stored, so the
// tests can show that the editor itself leaves the value cache alone.
class TRecordingOwner : public TPopupEditorOwner
{
public:
    void UpdateProgram(int programIndex, const QString& name, const QList<Step_Info>& steps) override
    {
        // Counted, because a second hand-over with equal values could not be told from a single
        // one by the other fields.
        ++updates;
        index = programIndex;
        programName = name;
        handed = steps;
    }
    void UpdateMqttChannel(int, const MQTT_Channel&) override {}
    void CloseAuxForm() override { ++closes; }

    int updates = 0;
    int closes = 0;
    int index = -1;
    QString programName;
    QList<Step_Info> handed;
};

/// A step row's caption: the word of the program's language and the step's number.
QString StepCaption(int number)
{
    // The word is looked up at the time of the call, so the expected caption follows the language
    // set by the test. Numbers start at 1, while stepRows starts at 0.
    return CTranslationController::GetText(2230) + QLatin1Char(' ') + QString::number(number);
}

class TFrameAddProgramScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Makes the device current before any register is written. The steps are read last,
        // because they are a snapshot of the values set in between.
        rts = TimeProgramDevice::MakeCurrent();
        RL::SetValue(QStringLiteral("HR_R1_T1"), 90);
        RL::SetValue(QStringLiteral("HR_R1_RATE1"), 125);
        RL::SetValue(QStringLiteral("HR_R1_SP1"), 1000);
        RL::SetValue(QStringLiteral("HR_R1_E1"), 1);
        // Times are in seconds here and in minutes in the step texts: 90 is shown as 1.5 and 120
        // as 2. The third time is 0, which makes that record a free one.
        RL::SetValue(QStringLiteral("HR_R1_T2"), 120);
        RL::SetValue(QStringLiteral("HR_R1_T3"), 0);
        steps = CTimePrograms::ReadProgramSteps(rts, 0);
        ASSERT_EQ(steps.size(), 3);
    }

    /// Every value of program 1's registers.
    QList<int64_t> CacheOfProgram() const
    {
        // Collects five raw values per step in a fixed order, so two snapshots can be compared
        // directly. The register names come from the fixture's steps, not from the editor's edited
        // copy.
        QList<int64_t> values;
        for (const Step_Info& step : steps) {
            for (const QString& id : {step.RateRegister, step.SetPointRegister, step.TimeRegister,
                                      step.EventRegister, step.PreviousTimeRegister}) {
                values.append(RL::GetValue(id));
            }
        }
        return values;
    }

    static void Fill(TFrameAddProgramScreen& editor, const QString& rate, const QString& setPoint,
                     const QString& time)
    {
        // setText does not pass through the key filters, so texts a user could not type also reach
        // the checks made on Apply. The alarm choice is left as it was.
        editor.edtRate->setText(rate);
        editor.edtSetpoint->setText(setPoint);
        editor.edtTime->setText(time);
    }

    RTSInformation rts;
    QList<Step_Info> steps;
    TRecordingOwner owner;
};
} // namespace

TEST_F(TFrameAddProgramScreenTest, ShowsTheStepsWithATimeAndCountsThem)
{
    TFrameAddProgramScreen editor(nullptr, QStringLiteral("Bake"), steps);
    // Three records go in and two rows come out, since a record with time 0 is not shown as a
    // step.
    ASSERT_EQ(editor.stepRows.size(), 2);
    EXPECT_EQ(editor.stepRows[0]->lblTag->text(), StepCaption(1));
    EXPECT_EQ(editor.stepRows[1]->lblTag->text(), StepCaption(2));
    EXPECT_EQ(editor.addStepRow->lblTotalSteps->text(), QStringLiteral("2/9"));
    EXPECT_EQ(editor.edtName->text(), QStringLiteral("Bake"));
    EXPECT_EQ(editor.edtName->maxLength(), 20);
    EXPECT_FALSE(editor.IsStepEditorOpen());
    // The third record is still free, so a step can be added.
    EXPECT_TRUE(editor.addStepRow->btnAdd->isEnabled());
}

TEST_F(TFrameAddProgramScreenTest, AddsAStepInTheNextRecordAndThenHasNoRecordLeft)
{
    // The step's caption is a text of the tables, in the program's language.
    CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_SHIPPED_DESCRIPTORS "/../strings"));
    // Language and texts are global; the guard also restores them when one of the ASSERT lines
    // leaves the test early.
    const auto clear = qScopeGuard([] {
        CTranslationController::ClearTranslations();
        CConfigurationController::SetLanguage(0);
    });
    CConfigurationController::SetLanguage(3);
    TFrameAddProgramScreen editor(nullptr, QStringLiteral("Bake"), steps);
    // Opens the step editor on the first free record, index 2, which is why the caption shows
    // number 3.
    editor.addStepRow->btnAdd->click();
    ASSERT_TRUE(editor.IsStepEditorOpen());
    EXPECT_EQ(editor.lblStep->text(), QStringLiteral("ÉTAPE 3"));
    Fill(editor, Local("2.5"), QStringLiteral("50"), QStringLiteral("3"));
    editor.btnApply->click();
    EXPECT_FALSE(editor.IsStepEditorOpen());
    ASSERT_EQ(editor.stepRows.size(), 3);
    EXPECT_EQ(editor.stepRows[2]->lblTag->text(), StepCaption(3));
    EXPECT_EQ(editor.addStepRow->lblTotalSteps->text(), QStringLiteral("3/9"));
    // The typed 50 is stored with the decimals of its register, so the record holds 50.0 in the
    // local notation.
    EXPECT_EQ(editor.StepRecords()[2].SetPoint, Local("50.0"));
    // The three records of the program are in use: nowhere to put a fourth step.
    EXPECT_FALSE(editor.addStepRow->btnAdd->isEnabled());
}

TEST_F(TFrameAddProgramScreenTest, TypedKeysPassTheFieldsFilters)
{
    TFrameAddProgramScreen editor(nullptr, QStringLiteral("Bake"), steps);
    editor.show();
    // The three fields belong to the step editor, so a step is opened before keys are sent to
    // them.
    editor.EditStep(0);
    const QString separator = CNumberText::DecimalSeparator();
    struct
    {
        QLineEdit* field;
        QString typed;
        QString shown;
    } const cases[] = {
        {editor.edtRate, QStringLiteral("1a-") + separator + QStringLiteral("2") + separator + QStringLiteral("3"),
         QStringLiteral("1") + separator + QStringLiteral("23")},
        {editor.edtSetpoint, QStringLiteral("-1-2 x") + separator + separator + QStringLiteral("5"),
         QStringLiteral("-12") + separator + QStringLiteral("5")},
        {editor.edtTime, QStringLiteral("12345678"), QStringLiteral("123456")},
    };
    // The rate loses the letter, the minus and the second separator. The set point keeps a minus
    // in first place only and a single separator. The time is cut to six characters.
    for (const auto& row : cases) {
        // The fields start with the values of step 1. A separator or digits left in them would
        // count against the typed ones.
        row.field->clear();
        row.field->setFocus();
        QTest::keyClicks(row.field, row.typed);
        EXPECT_EQ(row.field->text(), row.shown) << row.field->objectName().toStdString();
    }
}

TEST_F(TFrameAddProgramScreenTest, ARefusedStepShowsItsMessageAndKeepsTheRecord)
{
    TFrameAddProgramScreen editor(nullptr, QStringLiteral("Bake"), steps);
    struct
    {
        const char* rate;
        const char* setPoint;
        const char* time;
    } const refused[] = {{"100", "1", "1"}, {"1", "1", "0"}, {"", "1", "1"}, {"1", "1", "x"}};
    // In turn: a rate that is too high, a time of zero, an empty rate and a time that is no
    // number. The step is opened again for each row because the cancel at the end closed it.
    for (const auto& row : refused) {
        editor.EditStep(0);
        Fill(editor, Local(row.rate), Local(row.setPoint), Local(row.time));
        auto answer = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))});
        editor.btnApply->click();
        EXPECT_TRUE(answer->Finished()) << row.rate << " " << row.time;
        // After the message the step editor stays open with the typed texts, while the record
        // behind it keeps the values read from the cache, 12.5 and 1.5.
        EXPECT_TRUE(editor.IsStepEditorOpen());
        EXPECT_EQ(editor.StepRecords()[0].Rate, Local("12.5"));
        EXPECT_EQ(editor.StepRecords()[0].Time, Local("1.5"));
        editor.btnCancelClick();
    }
    EXPECT_EQ(owner.updates, 0);
}

TEST_F(TFrameAddProgramScreenTest, ApplyHandsTheProgramOverAndWritesNothing)
{
    // Taken before the editor exists, so the comparisons below cover its construction as well as
    // both applies.
    const QList<int64_t> before = CacheOfProgram();
    TFrameAddProgramScreen editor(nullptr, QStringLiteral("Bake"), steps);
    editor.SetOwnerScreen(&owner);
    editor.SetTag(4);
    editor.EditStep(0);
    Fill(editor, Local("3.5"), Local("-10.5"), Local("2.5"));
    editor.cbAlarm->setCurrentIndex(2);
    // One button has two roles. With a step open it puts the fields into the step record and
    // closes the step editor; pressed again with none open, it hands the whole program to the
    // owner.
    editor.btnApply->click();
    EXPECT_EQ(CacheOfProgram(), before);
    // An empty name is not handed over: the owner is expected to receive the earlier name, Bake.
    editor.edtName->clear();
    editor.btnApply->click();
    ASSERT_EQ(owner.updates, 1);
    EXPECT_EQ(owner.closes, 1);
    EXPECT_EQ(owner.index, 4);
    EXPECT_EQ(owner.programName, QStringLiteral("Bake"));
    // The free third record goes along too, with its register names, so the owner gets every
    // record of the program and not just the two steps shown.
    ASSERT_EQ(owner.handed.size(), 3);
    EXPECT_EQ(owner.handed[0].Rate, Local("3.5"));
    EXPECT_EQ(owner.handed[0].SetPoint, Local("-10.5"));
    EXPECT_EQ(owner.handed[0].Time, Local("2.5"));
    EXPECT_EQ(owner.handed[0].Event, 2);
    EXPECT_EQ(owner.handed[2].TimeRegister, QStringLiteral("HR_R1_T3"));
    EXPECT_EQ(CacheOfProgram(), before);
}

TEST_F(TFrameAddProgramScreenTest, CancelLeavesTheCacheAsItWas)
{
    const QList<int64_t> before = CacheOfProgram();
    TFrameAddProgramScreen editor(nullptr, QStringLiteral("Bake"), steps);
    editor.SetOwnerScreen(&owner);
    editor.EditStep(1);
    Fill(editor, Local("9.9"), QStringLiteral("100"), QStringLiteral("7"));
    // Cancel has two levels like Apply. With a step open it drops that step's texts and leaves the
    // program editor open, so the owner hears nothing yet.
    editor.btnCancel->click();
    EXPECT_FALSE(editor.IsStepEditorOpen());
    EXPECT_EQ(editor.StepRecords()[1].Time, QStringLiteral("2"));
    EXPECT_EQ(owner.closes, 0);
    editor.EditStep(0);
    Fill(editor, Local("9.9"), QStringLiteral("100"), QStringLiteral("7"));
    editor.btnApply->click();
    // No step is open now, so this cancels the whole program. The step applied just before lives
    // in the editor's records alone and goes with it.
    editor.btnCancel->click();
    EXPECT_EQ(owner.closes, 1);
    EXPECT_EQ(owner.updates, 0);
    EXPECT_EQ(CacheOfProgram(), before);
}

TEST_F(TFrameAddProgramScreenTest, DeletingAStepDeletesTheStepsAfterIt)
{
    TFrameAddProgramScreen editor(nullptr, QStringLiteral("Bake"), steps);
    // Deleting asks first, and a negative answer must leave both steps in place. The answer is
    // prepared before the click, since the question appears during it.
    auto no = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonNegative"))});
    editor.stepRows[0]->deleteButton->click();
    EXPECT_TRUE(no->Finished());
    EXPECT_EQ(editor.StepCount(), 2);
    auto yes = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))});
    editor.stepRows[1]->deleteButton->click();
    EXPECT_TRUE(yes->Finished());
    EXPECT_EQ(editor.StepCount(), 1);
    EXPECT_EQ(editor.stepRows.size(), 1);
    EXPECT_EQ(editor.addStepRow->lblTotalSteps->text(), QStringLiteral("1/9"));
    // Deleted steps stay in the list as zeroed records, so index 2 is still valid. Their registers
    // remain known and would be written as 0 when the program is stored.
    for (int i = 1; i < 3; ++i) {
        const Step_Info& step = editor.StepRecords()[i];
        EXPECT_EQ(step.Rate, QStringLiteral("0"));
        EXPECT_EQ(step.SetPoint, QStringLiteral("0"));
        EXPECT_EQ(step.Time, QStringLiteral("0"));
        EXPECT_EQ(step.Event, 0);
    }
}

TEST_F(TFrameAddProgramScreenTest, ApplyWithoutStepsKeepsTheEditorOpen)
{
    // Changes the fixture's copies only. With every time at 0 the program has no step left, and
    // Apply answers with a message instead of calling the owner.
    for (Step_Info& step : steps) {
        step.Time = QStringLiteral("0");
    }
    TFrameAddProgramScreen editor(nullptr, QStringLiteral("Bake"), steps);
    editor.SetOwnerScreen(&owner);
    auto answer = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))});
    editor.btnApply->click();
    EXPECT_TRUE(answer->Finished());
    EXPECT_EQ(owner.updates, 0);
    EXPECT_EQ(owner.closes, 0);
}

TEST_F(TFrameAddProgramScreenTest, OffersTheAlarmsOfTheStepsOwnEventRegister)
{
    TFrameAddProgramScreen first(nullptr, QStringLiteral("A"), steps);
    first.EditStep(0);
    ASSERT_EQ(first.cbAlarm->count(), 3);
    EXPECT_EQ(first.cbAlarm->itemText(1), QStringLiteral("Alarm A1"));
    // The selected item follows the event value read from the cache: SetUp wrote 1 to HR_R1_E1.
    EXPECT_EQ(first.cbAlarm->currentIndex(), 1);
    // The second program's steps have another event register with one more choice, so the list
    // must be filled from the opened step and not once for all editors.
    TFrameAddProgramScreen second(nullptr, QStringLiteral("B"), CTimePrograms::ReadProgramSteps(rts, 1));
    second.EditStep(0);
    ASSERT_EQ(second.cbAlarm->count(), 4);
    EXPECT_EQ(second.cbAlarm->itemText(3), QStringLiteral("Both outputs"));
}

TEST_F(TFrameAddProgramScreenTest, EveryStepTimeUpToAnHourComesBackAsItWasShown)
{
    // Step 2 is opened and applied with what its field shows, step 3 is left alone; both are stored.
    QList<int64_t> editedLost;
    QList<int64_t> untouchedLost;
    // Every whole second is tried because a time is shown in minutes with limited decimals, and
    // rounding could lose a second at some values but not at others.
    for (int64_t seconds = 0; seconds <= 3600; ++seconds) {
        // Step 1 keeps a time of its own, so the program still has a step when the tried value is
        // 0 and the final apply is not refused.
        RL::SetValue(QStringLiteral("HR_R1_T1"), 60);
        RL::SetValue(QStringLiteral("HR_R1_T2"), seconds);
        RL::SetValue(QStringLiteral("HR_R1_T3"), seconds);
        TFrameAddProgramScreen editor(nullptr, QStringLiteral("Bake"),
                                      CTimePrograms::ReadProgramSteps(rts, 0));
        // A new owner for each value, so that updates == 1 speaks of this pass alone.
        TRecordingOwner taker;
        editor.SetOwnerScreen(&taker);
        // At 0 seconds the second record is no step and cannot be opened; just the final apply and
        // the storing are checked then.
        if (seconds > 0) {
            editor.EditStep(1);
            // A time read back as 0 s would be refused with a message: answer it and count the loss.
            auto refused =
                TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))});
            editor.btnApply->click();
            const bool shown = refused->Found();
            // In the normal case no dialog appears and the prepared answer is still waiting. It
            // must be withdrawn, or it could press a button in a later dialog.
            TestSupport::CancelDialogAnswers();
            if (shown || editor.IsStepEditorOpen()) {
                editedLost.append(seconds);
                // The step editor is still open here, so the next apply would not hand the program
                // over. The value is noted as lost and the pass ends.
                continue;
            }
        }
        editor.btnApply->click();
        ASSERT_EQ(taker.updates, 1);
        // The test stores the program itself, as the recording owner does not. After that the
        // cache can be compared with the seconds it started from.
        ASSERT_TRUE(CTimePrograms::StoreProgram(taker.handed, nullptr));
        if (RL::GetValue(QStringLiteral("HR_R1_T2")) != seconds) {
            editedLost.append(seconds);
        }
        if (RL::GetValue(QStringLiteral("HR_R1_T3")) != seconds) {
            untouchedLost.append(seconds);
        }
    }
    // All losses are collected before failing, so the report gives their number and the first one.
    // value(0) yields 0 for an empty list instead of reading past its end.
    EXPECT_EQ(editedLost.size(), 0) << "first: " << editedLost.value(0) << " s";
    EXPECT_EQ(untouchedLost.size(), 0) << "first: " << untouchedLost.value(0) << " s";
}

TEST_F(TFrameAddProgramScreenTest, ATimeFieldShowsTheStepsSecondsWithinItsLength)
{
    RL::SetValue(QStringLiteral("HR_R1_T2"), 100);
    TFrameAddProgramScreen editor(nullptr, QStringLiteral("Bake"), CTimePrograms::ReadProgramSteps(rts, 0));
    editor.EditStep(1);
    // 100 / 60 is 1.66666..., shown with four decimals: together with the separator that fills the
    // field's six characters.
    EXPECT_EQ(editor.edtTime->text(), Local("1.6667"));
    // A time typed anew is taken as typed.
    editor.edtTime->setText(Local("0.3333"));
    editor.btnApply->click();
    int64_t seconds = 0;
    ASSERT_TRUE(CTimePrograms::SecondsOfTimeText(editor.StepRecords()[1].Time, seconds));
    // 0.3333 * 60 is 19.998, which has to be rounded to 20; cutting off the fraction would give
    // 19.
    EXPECT_EQ(seconds, 20);
}

TEST_F(TFrameAddProgramScreenTest, TitlesAreLargerThanTheBodyUnderTheProgramsLook)
{
    // The program's font is pixel-sized; a title scaled by points would keep the body's size.
    QFile sheet(QStringLiteral(ORVALIS_BIN_DIR "/orvalis.qss"));
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    // The style sheet belongs to the whole application, so it is removed again even if the test
    // ends early.
    const auto restore = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    TFrameAddProgramScreen editor(nullptr, QStringLiteral("Bake"), steps);
    editor.show();
    QCoreApplication::processEvents();
    const int body = editor.edtName->fontInfo().pixelSize();
    // The title must reach 1.3 times the body's pixel size, cut to whole pixels: 18 for a body of
    // 14, from 182 / 10.
    EXPECT_GE(editor.lblTitle->fontInfo().pixelSize(), body * 13 / 10) << body;
    EXPECT_TRUE(editor.lblTitle->fontInfo().bold());
}
