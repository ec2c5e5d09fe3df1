// The ramp/soak editor's right-hand panel: general parameters and the segment table, and what its
// editors do to the model.

#include <QtCore/QRegularExpression>
#include <QtGui/QKeyEvent>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include "ui/rampsoak/TFrameRampSoak.h"
#include "ui/rampsoak/TRampSoakChartView.h"

namespace {
// Fixed widths in pixels. Each edit the Edit helper makes and each infinity label share
// kEditWidth, so a rate cell keeps its width when one replaces the other.
constexpr int kTableWidth = 520;
constexpr int kEditWidth = 64;
// Shown in the rate cell in place of a number when the model's Rate returns no value for a
// segment.
const QString kInfinite = QStringLiteral("\u221E");

QLabel* NamedLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

// Makes a framed box with a horizontal layout but puts nothing in it. Callers add their edits
// through cell->layout(), and the event cell is cast back to QHBoxLayout, so the layout type here
// must stay as it is.
QFrame* Cell(const QString& name, QWidget* parent)
{
    auto* cell = new QFrame(parent);
    cell->setObjectName(name);
    cell->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(2);
    return cell;
}

QLineEdit* Edit(const QString& name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setFixedWidth(kEditWidth);
    edit->setAlignment(Qt::AlignRight);
    return edit;
}

/// The set-point key filter: digits, one ",", one "." and one "-"; everything else is refused.
bool AcceptsSetPointKey(const QString& text, QChar key)
{
    if (key.isDigit()) {
        return true;
    }
    // Each sign is looked up in the whole text, wherever the cursor stands. In "12.5" a second "."
    // is refused but a "-" still passes; whether the result reads as a number is settled by
    // NumberOf in edtSP1Exit.
    if (key == QLatin1Char(',') || key == QLatin1Char('.') || key == QLatin1Char('-')) {
        return !text.contains(key);
    }
    return false;
}
} // namespace

// Creates the widgets for the largest possible program once, so changing the segment or output
// count only shows or hides rows. LayoutSegmentRows picks what is visible, FillSegmentTable and
// ShowSegmentEvents load the values, and the handlers connected here write edits back to the
// model. The raw pointers need no delete, since each widget has a Qt parent that owns it.
void TFrameRampSoak::BuildTable()
{
    pnlSegmentsDefinitions = new QFrame(this);
    pnlSegmentsDefinitions->setObjectName(QStringLiteral("pnlSegmentsDefinitions"));
    pnlSegmentsDefinitions->setFixedWidth(kTableWidth);
    auto* definitions = new QVBoxLayout(pnlSegmentsDefinitions);
    definitions->setContentsMargins(0, 0, 0, 0);
    definitions->setSpacing(6);

    imgHideTable = new QToolButton(pnlSegmentsDefinitions);
    imgHideTable->setObjectName(QStringLiteral("imgHideTable"));
    imgHideTable->setArrowType(Qt::RightArrow);
    imgHideTable->setAutoRaise(true);
    // This button is a child of the frame, not of the panel like imgHideTable, so it can stay
    // visible while the panel is hidden. A child of a hidden widget is never shown.
    imgShowTable = new QToolButton(this);
    imgShowTable->setObjectName(QStringLiteral("imgShowTable"));
    imgShowTable->setArrowType(Qt::LeftArrow);
    imgShowTable->setAutoRaise(true);
    imgShowTable->hide();
    connect(imgHideTable, &QToolButton::clicked, this, &TFrameRampSoak::imgHideTableClick);
    connect(imgShowTable, &QToolButton::clicked, this, &TFrameRampSoak::imgShowTableClick);

    // General parameters.
    pnlParameters = new QFrame(pnlSegmentsDefinitions);
    pnlParameters->setObjectName(QStringLiteral("pnlParameters"));
    pnlParameters->setFrameShape(QFrame::StyledPanel);
    auto* parameters = new QGridLayout(pnlParameters);
    parameters->setContentsMargins(8, 4, 8, 6);
    auto* parametersHead = new QHBoxLayout;
    lbParametersCaption = NamedLabel(QStringLiteral("lbParametersCaption"), {}, pnlParameters);
    lbParametersCaption->setStyleSheet(QStringLiteral("font-weight: bold;"));
    parametersHead->addWidget(lbParametersCaption, 1);
    parametersHead->addWidget(imgHideTable);
    parameters->addLayout(parametersHead, 0, 0, 1, 4);
    lbStartSP = NamedLabel(QStringLiteral("lbStartSP"), {}, pnlParameters);
    edtSP0 = Edit(QStringLiteral("edtSP0"), pnlParameters);
    lbTimeBase = NamedLabel(QStringLiteral("lbTimeBase"), {}, pnlParameters);
    cbTimebase = new QComboBox(pnlParameters);
    cbTimebase->setObjectName(QStringLiteral("cbTimebase"));
    lbNextProgramSelection = NamedLabel(QStringLiteral("lbNextProgramSelection"), {}, pnlParameters);
    spnNextProgram = new QSpinBox(pnlParameters);
    spnNextProgram->setObjectName(QStringLiteral("spnNextProgram"));
    // A starting range only. FillSegmentTable sets it again from the number of programs and the
    // stored next program.
    spnNextProgram->setRange(0, CRampSoakModel::kMaxPrograms);
    cbShowEvents = new QCheckBox(pnlParameters);
    cbShowEvents->setObjectName(QStringLiteral("cbShowEvents"));
    parameters->addWidget(lbStartSP, 1, 0);
    parameters->addWidget(edtSP0, 1, 1);
    parameters->addWidget(lbTimeBase, 1, 2);
    parameters->addWidget(cbTimebase, 1, 3);
    parameters->addWidget(lbNextProgramSelection, 2, 0);
    parameters->addWidget(spnNextProgram, 2, 1);
    parameters->addWidget(cbShowEvents, 2, 2, 1, 2);
    parameters->setColumnStretch(3, 1);
    edtSP0->installEventFilter(this);
    // The start set point shares its handler with the rows: point 0 is edtSP0 and point k is the
    // set point at the end of segment k.
    connect(edtSP0, &QLineEdit::editingFinished, this, [this] { edtSP1Exit(0); });
    connect(cbTimebase, &QComboBox::activated, this, &TFrameRampSoak::cbTimebaseItemSelected);
    // Unlike activated and clicked, valueChanged is also emitted when code changes the value, so
    // filling the table triggers it. The updating flag marks such changes.
    connect(spnNextProgram, &QSpinBox::valueChanged, this, &TFrameRampSoak::spnNextProgramChange);
    connect(cbShowEvents, &QCheckBox::clicked, this, &TFrameRampSoak::cbShowEventsClick);

    // The segment table.
    pnlSegment = new QFrame(pnlSegmentsDefinitions);
    pnlSegment->setObjectName(QStringLiteral("pnlSegment"));
    pnlSegment->setFrameShape(QFrame::StyledPanel);
    auto* table = new QGridLayout(pnlSegment);
    table->setContentsMargins(8, 4, 8, 6);
    table->setHorizontalSpacing(4);
    table->setVerticalSpacing(2);
    lbSegmentCaption = NamedLabel(QStringLiteral("lbSegmentCaption"), {}, pnlSegment);
    lbSegmentCaption->setStyleSheet(QStringLiteral("font-weight: bold;"));
    table->addWidget(lbSegmentCaption, 0, 0, 1, 6);
    lbFinalSetpoint = NamedLabel(QStringLiteral("lbFinalSetpoint"), {}, pnlSegment);
    lbDuration = NamedLabel(QStringLiteral("lbDuration"), {}, pnlSegment);
    lbRate = NamedLabel(QStringLiteral("lbRate"), {}, pnlSegment);
    lbEvent = NamedLabel(QStringLiteral("lbEvent"), {}, pnlSegment);
    table->addWidget(lbFinalSetpoint, 1, 2, Qt::AlignCenter);
    table->addWidget(lbDuration, 1, 3, Qt::AlignCenter);
    table->addWidget(lbRate, 1, 4, Qt::AlignCenter);
    table->addWidget(lbEvent, 1, 5, Qt::AlignCenter);
    // One validator serves the plain duration edits of all rows, and the frame owns it. Up to four
    // digits means 9999 is the largest duration that can be typed there.
    const auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}")), this);
    // Used by SetDurationField when the mask is off. The colon part is optional, so both "1092:15"
    // and a bare "12" are accepted.
    wideDurationValidator =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}(:\\d{0,2})?")), this);
    for (int k = 1; k <= CRampSoakModel::kMaxSegments; ++k) {
        // Segments count from 1 in handlers, object names and model calls, while the rows array
        // starts at 0, hence the k - 1 throughout.
        TSegmentRow& row = rows[k - 1];
        const QString n = QString::number(k);
        row.enabled = new QCheckBox(pnlSegment);
        row.enabled->setObjectName(QStringLiteral("cbSegment%1Enabled").arg(k));
        row.head = NamedLabel(QStringLiteral("lbSegment%1").arg(k), {}, pnlSegment);
        row.spCell = Cell(QStringLiteral("pnlS%1_SP").arg(k), pnlSegment);
        row.sp = Edit(QStringLiteral("edtSP") + n, row.spCell);
        row.spCell->layout()->addWidget(row.sp);
        row.durationCell = Cell(QStringLiteral("pnlS%1_Duration").arg(k), pnlSegment);
        row.maskDuration = Edit(QStringLiteral("mEdtDuration") + n, row.durationCell);
        // In a Qt mask "9" is an optional digit and the part after ";" is the blank character,
        // here a space. A partly filled field therefore still counts as acceptable input, and
        // editingFinished is emitted for it.
        row.maskDuration->setInputMask(QStringLiteral("99:99; "));
        row.duration = Edit(QStringLiteral("edtDuration") + n, row.durationCell);
        row.duration->setValidator(digits);
        // Both duration edits live in the same cell. LayoutSegmentRows shows the masked one in
        // hour-minute mode and the plain one otherwise.
        row.durationCell->layout()->addWidget(row.maskDuration);
        row.durationCell->layout()->addWidget(row.duration);
        row.rateCell = Cell(QStringLiteral("pnlS%1_Rate").arg(k), pnlSegment);
        row.rate = Edit(QStringLiteral("edtRate") + n, row.rateCell);
        row.infinite = NamedLabel(QStringLiteral("lbINF") + n, kInfinite, row.rateCell);
        row.infinite->setAlignment(Qt::AlignCenter);
        row.infinite->setFixedWidth(kEditWidth);
        row.rateCell->layout()->addWidget(row.rate);
        row.rateCell->layout()->addWidget(row.infinite);
        row.eventCell = Cell(QStringLiteral("pnlS%1_Event").arg(k), pnlSegment);
        for (int output = 1; output <= CRampSoakModel::kMaxOutputs; ++output) {
            auto* panel = new QFrame(row.eventCell);
            panel->setObjectName(QStringLiteral("pnlS%1EventAL%2").arg(k).arg(output));
            auto* panelLayout = new QHBoxLayout(panel);
            panelLayout->setContentsMargins(0, 0, 0, 0);
            panelLayout->setSpacing(1);
            auto* label = NamedLabel(QStringLiteral("lbAL%1%2").arg(k).arg(output), QStringLiteral("A%1").arg(output),
                                     panel);
            label->setCursor(Qt::PointingHandCursor);
            // QLabel has no clicked signal, so the click is caught as a mouse release in
            // eventFilter, which finds the label again through row.eventLabels.
            label->installEventFilter(this);
            auto* box = new QCheckBox(panel);
            box->setObjectName(QStringLiteral("cbALEvent%1%2").arg(k).arg(output));
            panelLayout->addWidget(label);
            panelLayout->addWidget(box);
            row.eventCell->layout()->addWidget(panel);
            row.eventPanels[output - 1] = panel;
            row.eventLabels[output - 1] = label;
            row.eventBoxes[output - 1] = box;
            // k and output are captured by value because the loop variables are gone by the time
            // the box is clicked.
            connect(box, &QCheckBox::clicked, this, [this, k, output] { cbALEventClick(k, output); });
        }
        static_cast<QHBoxLayout*>(row.eventCell->layout())->addStretch(1);
        // Grid row 0 holds the caption and row 1 the column headings, so segment 1 sits in grid
        // row 2 and segment k in k + 1.
        table->addWidget(row.enabled, k + 1, 0);
        table->addWidget(row.head, k + 1, 1);
        table->addWidget(row.spCell, k + 1, 2);
        table->addWidget(row.durationCell, k + 1, 3);
        table->addWidget(row.rateCell, k + 1, 4);
        table->addWidget(row.eventCell, k + 1, 5);
        row.sp->installEventFilter(this);
        connect(row.enabled, &QCheckBox::clicked, this, [this, k] { cbSegmentEnabledClick(k); });
        connect(row.sp, &QLineEdit::editingFinished, this, [this, k] { edtSP1Exit(k); });
        // The plain duration is applied at each keystroke, while the other edits wait for
        // editingFinished. textEdited is not emitted by setText, so refilling the table does not
        // run the handler.
        connect(row.duration, &QLineEdit::textEdited, this, [this, k] { edtDurationChange(k); });
        connect(row.maskDuration, &QLineEdit::editingFinished, this, [this, k] { mEdtDurationExit(k); });
        connect(row.rate, &QLineEdit::editingFinished, this, [this, k] { edtRate1Exit(k); });
    }
    table->setColumnStretch(5, 1);
    // The last segment is in grid row kMaxSegments + 1. The empty row after it takes the spare
    // height, which keeps the segment rows together at the top.
    table->setRowStretch(CRampSoakModel::kMaxSegments + 2, 1);
    definitions->addWidget(pnlParameters);
    definitions->addWidget(pnlSegment, 1);
}

// Handles two kinds of event: key presses in the set-point edits, which BuildTable registers here,
// and mouse releases on texts that act as buttons. Returning true swallows the event; everything
// else goes on to the base class.
bool TFrameRampSoak::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        // Cursor keys carry no text and Backspace carries a control character, so both skip the
        // filter and keep working. Without these tests they would be refused as unknown
        // characters.
        if (edit != nullptr && !key->text().isEmpty() && key->text().at(0).isPrint() &&
            !AcceptsSetPointKey(edit->text(), key->text().at(0))) {
            QApplication::beep();
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == lbNextProgram) {
            lbNextProgramClick();
            return true;
        }
        if (watched == lbLastProgram) {
            lbLastProgramClick();
            return true;
        }
        for (int k = 1; k <= CRampSoakModel::kMaxSegments; ++k) {
            for (int output = 1; output <= CRampSoakModel::kMaxOutputs; ++output) {
                if (watched == rows[k - 1].eventLabels[output - 1]) {
                    MenuItemClick(k, output);
                    return true;
                }
            }
        }
        for (int output = 1; output <= CRampSoakModel::kMaxOutputs; ++output) {
            if (watched == lbA[output - 1]) {
                // These texts belong to no row and act on the selected point. When that is 0, the
                // start, MenuItemClick returns without a change, as the start has no event row.
                MenuItemClick(model.selectedPoint, output);
                return true;
            }
        }
    }
    return TScreenFrame::eventFilter(watched, event);
}

// Chains start set point, then set point, duration and rate of segment 1, then those of segment 2,
// and so on. The chain depends on the segment count and on which duration edit is in use, so it
// has to be built again when either changes.
void TFrameRampSoak::SetTableTabOrder()
{
    QWidget* previous = edtSP0;
    for (int k = 1; k <= model.SegmentsByProgram(); ++k) {
        const TSegmentRow& row = rows[k - 1];
        for (QWidget* next : {static_cast<QWidget*>(row.sp),
                              static_cast<QWidget*>(model.HourMinuteMode() ? row.maskDuration : row.duration),
                              static_cast<QWidget*>(row.rate)}) {
            // Qt links the tab order pair by pair, so each call must start from the widget that
            // ended the one before.
            setTabOrder(previous, next);
            previous = next;
        }
    }
}

// Decides which rows, duration edits and outputs are visible, without touching values.
// FillSegmentTable has to run afterwards, because the choice between the rate edit and the
// infinity sign is made there.
void TFrameRampSoak::LayoutSegmentRows()
{
    const int segments = model.SegmentsByProgram();
    const bool hourMinute = model.HourMinuteMode();
    const int outputs = model.EventCount();
    for (int k = 1; k <= CRampSoakModel::kMaxSegments; ++k) {
        TSegmentRow& row = rows[k - 1];
        const bool used = k <= segments;
        row.head->setVisible(used);
        row.enabled->setVisible(used);
        for (QFrame* cell : {row.spCell, row.durationCell, row.rateCell, row.eventCell}) {
            cell->setVisible(used);
            cell->setEnabled(used);
        }
        row.maskDuration->setVisible(used && hourMinute);
        row.duration->setVisible(used && !hourMinute);
        row.infinite->setVisible(false);
        for (int output = 1; output <= CRampSoakModel::kMaxOutputs; ++output) {
            row.eventPanels[output - 1]->setVisible(output <= outputs);
        }
    }
    for (int output = 1; output <= CRampSoakModel::kMaxOutputs; ++output) {
        const bool offered = output <= outputs;
        // The whole parent of the text is hidden, so whatever shares that container with it
        // disappears too.
        lbA[output - 1]->parentWidget()->setVisible(offered);
        lbA[output - 1]->parentWidget()->setEnabled(offered);
    }
}

void TFrameRampSoak::SetDurationField(QLineEdit* edit, int duration)
{
    // Two digits of hours hold what the editor itself makes; a device may hold more (a 16-bit duration
    // is up to 1092:15). Such a duration is shown whole in a field without the two-digit mask, where
    // hours and minutes are typed as "h:mm" until it holds a duration the mask can show again.
    const bool wide = duration > CRampSoakModel::kLongestDurationField;
    const QString mask = wide ? QString() : QStringLiteral("99:99; ");
    if (edit->inputMask() != mask) {
        edit->setInputMask(mask);
        // Without a mask nothing limits the typing, so the validator takes over. With the mask
        // back it is not needed, and nullptr removes it.
        edit->setValidator(wide ? wideDurationValidator : nullptr);
    }
    // The text goes in after the mask is settled. Under "99:99" a text such as "1092:15" would not
    // fit the two hour digits.
    edit->setText(wide ? CRampSoakModel::FormatHourMinute(duration)
                       : CRampSoakModel::FormatDurationField(duration));
}

// Copies the current program from the model into the visible rows and general parameters. The
// event boxes are not touched here; ShowSegmentEvents fills those.
void TFrameRampSoak::FillSegmentTable()
{
    const RampSoakProgram& program = model.Current();
    updating = true;
    // Point 0 is the start and has no row of its own, so the head of segment 1 is made bold for
    // it.
    const int bold = model.selectedPoint == 0 ? 1 : model.selectedPoint;
    for (int k = 1; k <= model.SegmentsByProgram(); ++k) {
        TSegmentRow& row = rows[k - 1];
        const bool active = program.segmentActive[k - 1];
        row.enabled->setChecked(active);
        row.enabled->setEnabled(true);
        row.sp->setEnabled(active);
        row.maskDuration->setEnabled(active);
        row.duration->setEnabled(active);
        row.rate->setEnabled(active);
        QFont font = row.head->font();
        font.setBold(k == bold);
        row.head->setFont(font);
        row.sp->setText(model.FormatSetPoint(program.points[k].setPoint));
        // What the apply writes: an unused row shows no time the device would not be given.
        const int duration = static_cast<int>(model.SegmentDuration(model.currentProgram, k));
        SetDurationField(row.maskDuration, duration);
        row.duration->setText(QString::number(duration));
        // No value means the rate cannot be given as a number: the edit gives way to the infinity
        // sign and the cell is disabled, so no rate can be typed there.
        const std::optional<double> rate = model.Rate(model.currentProgram, k);
        row.rate->setVisible(rate.has_value());
        row.rateCell->setEnabled(rate.has_value() && k <= model.SegmentsByProgram());
        row.infinite->setVisible(!rate.has_value());
        if (rate) {
            row.rate->setText(model.FormatSetPoint(*rate));
        }
        for (QLineEdit* edit : {row.sp, row.maskDuration, row.duration, row.rate}) {
            // The exit handlers ignore an edit that is not modified. Clearing the flag keeps a
            // value that was merely displayed from being written back when the focus passes
            // through.
            edit->setModified(false);
        }
    }
    edtSP0->setText(model.FormatSetPoint(program.points[0].setPoint));
    edtSP0->setModified(false);
    // A next program beyond the programs offered is shown as the device holds it, not as the last one.
    spnNextProgram->setRange(std::min(0, program.nextProgram), std::max(model.TotalPrograms(), program.nextProgram));
    // QSpinBox clamps to its range, so the range must be widened first. With 8 programs and a
    // stored next program of 12, the range becomes 0 to 12; with 0 to 8 the box would show 8.
    spnNextProgram->setValue(program.nextProgram);
    updating = false;
    const bool next = program.nextProgram != 0;
    // The link is hidden when there is no next program, stored as 0, and also when the program
    // names itself as next.
    lbNextProgram->setVisible(next && program.nextProgram != model.currentProgram);
    imgNextProgram->setVisible(next && program.nextProgram != model.currentProgram);
    if (!next) {
        lbChartAuxFoot->setText(model.BuildProgramSequence(model.currentProgram));
    }
}

void TFrameRampSoak::ShowSegmentEvents(int segment)
{
    // Callers pass eventRow without checking it; a value outside the table, such as 0, is ignored
    // here.
    if (segment < 1 || segment > CRampSoakModel::kMaxSegments) {
        return;
    }
    updating = true;
    const int32_t event = model.Current().points[segment].event;
    for (int output = 1; output <= CRampSoakModel::kMaxOutputs; ++output) {
        // Bit output - 1 of the event word belongs to that output. An event of 5 is binary 101, so
        // the boxes of outputs 1 and 3 are checked and the others cleared.
        rows[segment - 1].eventBoxes[output - 1]->setChecked((event >> (output - 1)) & 1);
    }
    updating = false;
}

void TFrameRampSoak::ShowAllSegmentEvents()
{
    for (int k = 1; k <= model.SegmentsByProgram(); ++k) {
        ShowSegmentEvents(k);
    }
}

void TFrameRampSoak::cbSegmentEnabledClick(int segment)
{
    if (updating) {
        return;
    }
    pnlAlarms->hide();
    model.SetSegmentEnabled(segment, rows[segment - 1].enabled->isChecked());
    ShowSegmentEvents(eventRow);
    RedrawAll();
}

// Takes over a set point once editing ends; point 0 is the start value. An edit the user has not
// changed is left alone.
void TFrameRampSoak::edtSP1Exit(int point)
{
    QLineEdit* edit = point == 0 ? edtSP0 : rows[point - 1].sp;
    if (updating || !edit->isModified()) {
        return;
    }
    // editingFinished can come once for Return and again when the focus leaves. Clearing the flag
    // first makes the second call do nothing.
    edit->setModified(false);
    if (edit->text().trimmed().isEmpty()) {
        edit->setText(QStringLiteral("0"));
    }
    const std::optional<double> value = NumberOf(edit->text());
    // Text that NumberOf cannot read leaves the model's set point as it was.
    if (value) {
        model.SetSetPoint(point, *value);
    }
    RedrawAll();
    ShowSegmentEvents(eventRow);
}

// Runs while the user types: entering 120 sets 1, then 12, then 120. For that reason it redraws
// the charts and updates the rate by itself instead of calling RedrawAll like the exit handlers.
void TFrameRampSoak::edtDurationChange(int segment)
{
    const QString text = rows[segment - 1].duration->text();
    // An empty field is a normal state in the middle of typing, so the model keeps its last
    // duration until a digit arrives.
    if (updating || text.isEmpty()) {
        return;
    }
    model.SetDuration(segment, text.toInt());
    DrawProgramChart();
    DrawTimeSequenceChart();
    ShowSegmentEvents(eventRow);
    // The rate follows the new duration; the edit being typed in keeps its text.
    const std::optional<double> rate = model.Rate(model.currentProgram, segment);
    updating = true;
    rows[segment - 1].rate->setVisible(rate.has_value());
    rows[segment - 1].infinite->setVisible(!rate.has_value());
    if (rate) {
        rows[segment - 1].rate->setText(model.FormatSetPoint(*rate));
    }
    updating = false;
}

// Reads "hh:mm" from the masked field, or "h:mm" when SetDurationField has removed the mask, and
// stores the total in minutes.
void TFrameRampSoak::mEdtDurationExit(int segment)
{
    QLineEdit* edit = rows[segment - 1].maskDuration;
    if (updating || !edit->isModified()) {
        return;
    }
    edit->setModified(false);
    QString text = edit->text();
    // The mask leaves its ":" in the text even when nothing is typed, so isEmpty would not detect
    // an empty field; looking for a digit does.
    if (!text.contains(QRegularExpression(QStringLiteral("\\d")))) {
        text = QStringLiteral("00:01"); // an empty duration is one minute
    }
    text.replace(QLatin1Char(' '), QLatin1Char('0'));
    const QStringList parts = text.split(QLatin1Char(':'));
    const int hours = parts.value(0).toInt();
    // value(1) gives an empty string when there is no colon, which converts to 0. In the wide
    // field "12" therefore means 12 hours, or 720 minutes.
    const int minutes = parts.value(1).toInt();
    // "01:30" gives 1 * 60 + 30 = 90, and "1092:15" gives 65535. Minutes over 59 are simply added,
    // so "01:75" becomes 135.
    model.SetDuration(segment, hours * 60 + minutes);
    RedrawAll();
    ShowSegmentEvents(eventRow);
}

void TFrameRampSoak::edtRate1Exit(int segment)
{
    QLineEdit* edit = rows[segment - 1].rate;
    if (updating || !edit->isModified()) {
        return;
    }
    edit->setModified(false);
    if (edit->text().trimmed().isEmpty()) {
        edit->setText(QStringLiteral("0"));
    }
    const std::optional<double> rate = NumberOf(edit->text());
    // As with set points, an unreadable text changes nothing in the model, and an empty one has
    // already been turned into 0.
    if (rate) {
        model.SetRate(segment, *rate);
    }
    RedrawAll();
}

// Handles a click on a row's own box. The row also becomes eventRow, which the other handlers pass
// to ShowSegmentEvents to refresh its boxes after a change.
void TFrameRampSoak::cbALEventClick(int segment, int output)
{
    if (updating) {
        return;
    }
    eventRow = segment;
    model.selectedPoint = segment;
    // Qt has already flipped the box when clicked is emitted, so isChecked is the new state, and
    // it is stored as it is.
    const bool on = rows[segment - 1].eventBoxes[output - 1]->isChecked();
    model.SetEventOutput(segment, output, on);
    updating = true;
    // cbxEvent shows the same outputs for the selected point, so it has to follow the box in the
    // row. The updating flag marks this as a change made by code.
    cbxEvent[output - 1]->setChecked(on);
    updating = false;
    RedrawAll();
}

// Toggles one output of one segment. It is reached from a label in the row, with that row's
// number, or from the lbA texts, with the selected point.
void TFrameRampSoak::MenuItemClick(int segment, int output)
{
    if (segment < 1 || segment > model.SegmentsByProgram() || output > model.EventCount()) {
        return;
    }
    model.selectedPoint = segment;
    // Clicking a label flips no box, so the new state is the opposite of the stored bit. With
    // event 5 and output 2, (5 >> 1) & 1 is 0, so the output is switched on.
    const bool on = ((model.Current().points[segment].event >> (output - 1)) & 1) == 0;
    model.SetEventOutput(segment, output, on);
    // The row's box did not change by itself, so it is loaded again from the model.
    ShowSegmentEvents(segment);
    updating = true;
    cbxEvent[output - 1]->setChecked(on);
    updating = false;
    DrawProgramChart();
    // Comes after selectedPoint is set, so the bold row head moves to the segment just clicked.
    FillSegmentTable();
    DrawTimeSequenceChart();
    pnlAlarms->hide();
}

void TFrameRampSoak::cbTimebaseItemSelected(int index)
{
    if (updating) {
        return;
    }
    // The combo index goes straight to the model, so the order of the items in cbTimebase must
    // match the numbering SetTimeBase expects.
    model.SetTimeBase(index);
    UpdateTimeAxisTitles();
}
