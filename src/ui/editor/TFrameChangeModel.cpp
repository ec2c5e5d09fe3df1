/*
 * Builds the model-conversion frame and runs the conversion the user confirms. The constructor
 * sorts the hardware variants by the register cache into current and new ones and keeps their
 * texts, descriptions and entries in parallel lists, which reach the widgets only through
 * ShowModelLists. ShowNewestFirmware can replace the new-model side with a single item, and
 * picking a family refills that side from one of the two entry lists. Apply turns the selected row
 * into a CModelConversion choice, asks or reports through dialogs, and closes the host only after
 * a successful conversion. The main form is held weakly, so the paths that use it also work
 * without it.
 */
#include "ui/editor/TFrameChangeModel.h"

#include <algorithm>

#include <QtGui/QResizeEvent>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "model/CRegisterValueCache.h"
#include "model/readers/CDescriptionsController.h"
#include "services/CConfigurationController.h"
#include "services/CLogController.h"
#include "services/CTranslationController.h"
#include "ui/dialogs/TDialog.h"
#include "ui/dialogs/TFormAux.h"
#include "ui/main/TFormMain.h"

namespace {
// Sizes in pixels. Two columns of 300 with 75 between them take 675, which fits the 715 left of
// 765 after the outer margins (2 x 20) and the inner ones (2 x 5). Check this sum before changing
// any of them.
constexpr int kWidth = 765;
constexpr int kHeight = 575;
constexpr int kColumnWidth = 300;
// Numbers of the texts fetched through Text(). Where placeholders are noted, their order must
// match the arg() calls below.
constexpr int kTextApply = 26;
constexpr int kTextCancel = 41;
constexpr int kTextTitle = 145;
constexpr int kTextCurrentModel = 146;
constexpr int kTextNewModel = 147;
constexpr int kTextCurrentDescription = 148;
constexpr int kTextNewDescription = 149;
constexpr int kTextFamily = 1998;
constexpr int kTextNoDescription = 2065;
constexpr int kTextConversionFailed = 2066;
constexpr int kTextVariantDefaults = 2119;
constexpr int kTextOutsideLimits = 3673;       // %1 register, %2 value
constexpr int kTextNoSuchOption = 3674;        // %1 register, %2 value
constexpr int kTextHiddenOutsideLimits = 3678; // %1 register, %2 value
constexpr int kTextNoPlace = 3742;             // %1 register, %2 value
constexpr int kTextMappedToMissing = 3743;     // %1 register, %2 value, %3 where the table sends it
constexpr int kTextTableUnreadable = 3744;     // %1 the table, %2 why

// One value for all instances of the frame. It is read at each Apply, so a change also reaches
// frames that are already open.
QString s_conversionFolder;

QString Text(int number) { return CTranslationController::GetText(number); }

QString DescriptionOf(const PAInformation& entry)
{
    return CTranslationController::Translate(entry.GetDescriptionFull());
}

/// One line for each value the conversion did not carry over as it was.
QStringList NotCarriedLines(const CModelConversion::TNotCarriedList& notCarried)
{
    using Reason = CModelConversion::TNotCarried::Reason;
    // The lines keep the order of the list. The switch has no default, so a Reason without a case
    // adds no line; a new Reason needs its own case and text here.
    QStringList lines;
    for (const CModelConversion::TNotCarried& item : notCarried) {
        switch (item.reason) {
        case Reason::NoRegister:
            // The values go in with one arg() call, which replaces all places in a single pass.
            // With chained calls, a value that itself contains "%1" would be taken for a place and
            // filled again.
            lines << Text(kTextNoPlace).arg(item.name, item.value);
            break;
        case Reason::MappedToMissing:
            lines << Text(kTextMappedToMissing).arg(item.name, item.value, item.target);
            break;
        case Reason::OutsideLimits:
            lines << Text(kTextOutsideLimits).arg(item.name, item.value);
            break;
        case Reason::HiddenOutsideLimits:
            lines << Text(kTextHiddenOutsideLimits).arg(item.name, item.value);
            break;
        case Reason::NoOption:
            lines << Text(kTextNoSuchOption).arg(item.name, item.value);
            break;
        }
    }
    return lines;
}
} // namespace

// A null list is replaced by an empty one, so the rest of the class dereferences both without
// checking. The constructor leaves the two model lists empty on screen: the owner has to call
// ShowModelLists, or ShowNewestFirmware for the new-model side, to fill them.
TFrameChangeModel::TFrameChangeModel(QWidget* owner, SharedList<PAInformation> hardwareVariants,
                                     SharedList<PAInformation> modelConversions)
    : QFrame(owner)
    , hardwareVariants(hardwareVariants ? std::move(hardwareVariants) : MakeSharedList<PAInformation>())
    , modelConversions(modelConversions ? std::move(modelConversions) : MakeSharedList<PAInformation>())
{
    setObjectName(QStringLiteral("TFrameChangeModel"));
    setFixedSize(kWidth, kHeight);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 30, 20, 5);
    pnlTitle = new QFrame(this);
    pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    outer->addWidget(pnlTitle);

    auto* root = new QVBoxLayout(pnlTitle);
    root->setContentsMargins(5, 0, 5, 0);
    root->setSpacing(6);
    lblTitle = new QLabel(pnlTitle);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setAlignment(Qt::AlignCenter);
    lblTitle->setWordWrap(true);
    root->addWidget(lblTitle);

    auto* columns = new QHBoxLayout();
    columns->setSpacing(75);
    auto* left = new QVBoxLayout();
    auto* right = new QVBoxLayout();
    columns->addLayout(left);
    columns->addLayout(right);
    root->addLayout(columns, 1);

    // The order of the five Panel() calls decides the order of the captions, which
    // TranslateCaptions relies on. A panel added or moved here needs the same change in its table
    // of numbers.
    pnlCurrentModel = Panel(pnlTitle, QStringLiteral("pnlCurrentModel"));
    lsbCurrentModel = List(pnlCurrentModel, QStringLiteral("lsbCurrentModel"));
    // The box is made as high as its rows by FitCurrentModelToRows, so there is nothing to scroll.
    lsbCurrentModel->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Refitted whenever its width (and so the wrapping of its rows) changes.
    lsbCurrentModel->installEventFilter(this);
    pnlCurrentModel->layout()->addWidget(lsbCurrentModel);
    // The cast holds because Panel() gives its frame a QVBoxLayout. The stretch takes the spare
    // height, so caption and list stay at the top.
    static_cast<QVBoxLayout*>(pnlCurrentModel->layout())->addStretch(1);
    // At least its usual height, so that the panels below keep their places; more for rows that wrap.
    pnlCurrentModel->setMinimumHeight(66);
    // A Fixed policy makes the height follow the size hint. The panel therefore grows when the
    // list inside gets taller, while pnlNewModel, which has the stretch, gives up the space.
    pnlCurrentModel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    left->addWidget(pnlCurrentModel);

    pnlSelectFamily = Panel(pnlTitle, QStringLiteral("pnlSelectFamily"));
    cbSelectFamily = new QComboBox(pnlSelectFamily);
    cbSelectFamily->setObjectName(QStringLiteral("cbSelectFamily"));
    pnlSelectFamily->layout()->addWidget(cbSelectFamily);
    pnlSelectFamily->setFixedHeight(60);
    // The new-model list keeps its place whether the selector is offered or not.
    QSizePolicy keepPlace = pnlSelectFamily->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    pnlSelectFamily->setSizePolicy(keepPlace);
    pnlSelectFamily->hide();
    left->addWidget(pnlSelectFamily);

    pnlNewModel = Panel(pnlTitle, QStringLiteral("pnlNewModel"));
    lsbNewModel = List(pnlNewModel, QStringLiteral("lsbNewModel"));
    pnlNewModel->layout()->addWidget(lsbNewModel);
    left->addWidget(pnlNewModel, 1);
    left->setSpacing(4);

    pnlCurrentModelDescription = Panel(pnlTitle, QStringLiteral("pnlCurrentModelDescription"));
    lblCurrentModelDescription = new QLabel(pnlCurrentModelDescription);
    lblCurrentModelDescription->setObjectName(QStringLiteral("lblCurrentModelDescription"));
    lblCurrentModelDescription->setWordWrap(true);
    lblCurrentModelDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblCurrentModelDescription->setMinimumHeight(50);
    pnlCurrentModelDescription->layout()->addWidget(lblCurrentModelDescription);
    static_cast<QVBoxLayout*>(pnlCurrentModelDescription->layout())->addStretch(1);
    pnlCurrentModelDescription->setFixedHeight(126);
    right->addWidget(pnlCurrentModelDescription);

    pnlNewModelDescription = Panel(pnlTitle, QStringLiteral("pnlNewModelDescription"));
    lblNewModelDescription = new QLabel(pnlNewModelDescription);
    lblNewModelDescription->setObjectName(QStringLiteral("lblNewModelDescription"));
    lblNewModelDescription->setWordWrap(true);
    lblNewModelDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblNewModelDescription->setMinimumHeight(120);
    pnlNewModelDescription->layout()->addWidget(lblNewModelDescription);
    static_cast<QVBoxLayout*>(pnlNewModelDescription->layout())->addStretch(1);
    pnlNewModelDescription->setFixedHeight(150);
    right->addWidget(pnlNewModelDescription);
    right->addStretch(1);
    right->setSpacing(4);

    pnlBottom = new QFrame(pnlTitle);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    pnlBottom->setFixedHeight(70);
    auto* buttons = new QHBoxLayout(pnlBottom);
    buttons->addStretch(1);
    btnCancel = new QPushButton(pnlBottom);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setMinimumSize(150, 35);
    btnApply = new QPushButton(pnlBottom);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    btnApply->setMinimumSize(150, 35);
    buttons->addWidget(btnCancel);
    buttons->addSpacing(32);
    buttons->addWidget(btnApply);
    root->addWidget(pnlBottom);

    // The lists report every change of the current row, whether by mouse, keyboard or code. The
    // selector uses activated, which is sent only for a choice by the user, so setCurrentIndex in
    // FillFamilies does not refill the new-model list.
    connect(lsbCurrentModel, &QListWidget::currentRowChanged, this,
            &TFrameChangeModel::lsbCurrentModelItemClick);
    connect(lsbNewModel, &QListWidget::currentRowChanged, this, &TFrameChangeModel::lsbNewModelItemClick);
    connect(cbSelectFamily, &QComboBox::activated, this, &TFrameChangeModel::cbSelectFamilyClick);
    connect(btnApply, &QPushButton::clicked, this, &TFrameChangeModel::btnApplyClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrameChangeModel::btnCancelClick);

    TranslateCaptions();
    // The parameter has the same name and has been moved from, hence this->. With variants A, B
    // and C and the device in B, shownCodes gets all three, the current lists get B, and the new
    // lists get A and C.
    for (const std::shared_ptr<PAInformation>& variant : std::as_const(*this->hardwareVariants)) {
        shownCodes.append(variant->GetIdentification());
        if (IsCurrentVariant(*variant)) {
            currentTexts.append(CModelConversion::ItemText(*variant));
            currentDescriptions.append(DescriptionOf(*variant));
        } else {
            newTexts.append(CModelConversion::ItemText(*variant));
            newDescriptions.append(DescriptionOf(*variant));
            newEntries.append(variant);
        }
    }
    // Without conversion entries there is no other family to pick, so the selector stays hidden.
    if (!this->modelConversions->isEmpty()) {
        FillFamilies();
    }
}

void TFrameChangeModel::SetMainForm(TFormMain* form) { mainForm = form; }

void TFrameChangeModel::SetConversionFolder(const QString& folder) { s_conversionFolder = folder; }

QFrame* TFrameChangeModel::Panel(QWidget* parent, const QString& name)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFixedWidth(kColumnWidth);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 4, 0, 4);
    auto* caption = new QLabel(panel);
    caption->setProperty("groupCaption", true);
    caption->setWordWrap(true);
    layout->addWidget(caption);
    // Kept in order of creation, since TranslateCaptions finds each caption by its index.
    captions.append(caption);
    return panel;
}

QListWidget* TFrameChangeModel::List(QWidget* parent, const QString& name)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    // A long model name wraps inside the column instead of hiding behind a horizontal scroll.
    list->setWordWrap(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setResizeMode(QListView::Adjust);
    return list;
}

// Adds up the heights of the laid-out rows and fixes the list at that height plus its frame. Two
// rows of 17 with a frame width of 1 give 34 + 2 = 36.
void TFrameChangeModel::FitCurrentModelToRows()
{
    // Forces the layout now; otherwise visualItemRect could still give the heights from before the
    // last change of rows.
    lsbCurrentModel->doItemsLayout();
    int rows = 0;
    for (int i = 0; i < lsbCurrentModel->count(); ++i) {
        rows += lsbCurrentModel->visualItemRect(lsbCurrentModel->item(i)).height();
    }
    // An empty box keeps the height of one line.
    const int height = std::max(rows, lsbCurrentModel->fontMetrics().height()) + 2 * lsbCurrentModel->frameWidth();
    // Sets the height only when it differs, so a repeated call does not start another round of
    // layout.
    if (lsbCurrentModel->maximumHeight() != height || lsbCurrentModel->minimumHeight() != height) {
        lsbCurrentModel->setFixedHeight(height);
    }
}

bool TFrameChangeModel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lsbCurrentModel && event->type() == QEvent::Resize) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        // Fitting changes only the height, and that brings a further resize event. Comparing
        // widths stops this second event from fitting the list again.
        if (resize->size().width() != resize->oldSize().width()) {
            FitCurrentModelToRows();
        }
    }
    return QFrame::eventFilter(watched, event);
}

// Compares the entry's decimal type value with the cached value of its type register. The value is
// read at each call, so the answer can change while the frame is open.
bool TFrameChangeModel::IsCurrentVariant(const PAInformation& entry) const
{
    bool ok = false;
    const qlonglong typeValue = entry.GetHardwareTypeValue().toLongLong(&ok, 10);
    // A type value that is not a number names no variant the device can be in.
    if (!ok) {
        return false;
    }
    // The register counts as unsigned 16 bits, 0 to 65535. A cached -1 becomes 65535 and so
    // matches the type value "65535" but not "-1".
    const auto cached =
        static_cast<uint16_t>(CRegistersLogicController::GetValue(entry.GetHardwareTypeAddress()));
    return static_cast<qlonglong>(cached) == typeValue;
}

// Collects the family identifiers, variants first and then conversions, and adds the product names
// the catalogue has for them. The order matters because cbSelectFamilyClick takes index 0 for the
// variants.
void TFrameChangeModel::FillFamilies()
{
    QList<int32_t> families;
    for (const SharedList<PAInformation>& entries : {hardwareVariants, modelConversions}) {
        // Only neighbours are compared, so entries of one family must stand together: 7, 7, 9
        // gives 7 and 9. The comparison starts afresh for the second list.
        int32_t previous = 0;
        for (const std::shared_ptr<PAInformation>& entry : std::as_const(*entries)) {
            if (entry->GetDeviceIdentifier() != previous) {
                families.append(entry->GetDeviceIdentifier());
            }
            previous = entry->GetDeviceIdentifier();
        }
    }
    const SharedList<Device> catalogue = CDescriptionsController::GetDeviceList();
    for (const int32_t family : families) {
        if (!catalogue) {
            break;
        }
        for (const std::shared_ptr<Device>& device : std::as_const(*catalogue)) {
            if (device->GetIdentification().GetDeviceIdentifier() == family) {
                cbSelectFamily->addItem(device->GetAbout().GetProductName());
            }
        }
    }
    cbSelectFamily->setCurrentIndex(0);
    pnlSelectFamily->show();
}

// Sets the title, the captions and the buttons. Model texts and descriptions were translated when
// their lists were built and stay as they are.
void TFrameChangeModel::TranslateCaptions()
{
    lblTitle->setText(Text(kTextTitle).toUpper());
    const int numbers[] = {kTextCurrentModel, kTextFamily, kTextNewModel, kTextCurrentDescription,
                           kTextNewDescription};
    // Bounded by both lengths, so a missing caption or number is never read.
    for (qsizetype i = 0; i < captions.size() && i < static_cast<qsizetype>(std::size(numbers)); ++i) {
        captions.at(i)->setText(Text(numbers[i]).toUpper());
    }
    btnCancel->setText(Text(kTextCancel).toUpper());
    btnApply->setText(Text(kTextApply).toUpper());
}

void TFrameChangeModel::FillList(QListWidget* list, const QStringList& texts, const QStringList& descriptions,
                                 QLabel* description)
{
    {
        // Holds back the row changes of clearing and refilling, so no handler runs on a
        // half-filled list. The block ends before setCurrentRow, whose signal is wanted.
        const QSignalBlocker blocker(list);
        list->clear();
        list->addItems(texts);
    }
    if (!texts.isEmpty()) {
        list->setCurrentRow(0);
        if (!descriptions.isEmpty()) {
            description->setText(descriptions.constFirst());
        }
    }
}

void TFrameChangeModel::ShowModelLists()
{
    FillList(lsbCurrentModel, currentTexts, currentDescriptions, lblCurrentModelDescription);
    // Has to follow FillList, since the height is taken from the rows now in the list.
    FitCurrentModelToRows();
    FillList(lsbNewModel, newTexts, newDescriptions, lblNewModelDescription);
}

// Looks up the current variant's code and texts, then asks CModelConversion for newer firmware. If
// no variant matches, the code goes in empty.
bool TFrameChangeModel::ShowNewestFirmware()
{
    const Device current = CConfigurationController::GetCurrentDevice();
    QString code;
    QString text;
    QString description;
    for (const std::shared_ptr<PAInformation>& variant : std::as_const(*hardwareVariants)) {
        if (IsCurrentVariant(*variant)) {
            code = variant->GetIdentification();
            text = CModelConversion::ItemText(*variant);
            description = DescriptionOf(*variant);
            break;
        }
    }
    const CModelConversion::TChoice choice =
        CModelConversion::ChooseNewestFirmware(code, current, CDescriptionsController::GetDeviceList());
    // Nothing in the frame has been written up to here, so the caller can still show the normal
    // lists after false.
    if (choice.kind != CModelConversion::TChoice::Kind::NewFirmware) {
        return false;
    }
    if (text.isEmpty()) {
        // A model without variants: the product itself.
        const About about = choice.newDevice->GetAbout();
        text = about.GetProductName() + QStringLiteral(" - ") +
               CTranslationController::Translate(about.GetComercialName());
        description = CTranslationController::Translate(about.GetDescription());
    }
    // From now on Apply uses the stored choice and ignores the row's entry, which is why
    // newEntries can be emptied. The flag is not reset, so the frame stays in this mode.
    newestFirmwareOnly = true;
    newestFirmwareChoice = choice;
    newTexts = {text};
    newDescriptions = {description};
    newEntries.clear();
    pnlSelectFamily->hide();
    FillList(lsbNewModel, newTexts, newDescriptions, lblNewModelDescription);
    return true;
}

void TFrameChangeModel::lsbCurrentModelItemClick(int index)
{
    // The row is -1 when the list has no current item; the description then stays as it is.
    if (index >= 0 && index < currentDescriptions.size()) {
        lblCurrentModelDescription->setText(currentDescriptions.at(index));
    }
}

void TFrameChangeModel::lsbNewModelItemClick(int index)
{
    if (index >= 0 && index < newDescriptions.size()) {
        lblNewModelDescription->setText(newDescriptions.at(index));
    }
}

// Rebuilds the new-model side from the variants for index 0 and from the conversion entries for
// any other index. Texts, descriptions and entries are appended together, so one row number fits
// all three.
void TFrameChangeModel::cbSelectFamilyClick()
{
    newTexts.clear();
    newDescriptions.clear();
    newEntries.clear();
    shownCodes.clear();
    const bool variants = cbSelectFamily->currentIndex() == 0;
    const SharedList<PAInformation>& entries = variants ? hardwareVariants : modelConversions;
    for (const std::shared_ptr<PAInformation>& entry : std::as_const(*entries)) {
        shownCodes.append(entry->GetIdentification());
        // The current variant is left out of the offer, but its code is still in shownCodes.
        // Conversion entries are not filtered.
        if (!variants || !IsCurrentVariant(*entry)) {
            newTexts.append(CModelConversion::ItemText(*entry));
            newDescriptions.append(DescriptionOf(*entry));
            newEntries.append(entry);
        }
    }
    {
        const QSignalBlocker blocker(lsbNewModel);
        lsbNewModel->clear();
        lsbNewModel->addItems(newTexts);
    }
    if (!newTexts.isEmpty()) {
        lsbNewModel->setCurrentRow(0);
        lblNewModelDescription->setText(newDescriptions.constFirst());
    }
}

void TFrameChangeModel::btnApplyClick()
{
    const QListWidgetItem* selected = lsbNewModel->currentItem();
    // An item can be current without being selected, for example after a Ctrl-click; Apply then
    // does nothing.
    if (selected == nullptr || !selected->isSelected()) {
        return;
    }
    const QString itemText = selected->text();
    // The product is found from the entry's own description: the translated text shown need not
    // begin with the product's name.
    const int row = lsbNewModel->row(selected);
    // The stored firmware choice comes first, then the entry of the row. The shown text is
    // searched only when the row has no entry.
    const CModelConversion::TChoice choice =
        newestFirmwareOnly ? newestFirmwareChoice
        : row >= 0 && row < newEntries.size()
            ? CModelConversion::ChooseEntry(*newEntries.at(row), CConfigurationController::GetCurrentDevice(),
                                            CDescriptionsController::GetDeviceList())
            : CModelConversion::Choose(itemText, CConfigurationController::GetCurrentDevice(),
                                       CDescriptionsController::GetDeviceList());
    // This and the later early returns leave the frame open, so the user can pick another model or
    // cancel.
    if (choice.kind == CModelConversion::TChoice::Kind::None) {
        ShowMessage(Text(kTextNoDescription).arg(choice.targetProduct));
        return;
    }
    // Another variant starts from the description's defaults: what the user set is lost, so they agree
    // first.
    if (choice.kind == CModelConversion::TChoice::Kind::VariantDefaults) {
        TDialog question(this, false, 0, 1);
        question.SetTexts(QStringLiteral("Orvalis"), Text(kTextVariantDefaults), QString());
        if (question.exec() != TDialog::kResultPositive) {
            return;
        }
    }
    CModelConversion::TDescriptionCopy copy;
    if (mainForm) {
        // The callbacks hold a weak pointer. If the form is gone when they run, get gives an empty
        // Device and set does nothing.
        QPointer<TFormMain> form = mainForm;
        copy.get = [form] { return form ? form->CurrentDeviceCopy() : Device(); };
        copy.set = [form](const Device& device) {
            if (form) {
                form->SetCurrentDeviceCopy(device);
            }
        };
    }
    CModelConversion::TFailure failure;
    CModelConversion::TNotCarriedList notCarried;
    const int result = CModelConversion::Apply(
        choice, hardwareVariants, modelConversions,
        s_conversionFolder.isEmpty() ? CModelConversion::ConversionFolder() : s_conversionFolder, copy,
        failure, &notCarried);
    if (result == CModelConversion::kConversionTableUnreadable) {
        // For this result the failure carries the table in registerId and the reason in value, not
        // a register and its value.
        ShowMessage(Text(kTextTableUnreadable).arg(failure.registerId, failure.value));
        return;
    }
    if (result != CModelConversion::kConversionOk) {
        ShowMessage(Text(kTextConversionFailed).arg(failure.registerId, failure.value));
        return;
    }
    // Done only after success and before the host closes. The notice is also set when every value
    // was carried over, and is then an empty list.
    if (mainForm) {
        mainForm->SetConversionTarget(itemText.toUtf8());
        mainForm->SetConversionNotice(NotCarriedLines(notCarried));
    }
    CloseHost();
}

void TFrameChangeModel::btnCancelClick()
{
    if (mainForm) {
        // An empty target takes the place of the item text Apply would leave, so no model chosen
        // earlier remains there.
        mainForm->SetConversionTarget(QByteArray());
    }
    CloseHost();
}

void TFrameChangeModel::ShowMessage(const QString& text)
{
    TDialog dialog(this, false, 3, 1);
    dialog.SetTexts(QStringLiteral("Orvalis"), text, QStringLiteral("ok"));
    (void)dialog.exec();
    // Written once the user has closed the dialog, because exec() waits for that.
    CLogController::Log(text);
}

// Closes through the main form while it exists, otherwise through the static call. Both button
// handlers call this last; keep it so, since the frame itself sits in the host being closed.
void TFrameChangeModel::CloseHost()
{
    if (mainForm) {
        mainForm->CloseAuxForm();
    } else {
        TFormAux::CloseAuxForm();
    }
}
