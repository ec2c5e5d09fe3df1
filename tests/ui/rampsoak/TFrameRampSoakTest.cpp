// The ramp/soak editor in a main window: what the table shows in each time mode, its editors and event
// outputs, dragging on the chart with the mouse, and the apply, reset and example buttons.

#include "ui/rampsoak/TFrameRampSoak.h"

#include <QtCharts/QLineSeries>
#include <QtCore/QFile>
#include <QtCore/QScopeGuard>
#include <QtCore/QTimer>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionSpinBox>
#include <QtWidgets/QTabBar>

#include <gtest/gtest.h>

#include "MainWindowFixture.h"
#include "RampSoakDevice.h"
#include "model/CRegisterValueCache.h"
#include "services/CTranslationController.h"
#include "session/CToolBarLayout.h"
#include "support/LocaleScope.h"
#include "ui/dialogs/CAppearance.h"
#include "ui/rampsoak/TRampSoakChartView.h"

namespace RL = CRegistersLogicController;
using namespace RampSoakTest;

namespace {
// Opens the ramp/soak editor in a main window, works its widgets and compares the places that must
// agree: the table rows, the editor's model, the register cache and, in some tests, the drawn
// charts. A test makes a description current with FormWith, puts raw values into the cache and
// only then opens the editor, which loads its programs from there. Edits change the model, and the
// cache follows when btnApplyRASClick succeeds. A text set by code is marked as modified and
// passed to the field's exit handler. Dialog answers are prepared before the click that raises the
// dialog.
QString Time(int p, int s) { return QStringLiteral("HR_PT%1_PG%2").arg(s).arg(p); }
// Takes the program first, while the name puts the segment first: SP(2, 1) is HR_PS1_PG2, segment
// 1 of program 2.
QString SP(int p, int s) { return QStringLiteral("HR_PS%1_PG%2").arg(s).arg(p); }
// The register holds a bit mask of outputs: 1 is the first, 2 the second, 4 the third, so 5 means
// the first and third together.
QString Event(int p, int s) { return QStringLiteral("HR_PE%1_PG%2").arg(s).arg(p); }

/// Pixels of the view as its window shows it that differ from a fresh drawing of it: what a partial
/// redraw left behind (old markers, a trail of a drag, old tick labels).
int StalePixels(QWidget& window, QWidget* view)
{
    // Reads the window's pixels back from the screen instead of painting it again, so leftovers of
    // an earlier redraw are still in the picture. The view's own rectangle is then cut out.
    const QImage shown = window.screen()
                             ->grabWindow(window.winId())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32)
                             .copy(QRect(view->mapTo(&window, QPoint(0, 0)), view->size()));
    // Painted anew into its own image. Both pictures use the same format, so that a difference in
    // alpha does not count as a stale pixel.
    const QImage fresh = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Pictures of different sizes cannot be compared point by point. The whole view then counts as
    // stale, so a mismatch is not taken for a match.
    if (shown.size() != fresh.size()) {
        return fresh.width() * fresh.height();
    }
    int differing = 0;
    for (int y = 0; y < fresh.height(); ++y) {
        for (int x = 0; x < fresh.width(); ++x) {
            differing += shown.pixel(x, y) != fresh.pixel(x, y) ? 1 : 0;
        }
    }
    return differing;
}

// Keeps the current device for a test and opens the editor the way the program does, through the
// main window's button. Tests with other parameters derive from it to reuse both helpers.
class TFrameRampSoakTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // Registered after the base fixture is set up and before a test can open the editor
        // through btnRASClick.
        TFrameRampSoak::RegisterScreen();
    }

    /// A shown main window whose current device is the named test description (its cache empty).
    TFormMain& FormWith(const QString& model, const QString& folder = {})
    {
        TFormMain& form = Form();
        CDescriptionsController::SetDeviceLoader({});
        CDescriptionsController::SetInterfaceLoader({});
        // An empty folder leaves the choice of description folder to UseDevice; the tests on
        // shipped descriptions pass their own.
        m_device = UseDevice(model, folder);
        form.resize(1400, 900);
        return form;
    }

    /// The editor opened from a configuration screen that was read from a device.
    TFrameRampSoak& OpenEditor(TFormMain& form)
    {
        auto* configuration = new TRecordingFrame(QStringLiteral("TFrameConfigurationScreen"));
        // An online configuration behind the editor lets tests open it with an empty first program
        // without being asked about the example, a question the offline test answers.
        configuration->offline = false;
        form.HostConfigurationScreen(configuration);
        form.btnRASClick();
        auto* editor = dynamic_cast<TFrameRampSoak*>(form.RampSoakScreen());
        EXPECT_NE(editor, nullptr);
        QTest::qWait(50); // lays the charts out
        // The reference is for this opening only. Tests that go home and come back fetch the
        // editor again.
        return *editor;
    }

    // Shares ownership of the current description for the length of the test. Tests that read its
    // registers first assert that it is not null.
    std::shared_ptr<Device> m_device;
};

namespace {
/// Every register of the device holds its description's default.
void FillDefaults(const Device& device)
{
    for (const auto& reg : std::as_const(*device.GetDeviceRegisters().GetRegisters())) {
        bool ok = false;
        const qint64 value = reg->GetInformation()->GetDefaultValue().toLongLong(&ok);
        // A default that does not convert to an integer is skipped, so its register keeps whatever
        // the cache held before.
        if (ok) {
            RL::SetValue(reg->GetInformation()->GetUniqueIdentifier(), value);
        }
    }
}
} // namespace

TEST_F(TFrameRampSoakTest, TableShowsTheLoadedProgramInEachTimeMode)
{
    // Both modes start from the same raw values, 90 and 255. With hours and minutes and one
    // decimal they read 01:30 and 25.5; the plain description shows them as they are.
    const struct
    {
        const QString model;
        int segments;
        int outputs;
        bool hourMinute;
        const char* duration;
        const char* setPoint;
    } kModes[] = {
        {kHourModel, 9, 4, true, "01:30", "25.5"},
        {kPlainModel, 4, 2, false, "90", "255"},
    };
    for (const auto& mode : kModes) {
        SCOPED_TRACE(mode.model.toStdString());
        TFormMain& form = FormWith(mode.model);
        RL::SetValue(Time(1, 1), 90);
        RL::SetValue(SP(1, 1), 255);
        TFrameRampSoak& editor = OpenEditor(form);
        EXPECT_EQ(form.ScreenState(), CToolBarLayout::kStateRampSoak);
        const TFrameRampSoak::TSegmentRow& first = editor.rows[0];
        // Each row carries both duration editors, and the time mode decides which of the two is
        // visible.
        EXPECT_EQ(first.maskDuration->isVisibleTo(&editor), mode.hourMinute);
        EXPECT_EQ(first.duration->isVisibleTo(&editor), !mode.hourMinute);
        EXPECT_EQ((mode.hourMinute ? first.maskDuration : first.duration)->text(),
                  QString::fromLatin1(mode.duration));
        EXPECT_EQ(first.sp->text(), QString::fromLatin1(mode.setPoint));
        EXPECT_TRUE(first.enabled->isChecked());
        EXPECT_FALSE(editor.rows[1].enabled->isChecked());
        // The table has nine rows whatever the description offers, so rows beyond its segment
        // count must be hidden. Here k counts segments from 1 and the rows from 0.
        for (int k = 1; k <= 9; ++k) {
            EXPECT_EQ(editor.rows[k - 1].head->isVisibleTo(&editor), k <= mode.segments) << k;
        }
        for (int output = 1; output <= 4; ++output) {
            EXPECT_EQ(first.eventPanels[output - 1]->isVisibleTo(&editor), output <= mode.outputs) << output;
        }
        // Filling the table on opening must not count as a change by the user, or going home below
        // would raise a question.
        EXPECT_TRUE(editor.IsApplied());
        form.btnHomeClick();
        // The cache outlives the editor. Emptied here, it gives the next mode only the values set
        // for it.
        RL::ClearValues();
    }
}

TEST_F(TFrameRampSoakTest, SegmentsTakenOutOfUseShowNoRate)
{
    // Unticking a row puts its points at time 0: the first of them showed a rate from the time of the
    // last point in use (-10.0 here) beside its duration 0.
    TFormMain& form = FormWith(kHourModel);
    RL::SetValue(Time(1, 1), 60);
    // The rate is per minute: from 0 to 600.0 in 60 minutes gives the 10.0 expected for the first
    // row.
    RL::SetValue(SP(1, 1), 6000); // 600.0 in an hour
    TFrameRampSoak& editor = OpenEditor(form);
    // Ticking the third row brings the second into use as well, which is why the next click on the
    // second row unticks it.
    editor.rows[2].enabled->click();
    ASSERT_TRUE(editor.rows[2].enabled->isChecked());
    // Taking segment 2 out of use ends the program after segment 1, so segment 3 goes with it and
    // rows 2 to 9 must all look unused.
    editor.rows[1].enabled->click();
    ASSERT_FALSE(editor.rows[1].enabled->isChecked());
    EXPECT_TRUE(editor.rows[0].rate->isVisibleTo(&editor));
    EXPECT_EQ(editor.rows[0].rate->text(), QStringLiteral("10.0"));
    for (int k = 2; k <= 9; ++k) {
        EXPECT_EQ(editor.rows[k - 1].duration->text(), QStringLiteral("0")) << k;
        EXPECT_FALSE(editor.rows[k - 1].rate->isVisibleTo(&editor))
            << k << ": " << editor.rows[k - 1].rate->text().toStdString();
        EXPECT_TRUE(editor.rows[k - 1].infinite->isVisibleTo(&editor)) << k;
    }
}

TEST_F(TFrameRampSoakTest, ClickingAnOutputLabelTogglesThatOutputAsItsCheckBoxDoes)
{
    TFormMain& form = FormWith(kHourModel);
    RL::SetValue(Time(1, 1), 10);
    RL::SetValue(Time(1, 2), 10);
    TFrameRampSoak& editor = OpenEditor(form);
    // Row index 1 is segment 2, whose end is points[2], since points[0] is the start of the
    // program. Label index 2 is the third output, A3.
    QLabel* a3 = editor.rows[1].eventLabels[2];
    QTest::mouseClick(a3, Qt::LeftButton);
    EXPECT_EQ(editor.model.Current().points[2].event, 4) << "A3 is bit 2, not the option index 2";
    EXPECT_TRUE(editor.rows[1].eventBoxes[2]->isChecked());
    EXPECT_FALSE(editor.IsApplied());
    // The first output adds bit 0 to the 4 already held, giving 5. The next click on A3 takes the
    // 4 away and leaves 1.
    QTest::mouseClick(editor.rows[1].eventBoxes[0], Qt::LeftButton);
    EXPECT_EQ(editor.model.Current().points[2].event, 5);
    QTest::mouseClick(a3, Qt::LeftButton);
    EXPECT_EQ(editor.model.Current().points[2].event, 1);
    EXPECT_FALSE(editor.rows[1].eventBoxes[2]->isChecked());
}

TEST_F(TFrameRampSoakTest, RightClickOnAPointTicksTheOutputsOfItsEvent)
{
    TFormMain& form = FormWith(kPlainModel); // four event names: outputs A1 and A2
    RL::SetValue(Time(1, 1), 10);
    // The value 2 has only bit 1 set, so the panel must show the first box clear and the second
    // ticked.
    RL::SetValue(Event(1, 1), 2);
    TFrameRampSoak& editor = OpenEditor(form);
    editor.cbShowEvents->click();
    // PointPosition gives the place of a point on the chart's viewport, so the mouse event must go
    // to the viewport and not to the chart view itself.
    QTest::mouseClick(editor.ChartPrograms->viewport(), Qt::RightButton, {}, editor.PointPosition(1));
    EXPECT_TRUE(editor.pnlAlarms->isVisible());
    EXPECT_FALSE(editor.cbxEvent[0]->isChecked());
    EXPECT_TRUE(editor.cbxEvent[1]->isChecked());
    EXPECT_FALSE(editor.cbxEvent[2]->isVisibleTo(&editor));
    // Ticking the first output adds 1 to the 2 held, and the model then has 3.
    editor.cbxEvent[0]->click();
    EXPECT_EQ(editor.model.Current().points[1].event, 3);
}

TEST_F(TFrameRampSoakTest, SetPointEditsRefuseWhatIsNoNumber)
{
    TFormMain& form = FormWith(kHourModel);
    TFrameRampSoak& editor = OpenEditor(form);
    // While typing, a minus is kept only in front, and at most one comma and one point are kept;
    // letters and spaces are dropped. A text such as "1,2.5" therefore passes the keys and has to
    // be refused on leaving the field.
    const struct
    {
        const char* typed;
        const char* shown;
    } kCases[] = {
        {"-12-3", "-123"}, {"1,2.5", "1,2.5"}, {"1.2.3", "1.23"}, {"4a5 ", "45"}, {"-7,,1", "-7,1"},
    };
    for (const auto& row : kCases) {
        editor.edtSP0->clear();
        editor.edtSP0->setFocus();
        QTest::keyClicks(editor.edtSP0, QString::fromLatin1(row.typed));
        EXPECT_EQ(editor.edtSP0->text(), QString::fromLatin1(row.shown)) << row.typed;
    }
    editor.edtSP0->setText(QStringLiteral("12,5"));
    // setText() clears the modified flag that real typing would set, so it is set by hand before
    // the exit handler is called.
    editor.edtSP0->setModified(true);
    // Index 0 is the start point, edited in edtSP0; indexes from 1 are the ends of the segments in
    // the rows.
    editor.edtSP1Exit(0);
    EXPECT_DOUBLE_EQ(editor.model.Current().points[0].setPoint, 12.5);
    // Prepared before the exit handler is called, because the message appears during that call and
    // needs an answer for it to return.
    auto answer = TestSupport::AnswerNextDialog({TestSupport::Accept()});
    editor.edtSP0->setText(QStringLiteral("1,2.5"));
    editor.edtSP0->setModified(true);
    editor.edtSP1Exit(0);
    EXPECT_TRUE(answer->Finished()) << "a text that is no number is reported";
    EXPECT_DOUBLE_EQ(editor.model.Current().points[0].setPoint, 12.5) << "and the model keeps its value";
}

// One user whose regional settings and program language disagree about the decimal separator. The
// texts expected in the editor follow the regional settings.
struct TSetPointLocaleCase
{
    // Used as the test's name, so it must be unique and free of spaces and punctuation.
    const char* name;
    QLocale::Language userLanguage; // the user's regional settings
    QLocale::Territory userTerritory;
    // As the case names tell, 0 is Portuguese and 1 is English.
    int programLanguage;
    const char* shown; // 255 with one decimal
    // The number 30.5 written with this user's separator. It must come back from the editor in the
    // same form.
    const char* typed;
};

void PrintTo(const TSetPointLocaleCase& row, std::ostream* os) { *os << row.name; }

// Both cases cross the two settings. If the editor took its separator from the program language,
// each of them would fail.
const TSetPointLocaleCase kSetPointLocaleCases[] = {
    {"PortugueseProgramForAPointUser", QLocale::English, QLocale::UnitedStates, 0, "25.5", "30.5"},
    {"EnglishProgramForACommaUser", QLocale::Portuguese, QLocale::Brazil, 1, "25,5", "30,5"},
};

// Adds the parameter to the existing fixture, so FormWith and OpenEditor work here as they do in
// the plain tests.
class TFrameRampSoakLocaleTest : public TFrameRampSoakTest,
                                 public ::testing::WithParamInterface<TSetPointLocaleCase>
{
};

TEST_P(TFrameRampSoakLocaleTest, SetPointsAreShownReadAndAppliedWithTheUsersDecimalSeparator)
{
    const TSetPointLocaleCase& row = GetParam();
    WritePreference(QStringLiteral("LANGUAGE"), row.programLanguage);
    // Set up before the editor is opened, so its texts are made under these locales. The object
    // needs its name: an unnamed one would end with this statement.
    const TestSupport::LocaleScope locales(QLocale(row.userLanguage, row.userTerritory), row.programLanguage);
    TFormMain& form = FormWith(kHourModel);
    RL::SetValue(Time(1, 1), 90);
    RL::SetValue(SP(1, 1), 255);
    TFrameRampSoak& editor = OpenEditor(form);
    EXPECT_EQ(editor.rows[0].sp->text().toStdString(), row.shown);
    // The separator is a matter of display only, so the model holds 25.5 for both users.
    EXPECT_DOUBLE_EQ(editor.model.Current().points[1].setPoint, 25.5);

    editor.rows[0].sp->setText(QString::fromLatin1(row.typed));
    editor.rows[0].sp->setModified(true);
    editor.edtSP1Exit(1);
    EXPECT_DOUBLE_EQ(editor.model.Current().points[1].setPoint, 30.5);
    EXPECT_EQ(editor.rows[0].sp->text().toStdString(), row.typed);
    form.btnApplyRASClick();
    // With one decimal, 30.5 goes back to the cache as the whole number 305.
    EXPECT_EQ(RL::GetValue(SP(1, 1)), 305);
}

INSTANTIATE_TEST_SUITE_P(Locales, TFrameRampSoakLocaleTest, ::testing::ValuesIn(kSetPointLocaleCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(TFrameRampSoakTest, DurationEditorsOfBothModesChangeTheSegment)
{
    {
        TFormMain& form = FormWith(kHourModel);
        RL::SetValue(Time(1, 1), 10);
        RL::SetValue(Time(1, 2), 10);
        TFrameRampSoak& editor = OpenEditor(form);
        QLineEdit* mask = editor.rows[0].maskDuration;
        mask->setText(QStringLiteral("01:30"));
        mask->setModified(true);
        editor.mEdtDurationExit(1);
        // 01:30 is 90 minutes.
        EXPECT_EQ(editor.model.TimeOf(1, 1), 90);
        // TimeOf counts from the start of the program. Segment 2 keeps its own 10 minutes and so
        // ends at 90 + 10 = 100.
        EXPECT_EQ(editor.model.TimeOf(1, 2), 100);
        // An empty field must not become 0, because a segment of no time ends the program.
        mask->clear();
        mask->setModified(true);
        editor.mEdtDurationExit(1);
        EXPECT_EQ(editor.model.TimeOf(1, 1), 1) << "an empty duration is one minute";
        // The changes above were not applied, so going home raises a question. It has to be
        // answered before the second half can open its own editor.
        auto leave = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))});
        form.btnHomeClick();
        EXPECT_TRUE(leave->Finished()) << "leaving with changes not applied asks";
    }
    TFormMain& form = FormWith(kPlainModel);
    RL::SetValue(Time(1, 1), 10);
    TFrameRampSoak& editor = OpenEditor(form);
    QLineEdit* plain = editor.rows[0].duration;
    plain->setFocus();
    plain->selectAll();
    // In the plain mode the keys reach the model as they are typed, without the exit handler. The
    // fifth digit is refused, so 1234 is what arrives.
    QTest::keyClicks(plain, QStringLiteral("12345"));
    EXPECT_EQ(plain->text(), QStringLiteral("1234")) << "four digits at most";
    EXPECT_EQ(editor.model.TimeOf(1, 1), 1234);
}

TEST_F(TFrameRampSoakTest, DraggingAPointChangesItsSetPointAndDuration)
{
    TFormMain& form = FormWith(kPlainModel);
    RL::SetValue(Time(1, 1), 100);
    RL::SetValue(Time(1, 2), 100);
    RL::SetValue(SP(1, 1), 50);
    RL::SetValue(SP(1, 2), 50);
    TFrameRampSoak& editor = OpenEditor(form);
    QWidget* chart = editor.ChartPrograms->viewport();
    // Both positions are taken before the drag, because moving the first point also shifts the
    // second.
    const QPoint start = editor.PointPosition(1);
    const QPoint later = editor.PointPosition(2);
    QTest::mousePress(chart, Qt::LeftButton, {}, start);
    EXPECT_TRUE(editor.dragging);
    // A small first move starts the drag gently; the larger one that follows sets the values
    // checked below.
    QTest::mouseMove(chart, start + QPoint(1, 1));
    // A quarter of segment 2's width to the right and 30 pixels up. Screen coordinates grow
    // downwards, so the negative step raises the set point.
    const QPoint to = start + QPoint((later.x() - start.x()) / 4, -30);
    QTest::mouseMove(chart, to);
    QTest::mouseRelease(chart, Qt::LeftButton, {}, to);
    const RampSoakProgram& program = editor.model.Current();
    EXPECT_GT(program.points[1].time, 100);
    // Only the direction is checked, since the exact value depends on the chart's size and scale.
    EXPECT_GT(program.points[1].setPoint, 50);
    // The points behind the dragged one move along with it. If they stayed in place, segment 2
    // would become shorter.
    EXPECT_EQ(program.points[2].time - program.points[1].time, 100) << "the next segment keeps its duration";
    EXPECT_FALSE(editor.IsApplied());
    EXPECT_EQ(editor.rows[0].duration->text(), QString::number(static_cast<int>(program.points[1].time)));

    // Dragged back onto the start point, the segment collapses and is removed with the one after it.
    const QPoint moved = editor.PointPosition(1);
    QTest::mousePress(chart, Qt::LeftButton, {}, moved);
    QTest::mouseMove(chart, moved + QPoint(-1, 0));
    // One pixel right of the start point, at unchanged height, so the time left for the segment
    // shrinks to almost nothing.
    QTest::mouseMove(chart, QPoint(editor.PointPosition(0).x() + 1, moved.y()));
    // The release carries the position from before this drag, yet the segments stay removed: the
    // move before it has already decided.
    QTest::mouseRelease(chart, Qt::LeftButton, {}, moved);
    EXPECT_EQ(editor.model.Current().lastPoint, 0);
    EXPECT_FALSE(editor.rows[0].enabled->isChecked());
}

TEST_F(TFrameRampSoakTest, ResetAndExampleButtonsActOnTheCurrentProgramAfterTheirQuestion)
{
    TFormMain& form = FormWith(kHourModel);
    RL::SetValue(Time(1, 1), 30);
    TFrameRampSoak& editor = OpenEditor(form);
    {
        // Refusing the question must leave the program alone, so the single segment from the cache
        // is still there.
        auto answer = TestSupport::AnswerNextDialog({TestSupport::Reject()});
        form.btnRASModelClick();
        EXPECT_TRUE(answer->Finished());
        EXPECT_EQ(editor.model.Current().lastPoint, 1);
    }
    {
        // Each answer lives in its own block, so one is finished and gone before the next is
        // prepared.
        auto answer = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))});
        form.btnRASModelClick();
        EXPECT_TRUE(answer->Finished());
        // The example fills all nine segments. lastPoint is the index of the last point in use,
        // which equals the number of segments.
        EXPECT_EQ(editor.model.Current().lastPoint, 9);
        EXPECT_EQ(editor.rows[8].sp->text(), QStringLiteral("1800.0"));
        EXPECT_EQ(editor.rows[1].maskDuration->text(), QStringLiteral("01:00"));
    }
    {
        auto answer = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))});
        form.btnResetRASClick();
        EXPECT_TRUE(answer->Finished());
        // After a reset only the start point is left, so lastPoint is 0 and the first row is
        // unticked.
        EXPECT_EQ(editor.model.Current().lastPoint, 0);
        EXPECT_FALSE(editor.rows[0].enabled->isChecked());
    }
    EXPECT_FALSE(editor.IsApplied());
}

TEST_F(TFrameRampSoakTest, ApplyOutOfRangeNamesTheRegisterAndStaysOnTheEditor)
{
    TFormMain& form = FormWith(kHourModel);
    // The message is compared word for word, so the English strings are loaded and selected before
    // the editor is opened.
    CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
    CConfigurationController::SetLanguage(1);
    RL::SetValue(Time(2, 1), 10);
    TFrameRampSoak& editor = OpenEditor(form);
    // Tabs count from 0, so this is program 2, the one named in the expected message.
    editor.TMSTabPrograms->setCurrentIndex(1);
    // With one decimal, 4000 becomes the raw value 40000. The message reports that raw value.
    editor.rows[0].sp->setText(QStringLiteral("4000"));
    editor.rows[0].sp->setModified(true);
    editor.edtSP1Exit(1);
    QString shown;
    // The text is collected before the dialog is accepted, since it can no longer be read from a
    // closed dialog.
    auto answer = TestSupport::AnswerNextDialog({TestSupport::Inspect([&shown](QWidget* dialog) {
                                                     for (auto* text : dialog->findChildren<QWidget*>()) {
                                                         // Only text editors such as QPlainTextEdit have this
                                                         // property. Other widgets return an invalid value
                                                         // and are passed over, so the message is found
                                                         // without knowing its widget's name.
                                                         const QVariant value = text->property("plainText");
                                                         if (value.isValid()) {
                                                             shown += value.toString();
                                                         }
                                                     }
                                                 }),
                                                 TestSupport::Accept()});
    form.btnApplyRASClick();
    EXPECT_TRUE(answer->Finished());
    EXPECT_EQ(shown,
              QStringLiteral("The value 40000 of \"Program 2 segment 1 set point\" is outside its limits."));
    EXPECT_EQ(form.ScreenState(), CToolBarLayout::kStateRampSoak);
    // The refusal comes before anything reaches the cache: the duration is still the one set
    // above, and the set point, which had no value, still has none.
    EXPECT_EQ(RL::GetValue(Time(2, 1)), 10);
    EXPECT_EQ(RL::GetValue(SP(2, 1)), RL::NoValue) << "nothing is written";
    CTranslationController::ClearTranslations();
}

TEST_F(TFrameRampSoakTest, SegmentLabelsTakeTheColonAsTheLanguageWritesIt)
{
    TFormMain& form = FormWith(kHourModel);
    CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
    // Takes the loaded strings out again when the test ends, also after a failed check.
    const auto clear = qScopeGuard([] { CTranslationController::ClearTranslations(); });
    const struct
    {
        int language;
        QString first;
        QString last;
    } kLanguages[] = {
        {1, QStringLiteral("S1:"), QStringLiteral("S9:")},
        // French keeps its colon off the word with a no-break space, so they never part at a line end.
        {3, QStringLiteral("S1\u00a0:"), QStringLiteral("S9\u00a0:")},
    };
    for (const auto& row : kLanguages) {
        // Selected before the editor is opened, because the labels are checked on an editor opened
        // under that language.
        CConfigurationController::SetLanguage(row.language);
        TFrameRampSoak& editor = OpenEditor(form);
        EXPECT_EQ(editor.rows[0].head->text(), row.first) << row.language;
        EXPECT_EQ(editor.rows[8].head->text(), row.last) << row.language;
        // Leaves this editor so that the next round opens one under its own language. Nothing was
        // changed, so no question comes up.
        form.btnHomeClick();
    }
}

TEST_F(TFrameRampSoakTest, NextProgramLinksChainTheTimeSequenceAndNavigate)
{
    TFormMain& form = FormWith(kHourModel);
    RL::SetValue(Time(1, 1), 30);
    RL::SetValue(Time(3, 1), 20);
    RL::SetValue(Time(3, 2), 20);
    TFrameRampSoak& editor = OpenEditor(form);
    // Links program 1 to program 3, passing over program 2, so the sequence cannot be right by
    // simply taking the next tab.
    editor.spnNextProgram->setValue(3);
    EXPECT_EQ(editor.model.Current().nextProgram, 3);
    // Program 1 gives two points, its start and one segment end, and program 3 gives three, which
    // makes five.
    EXPECT_EQ(editor.SeriesTimeSequence->count(), 5);
    // The last point lies at 30 + 20 + 20 = 70 minutes, shown as 01:10 in the total below.
    EXPECT_EQ(editor.SeriesTimeSequence->at(4).x(), 70);
    EXPECT_TRUE(editor.lbTotalTime->text().endsWith(QStringLiteral("01:10")));
    EXPECT_TRUE(editor.lbNextProgram->isVisibleTo(&editor));
    editor.lbNextProgramClick();
    EXPECT_EQ(editor.model.currentProgram, 3);
    EXPECT_EQ(editor.rows[1].maskDuration->text(), QStringLiteral("00:20"));
    EXPECT_TRUE(editor.lbLastProgram->isVisibleTo(&editor));
    // Goes back to the program the link was followed from. Nothing links to program 1, so its
    // label for the previous program is hidden again.
    editor.lbLastProgramClick();
    EXPECT_EQ(editor.model.currentProgram, 1);
    EXPECT_FALSE(editor.lbLastProgram->isVisibleTo(&editor));
}

// What the rows show is what the device holds and what the apply writes: an unused row after an edit
// of the segments before it, and a next program beyond the programs offered.
TEST_F(TFrameRampSoakTest, RowsShowWhatTheDeviceHoldsAndTheApplyWrites)
{
    TFormMain& form = FormWith(kPlainModel);
    RL::SetValue(Time(1, 1), 10);
    RL::SetValue(Time(1, 2), 20);
    // A duration of 0 ends the program after segment 2, although segment 4 behind it still holds
    // 30.
    RL::SetValue(Time(1, 3), 0);
    RL::SetValue(Time(1, 4), 30);
    RL::SetValue(QStringLiteral("HR_PNEXT_PG1"), 25);
    TFrameRampSoak& editor = OpenEditor(form);
    EXPECT_EQ(editor.spnNextProgram->value(), 25);
    QLineEdit* second = editor.rows[1].duration;
    second->setFocus();
    second->selectAll();
    // The digit replaces the selected 20, and the model takes it at once. The edit lies before the
    // unused rows, which must not move with it.
    QTest::keyClicks(second, QStringLiteral("5"));
    ASSERT_EQ(editor.model.SegmentDuration(1, 2), 5);
    // Writes the rows again from the model. If the 30 of the unused row were held only by its
    // widget, it would be lost here.
    editor.FillSegmentTable();
    EXPECT_EQ(editor.rows[2].duration->text(), QStringLiteral("0")) << "the row that ends the program";
    EXPECT_EQ(editor.rows[3].duration->text(), QStringLiteral("30"));
    EXPECT_EQ(editor.spnNextProgram->value(), 25);
}

TEST_F(TFrameRampSoakTest, TheNextProgramSpinBoxShowsItsArrowsUnderTheProgramsLook)
{
    QFile file(QStringLiteral(ORVALIS_BIN_DIR "/orvalis.qss"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The picture references in the sheet are resolved against the images folder before the sheet
    // is set, because the arrows are drawn from those pictures.
    qApp->setStyleSheet(CAppearance::ResolvePictureUrls(QString::fromUtf8(file.readAll()),
                                                        QStringLiteral(ORVALIS_BIN_DIR "/images/")));
    const auto restore = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    TFormMain& form = FormWith(kHourModel);
    TFrameRampSoak& editor = OpenEditor(form);
    // A low value leaves room to grow, so the upper arrow is drawn as enabled.
    editor.spnNextProgram->setValue(1);
    QCoreApplication::processEvents();
    // The arrow above (the value can grow) is drawn in the program's blue.
    QStyleOptionSpinBox option;
    // The spin box's own initStyleOption() is protected, so the option is filled by hand with the
    // parts needed to locate the upper button.
    option.initFrom(editor.spnNextProgram);
    option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxFrame;
    const QRect up = editor.spnNextProgram->style()->subControlRect(
        QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, editor.spnNextProgram);
    ASSERT_FALSE(up.isEmpty());
    const QImage drawn = editor.spnNextProgram->grab().toImage();
    int blue = 0;
    for (int x = up.left(); x <= up.right(); ++x) {
        for (int y = up.top(); y <= up.bottom(); ++y) {
            const QColor colour = drawn.pixelColor(x, y);
            // White and grey have about as much red as blue and fail this test. Only clearly blue
            // pixels are counted.
            blue += colour.blue() > 150 && colour.red() < 90 ? 1 : 0;
        }
    }
    // Asks for more than three pixels, so that a few tinted pixels at the edge do not pass for an
    // arrow.
    EXPECT_GT(blue, 3);
}

TEST_F(TFrameRampSoakTest, OfflineEmptyFirstProgramOffersTheExample)
{
    TFormMain& form = FormWith(kHourModel);
    // The cache is empty, so program 1 has no segments and opening the editor offline raises the
    // offer. Accepting it gives the nine segments of the example.
    auto answer = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))});
    form.btnRASClick(); // no configuration screen: offline
    EXPECT_TRUE(answer->Finished());
    auto* editor = dynamic_cast<TFrameRampSoak*>(form.RampSoakScreen());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->model.Current().lastPoint, 9);
}
TEST_F(TFrameRampSoakTest, ShippedControllerEditsAndAppliesItsSevenPrograms)
{
    TFormMain& form = FormWith(QStringLiteral("KC480"), QStringLiteral(ORVALIS_SHIPPED_DESCRIPTORS));
    // The registers are read through this pointer on the next line, so a description that was not
    // found must stop the test here.
    ASSERT_TRUE(m_device);
    FillDefaults(*m_device);
    TFrameRampSoak& editor = OpenEditor(form);
    EXPECT_EQ(editor.model.TotalPrograms(), 7);
    EXPECT_EQ(editor.model.SegmentsByProgram(), 9);
    EXPECT_TRUE(editor.model.HourMinuteMode());
    EXPECT_TRUE(editor.TMSTabPrograms->isTabVisible(6));
    // The tab bar has tabs beyond the seven programs. Index 6 is program 7, and the ones after it
    // are hidden.
    EXPECT_FALSE(editor.TMSTabPrograms->isTabVisible(7));
    editor.TMSTabPrograms->setCurrentIndex(6);
    // Ticking the first row of an empty program creates a segment of 60 minutes, which the apply
    // writes to that program's first duration.
    editor.rows[0].enabled->click();
    form.btnApplyRASClick();
    EXPECT_EQ(form.ScreenState(), CToolBarLayout::kStateConfiguration);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_PT1_PG7")), 60);
}
TEST_F(TFrameRampSoakTest, ADurationBeyondItsRegistersLimitIsRefusedByName)
{
    TFormMain& form = FormWith(QStringLiteral("KC480"), QStringLiteral(ORVALIS_SHIPPED_DESCRIPTORS));
    ASSERT_TRUE(m_device);
    FillDefaults(*m_device);
    RL::SetValue(QStringLiteral("HR_PT1_PG1"), 30);
    TFrameRampSoak& editor = OpenEditor(form);
    QLineEdit* mask = editor.rows[0].maskDuration;
    // Typed as a user does and left with Enter.
    mask->setFocus();
    mask->selectAll();
    // The digits fill the field as 99:99, that is 99 * 60 + 99 = 6039 minutes, which the field
    // accepts and the register does not.
    QTest::keyClicks(mask, QStringLiteral("9999"));
    QTest::keyClick(mask, Qt::Key_Return);
    ASSERT_EQ(editor.model.TimeOf(1, 1), 6039);
    EXPECT_EQ(mask->text(), QStringLiteral("99:99"));
    QString shown;
    auto refused = TestSupport::AnswerNextDialog(
        {TestSupport::ReadMessage(&shown), TestSupport::Press(QStringLiteral("ButtonPositive"))});
    form.btnApplyRASClick();
    EXPECT_TRUE(refused->Finished());
    // Built from the same message the editor uses, with its two placeholders filled in, so the
    // check does not depend on the wording.
    QString expected = CTranslationController::GetText(200);
    expected.replace(QStringLiteral("[PARAM]"), QStringLiteral("\"Segment 1 time\" (PT1)"));
    expected.replace(QStringLiteral("[VALUE]"), QStringLiteral("6039"));
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(form.ScreenState(), CToolBarLayout::kStateRampSoak);
    // The refused value does not reach the cache, which keeps the 30 set at the start.
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_PT1_PG1")), 30);
    EXPECT_FALSE(editor.IsApplied());
    // The refused duration stays in its field as typed, to be corrected there.
    EXPECT_EQ(mask->text(), QStringLiteral("99:99"));
    // 99 * 60 + 59 = 5999 minutes, which the register still accepts.
    mask->setText(QStringLiteral("99:59"));
    mask->setModified(true);
    editor.mEdtDurationExit(1);
    form.btnApplyRASClick();
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_PT1_PG1")), 5999) << "the longest duration passes";
}
TEST_F(TFrameRampSoakTest, LeavingAnEditorWithoutConfigurationAsksForUnappliedChanges)
{
    TFormMain& form = FormWith(kHourModel);
    RL::SetValue(QStringLiteral("HR_PT1_PG1"), 30);
    form.btnRASClick(); // no configuration screen behind it
    auto* editor = dynamic_cast<TFrameRampSoak*>(form.RampSoakScreen());
    ASSERT_NE(editor, nullptr);
    form.btnHomeClick();
    EXPECT_EQ(form.ScreenState(), 0) << "nothing changed: no question";
    form.btnRASClick();
    // Opening the editor again calls for a new lookup; the pointer from the first opening must not
    // be used any more.
    editor = dynamic_cast<TFrameRampSoak*>(form.RampSoakScreen());
    ASSERT_NE(editor, nullptr);
    // Makes one change that is not applied, which is what the question below is about.
    editor->rows[1].enabled->click();
    // The refusal comes first because it keeps the editor and its change in place for the second
    // round. After the positive answer there would be no editor left to stay on.
    for (const auto& [button, state] :
         {std::pair{"ButtonNegative", CToolBarLayout::kStateRampSoak}, std::pair{"ButtonPositive", 0}}) {
        auto answer = TestSupport::AnswerNextDialog({TestSupport::Press(QString::fromLatin1(button))});
        form.btnHomeClick();
        EXPECT_TRUE(answer->Finished());
        EXPECT_EQ(form.ScreenState(), state) << button;
    }
}
} // namespace

TEST_F(TFrameRampSoakTest, EveryRedrawShowsOnlyTheCurrentPoints)
{
    TFormMain& form = FormWith(kPlainModel);
    RL::SetValue(Time(1, 1), 100);
    RL::SetValue(Time(1, 2), 100);
    RL::SetValue(SP(1, 1), 50);
    RL::SetValue(SP(1, 2), 50);
    // Program 2 has much smaller times and set points than program 1, so changing the tab changes
    // the picture as a whole.
    RL::SetValue(Time(2, 1), 3);
    RL::SetValue(Time(2, 2), 4);
    RL::SetValue(SP(2, 1), 2);
    RL::SetValue(SP(2, 2), 8);
    TFrameRampSoak& editor = OpenEditor(form);
    const auto expectOnlyCurrent = [&](const char* after) {
        // Names the step in each failure below, as the same checks run after several steps.
        SCOPED_TRACE(after);
        // A drag redraws the chart once its moves have passed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.TimerUpdateProgramsChart->isActive(); }, 2000));
        for (QWidget* view :
             {static_cast<QWidget*>(editor.ChartPrograms), static_cast<QWidget*>(editor.ChartTimeSequence)}) {
            // Repainting may need several turns of the event loop, so the comparison is repeated
            // until nothing is stale or two seconds have passed.
            EXPECT_TRUE(QTest::qWaitFor([&] { return StalePixels(form, view) == 0; }, 2000))
                << view->objectName().toStdString() << ": " << StalePixels(form, view) << " stale pixels";
        }
        const RampSoakProgram& program = editor.model.Current();
        int drawn = 0;
        for (const QLineSeries* series : editor.programSeries) {
            // Adds up the points of all visible series. A series of another program left visible
            // would make the sum too large.
            drawn += series->isVisible() ? static_cast<int>(series->count()) : 0;
        }
        EXPECT_EQ(drawn, program.lastPoint + 1);
        // No program is linked here, so the time sequence has the same points as the current
        // program: its start and one for each segment.
        EXPECT_EQ(editor.SeriesTimeSequence->count(), program.lastPoint + 1);
        for (int i = 0; i <= program.lastPoint; ++i) {
            // Programs count from 1 and their series from 0.
            EXPECT_EQ(editor.programSeries[editor.model.currentProgram - 1]->at(i).x(),
                      program.points[i].time)
                << i;
        }
    };
    expectOnlyCurrent("opening");

    QWidget* chart = editor.ChartPrograms->viewport();
    const QPoint start = editor.PointPosition(1);
    QTest::mousePress(chart, Qt::LeftButton, {}, start);
    // Events are processed after each move, so pictures in between can be painted and could leave
    // a trail. The last step, 30 right and 40 up, is where the button is released.
    for (int step = 1; step <= 10; ++step) {
        QTest::mouseMove(chart, start + QPoint(step * 3, -step * 4));
        QCoreApplication::processEvents();
    }
    // Checked while the button is still down, since the chart must be right during a drag and not
    // only after it.
    expectOnlyCurrent("a drag");
    QTest::mouseRelease(chart, Qt::LeftButton, {}, start + QPoint(30, -40));
    expectOnlyCurrent("the release");

    // Far above the other set points, so old markers and tick labels have the chance to show up as
    // stale pixels.
    editor.rows[0].sp->setText(QStringLiteral("900"));
    editor.rows[0].sp->setModified(true);
    editor.edtSP1Exit(1);
    ASSERT_EQ(editor.model.Current().points[1].setPoint, 900);
    expectOnlyCurrent("a typed set point");

    editor.TMSTabPrograms->setCurrentIndex(1);
    ASSERT_EQ(editor.model.currentProgram, 2);
    expectOnlyCurrent("a tab switch");
}
