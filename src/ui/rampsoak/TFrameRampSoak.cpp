// The ramp/soak editor: construction, the main window's calls (load, apply, reset, example), the
// program tabs and the next-program navigation. The table is in TFrameRampSoakTable.cpp, the charts in
// TFrameRampSoakCharts.cpp.

#include "ui/rampsoak/TFrameRampSoak.h"

#include <algorithm>

#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCore/QCoreApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include "logic/CNumberText.h"
#include "logic/COptionLists.h"
#include "logic/CRegisterLookup.h"
#include "model/Register.h"
#include "model/RegisterInformation.h"
#include "model/readers/CDescriptionsController.h"
#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "session/CToolBarLayout.h"
#include "ui/dialogs/TDialog.h"
#include "ui/main/TFormMain.h"
#include "ui/rampsoak/TRampSoakChartView.h"

namespace RL = CRegistersLogicController;

namespace {
constexpr int kFrameWidth = 1135;
constexpr int kFrameHeight = 482;
constexpr int kTextOutOfRange = 200;
constexpr int kTextWarningCaption = 1431;
constexpr int kTextEmptyProgramCaption = 1432;
constexpr int kTextTooLong = 1435;
constexpr int kTextLoadExampleQuestion = 1436;
constexpr int kTextNotANumber = 2082;
constexpr int kTextMissingRegister = 2083;

QString Text(int number) { return CTranslationController::GetText(number); }
} // namespace

// The order matters: the model is configured first because the time base and the program count are
// read from it, the charts and the table are built before the layouts take them in, and
// ResetRampsAndSoaks runs when all these widgets exist.
TFrameRampSoak::TFrameRampSoak(TFormMain& owner)
    : TScreenFrame(QStringLiteral("TFrameRampSoak"))
    , m_owner(owner)
{
    m_owner.Log(QStringLiteral("TFrameRampSoak Constructor Started"));
    const Device device = CConfigurationController::GetCurrentDevice();
    const RASInformation ras = CDescriptionsController::GetInterfaceStructure(device).GetRAS();
    resize(kFrameWidth, kFrameHeight);
    model.Configure(ras, [this](const QString& line) { m_owner.Log(line); });

    TMSTabPrograms = new QTabBar(this);
    TMSTabPrograms->setObjectName(QStringLiteral("TMSTabPrograms"));
    TMSTabPrograms->setExpanding(false);
    TMSTabPrograms->setDrawBase(false);
    // All tabs are made once, numbered from P1; ResetRampsAndSoaks then hides those above the
    // device's program count.
    for (int i = 1; i <= CRampSoakModel::kMaxPrograms; ++i) {
        TMSTabPrograms->addTab(QStringLiteral("P%1").arg(i));
    }
    BuildCharts();
    BuildTable();

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    m_chartsLayout = new QVBoxLayout;
    m_chartsLayout->setContentsMargins(0, 0, 0, 0);
    m_chartsLayout->setSpacing(4);
    m_chartsLayout->addWidget(pnlChartPrograms, 1);
    m_chartsLayout->addWidget(pnlChartAux);
    body->addLayout(m_chartsLayout, 1);
    body->addWidget(imgShowTable, 0, Qt::AlignTop);
    body->addWidget(pnlSegmentsDefinitions);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addWidget(TMSTabPrograms);
    layout->addLayout(body, 1);

    // Connected after the tabs are added, because adding the first tab already changes the current
    // index and the handler needs the finished charts and table.
    connect(TMSTabPrograms, &QTabBar::currentChanged, this, &TFrameRampSoak::TMSTabProgramsChange);

    // The time base: the register's options in the user's language, its value selected.
    {
        const QSignalBlocker blocker(cbTimebase);
        // Without the register or its option list the combo box stays empty and its index stays
        // -1.
        const SharedStringList options =
            RL::FindRegister(ras.GetTimeBase()) ? RL::GetOptionList(ras.GetTimeBase(), true) : nullptr;
        if (options) {
            for (const QString& option : std::as_const(*options)) {
                cbTimebase->addItem(CTranslationController::Translate(option));
            }
        }
        cbTimebase->setCurrentIndex(model.TimeBase());
    }

    m_owner.Log(QStringLiteral("ResetRampsAndSoaks() Started"));
    ResetRampsAndSoaks();
    m_owner.Log(QStringLiteral("ResetRampsAndSoaks() Ended"));
    TranslateCaptions();
    m_owner.Log(QStringLiteral("TFrameRampSoak Constructor Ended"));
    m_owner.SetRampSoakOpen(true);
    updating = false;
    SetTableTabOrder();
    // Set last, so that whatever the first fill and drawing did to the flag, a newly opened editor
    // counts as applied.
    model.changesApplied = true;
}

TFrameRampSoak::~TFrameRampSoak() = default;

void TFrameRampSoak::RegisterScreen()
{
    // Registering builds nothing; the factory makes a new editor each time it is called.
    TScreenFrames::SetFactory(CToolBarLayout::kStateRampSoak,
                              [](TFormMain& owner) -> TScreenFrame* { return new TFrameRampSoak(owner); });
}

void TFrameRampSoak::hideEvent(QHideEvent* event)
{
    // The configuration screen does its own work again once the editor is left.
    m_owner.SetRampSoakOpen(false);
    TScreenFrame::hideEvent(event);
}

void TFrameRampSoak::TranslateCaptions()
{
    lbChartProgramsCaption->setText(Text(128).toUpper());
    lbChartAuxCaption->setText(Text(129).toUpper());
    lbParametersCaption->setText(Text(130).toUpper());
    lbSegmentCaption->setText(Text(131).toUpper());
    cbShowEvents->setText(Text(132));
    lbNextProgramSelection->setText(Text(133));
    lbStartSP->setText(Text(134));
    lbTimeBase->setText(Text(135));
    lbFinalSetpoint->setText(Text(136).toUpper());
    lbDuration->setText(Text(137).toUpper());
    lbRate->setText(Text(138).toUpper());
    lbEvent->setText(Text(139).toUpper());
    // Segment k is held in rows[k - 1], so S1 heads the first row.
    for (int k = 1; k <= CRampSoakModel::kMaxSegments; ++k) {
        rows[k - 1].head->setText(CTranslationController::Label(QStringLiteral("S%1").arg(k)));
    }
}

// Puts the editor back on program 1 with its event markers hidden. The axis titles come first as
// they depend on the time base alone, and the charts and table are drawn once the right tab and
// series are showing.
void TFrameRampSoak::ResetRampsAndSoaks()
{
    dragging = false;
    pointChanged = false;
    model.currentProgram = 1;
    UpdateTimeAxisTitles();
    PlaceNavigationLabels();
    // Changing the tab or lowering the spin box's maximum can emit change signals; with this flag
    // set, TMSTabProgramsChange and spnNextProgramChange return at once.
    updating = true;
    TMSTabPrograms->setCurrentIndex(0);
    // The minimum of the range stands for no next program, so a device without programs still gets
    // a valid maximum of 0.
    spnNextProgram->setMaximum(std::max(0, model.TotalPrograms()));
    for (int i = 1; i <= CRampSoakModel::kMaxPrograms; ++i) {
        TMSTabPrograms->setTabVisible(i - 1, i <= model.TotalPrograms());
        programSeries[i - 1]->setVisible(i == 1);
    }
    updating = false;
    Series22->setVisible(false);
    Series22Inactive->setVisible(false);
    SeriesPointTimeSequence->setVisible(false);
    DrawProgramChart();
    FillSegmentTable();
    LayoutSegmentRows();
    DrawProgramChart();
}

void TFrameRampSoak::LoadRAS(bool offline)
{
    m_owner.Log(QStringLiteral("LoadRAS Started"));
    // The main window may have no progress bar, hence the null tests here and in the callback.
    QProgressBar* progress = m_owner.ProgressBar();
    if (progress != nullptr) {
        progress->show();
    }
    model.Load(
        [progress](int percent) {
            if (progress != nullptr) {
                progress->setValue(percent);
                // Loading keeps the main thread busy, so the bar is painted at once instead of
                // waiting for the event loop.
                progress->repaint();
            }
        },
        [this](const QString& line) { m_owner.Log(line); });
    m_owner.ShowBusyOverlay(false);
    lbChartAuxFoot->setText(model.BuildProgramSequence(model.currentProgram));
    DrawProgramChart();
    LayoutSegmentRows();
    FillSegmentTable();
    DrawTimeSequenceChart();
    ShowAllSegmentEvents();
    m_owner.Log(QStringLiteral("LoadRAS Ended"));
    // The example is offered offline only, and only if program 1 has no running time. The count is
    // tested first, so program 1 is not asked for when there is none.
    if (offline && model.TotalPrograms() > 0 && model.Program(1).totalTime == 0) {
        TDialog question(this, false, 0, 1); // a question without an input field
        question.SetTexts(Text(kTextEmptyProgramCaption), Text(kTextLoadExampleQuestion), QString());
        if (question.exec() == TDialog::kResultPositive) {
            LoadExampleProgram();
        }
    }
}

void TFrameRampSoak::ArrangeChartPanels()
{
    // isHidden tells whether the chart itself was collapsed. isVisible would also be false while
    // the editor as a whole is not on screen, and both panels would then be laid out as closed.
    const bool programsOpen = !ChartPrograms->isHidden();
    const bool auxOpen = !ChartTimeSequence->isHidden();
    m_chartsLayout->setStretchFactor(pnlChartPrograms, programsOpen ? 1 : 0);
    m_chartsLayout->setStretchFactor(pnlChartAux, auxOpen && !programsOpen ? 1 : 0);
    const auto fit = [](QFrame* panel, bool open) {
        panel->setMinimumHeight(0);
        // A collapsed panel is cut down to its caption line, which is item 0 of its layout, plus 8
        // pixels: a caption line of 22 pixels gives a panel of 30.
        panel->setMaximumHeight(open ? QWIDGETSIZE_MAX : panel->layout()->itemAt(0)->sizeHint().height() + 8);
    };
    fit(pnlChartPrograms, programsOpen);
    // Both open: the time sequence keeps 200 pixels, the program chart takes the rest.
    if (programsOpen && auxOpen) {
        // This sets the minimum height as well as the maximum, which is why fit clears the minimum
        // before it sizes a panel again.
        pnlChartAux->setFixedHeight(200);
    } else {
        fit(pnlChartAux, auxOpen);
    }
    // Lets the pending layout work run before returning. Other waiting events, user input
    // included, are handled here too, so a caller can't count on the editor's state being the same
    // afterwards.
    QCoreApplication::processEvents();
}

// Has the model write the programs and turns each kind of failure into a message for the user.
// True means that everything was applied.
bool TFrameRampSoak::ApplyPrograms()
{
    CRampSoakModel::TApplyFailure failure;
    switch (model.Apply(&failure)) {
    case CRampSoakModel::ApplyResult::Ok:
        return true;
    case CRampSoakModel::ApplyResult::TooLong:
        ShowInformation(kTextWarningCaption, Text(kTextTooLong));
        return false;
    case CRampSoakModel::ApplyResult::OutOfRange: {
        // The register or its information may be missing; the message then names the register by
        // its id.
        const auto reg = RL::FindRegister(failure.registerId);
        const auto information = reg ? reg->GetInformation() : nullptr;
        QString name = QLatin1Char('"') +
                       CTranslationController::Translate(information ? information->GetExpandedName()
                                                                      : failure.registerId) +
                       QLatin1Char('"');
        // With a mnemonic the name reads like "Set point" (SP), without one just "Set point".
        if (information && !information->GetMnemonic().isEmpty()) {
            name += QStringLiteral(" (") + information->GetMnemonic() + QLatin1Char(')');
        }
        QString message = Text(kTextOutOfRange);
        message.replace(QStringLiteral("[PARAM]"), name);
        message.replace(QStringLiteral("[VALUE]"), QString::number(failure.rawValue));
        ShowInformation(kTextWarningCaption, message);
        return false;
    }
    case CRampSoakModel::ApplyResult::NotConvertible:
        ShowInformation(kTextWarningCaption, failure.message.isEmpty()
                                                 ? Text(kTextNotANumber).arg(failure.registerId)
                                                 : failure.message);
        return false;
    case CRampSoakModel::ApplyResult::MissingRegister:
        ShowInformation(kTextWarningCaption, Text(kTextMissingRegister).arg(failure.registerId));
        return false;
    }
    // Reached only by a value outside the enumeration, which counts as not applied.
    return false;
}

void TFrameRampSoak::ResetProgram()
{
    model.ResetProgram();
    RedrawAll();
}

void TFrameRampSoak::LoadExampleProgram()
{
    model.LoadExampleProgram();
    DrawProgramChart();
    ShowAllSegmentEvents();
    FillSegmentTable();
    DrawTimeSequenceChart();
}

void TFrameRampSoak::RedrawAll()
{
    DrawProgramChart();
    FillSegmentTable();
    DrawTimeSequenceChart();
}

void TFrameRampSoak::ShowInformation(int captionText, const QString& message)
{
    TDialog dialog(this, false, 3, 1);
    dialog.SetTexts(Text(captionText), message, QString());
    dialog.exec();
}

std::optional<double> TFrameRampSoak::NumberOf(const QString& text)
{
    // The key filter lets both separators through: either stands for the user's one.
    const QString separator = CNumberText::DecimalSeparator();
    QString number = text;
    // With a comma as the user's separator, "12.5" is read as "12,5"; with a point, "12,5" becomes
    // "12.5". Digit grouping is not recognised, as a grouping mark would turn into a second
    // separator.
    number.replace(QLatin1Char(','), separator).replace(QLatin1Char('.'), separator);
    double value = 0;
    if (!CNumberText::TryReadFloat(number, value)) {
        // The message quotes the text as it was typed, not the converted one.
        ShowInformation(kTextWarningCaption, Text(kTextNotANumber).arg(text));
        return std::nullopt;
    }
    return value;
}

void TFrameRampSoak::TMSTabProgramsChange(int index)
{
    // QTabBar reports -1 when no tab is current, and there is no program to show for that.
    if (updating || index < 0) {
        return;
    }
    pnlAlarms->hide();
    {
        // The marker series are hidden directly below, so the box is cleared without sending its
        // signals.
        const QSignalBlocker blocker(cbShowEvents);
        cbShowEvents->setChecked(false);
    }
    Series22->setVisible(false);
    Series22Inactive->setVisible(false);
    // From here on the model's Current() and CurrentSeries() refer to the picked program, so this
    // has to come before anything is read or drawn.
    model.currentProgram = index + 1;
    // A point index belongs to the program it was picked in; carried over, it could lie past the
    // new program's last point.
    model.selectedPoint = 0;
    UpdateTimeAxisTitles();
    for (int i = 0; i < static_cast<int>(programSeries.size()); ++i) {
        programSeries[i]->setVisible(i == index);
    }
    updating = true;
    // The flag marks this text as filled in by the program and not typed by the user.
    edtSP0->setText(model.FormatSetPoint(model.Current().points[0].setPoint));
    updating = false;
    lbChartAuxFoot->setText(model.BuildProgramSequence(model.currentProgram));
    RedrawAll();
    // The rows' event outputs are the picked program's own, not those the last program left there.
    ShowAllSegmentEvents();
}

void TFrameRampSoak::spnNextProgramChange(int value)
{
    if (updating) {
        return;
    }
    // Stored first, because the sequence text and the chart below are both worked out from the
    // model's chain of programs.
    model.SetNextProgram(value);
    // There is somewhere to go only if another program is named. In program 3, a value of 0 or 3
    // hides the link and 5 shows it.
    const bool next = value > 0 && value != model.currentProgram;
    lbNextProgram->setVisible(next);
    imgNextProgram->setVisible(next);
    lbChartAuxFoot->setText(model.BuildProgramSequence(model.currentProgram));
    DrawTimeSequenceChart();
}

void TFrameRampSoak::lbNextProgramClick()
{
    const int next = model.Current().nextProgram;
    if (next < 1 || next > model.TotalPrograms()) {
        return;
    }
    // Taken before the tab changes, since that overwrites currentProgram. One step is remembered:
    // going from 2 to 5 and on to 7 leaves 5 as the way back.
    backProgram = model.currentProgram;
    TMSTabPrograms->setCurrentIndex(next - 1);
    // Normally the tab's signal has already switched the program. If that tab was current before,
    // no signal is sent and the handler is called directly.
    if (model.currentProgram != next) {
        TMSTabProgramsChange(next - 1);
    }
    lbLastProgram->show();
    imgLastProgram->show();
}

void TFrameRampSoak::lbLastProgramClick()
{
    // Zero means that no next-program link has been followed yet.
    if (backProgram == 0) {
        return;
    }
    TMSTabPrograms->setCurrentIndex(backProgram - 1);
    if (model.currentProgram != backProgram) {
        TMSTabProgramsChange(backProgram - 1);
    }
    lbLastProgram->hide();
    imgLastProgram->hide();
}

// PlaceEventMarks moves the navigation labels too, before it deals with the event names, so one
// call serves both.
void TFrameRampSoak::PlaceNavigationLabels()
{
    // Along the bottom of the plot, left and right; they follow the chart when it is resized.
    PlaceEventMarks();
}

// The show button stands in the outer layout beside the table panel, so it can be reached while
// the panel is hidden.
void TFrameRampSoak::imgHideTableClick()
{
    pnlSegmentsDefinitions->hide();
    imgHideTable->hide();
    imgShowTable->show();
}

void TFrameRampSoak::imgShowTableClick()
{
    pnlSegmentsDefinitions->show();
    imgShowTable->hide();
    imgHideTable->show();
}
