/*
 * Builds the screen on which a device model is chosen for offline configuration. The constructor
 * lays out the widgets and takes the newest descriptions; BuildTiles turns these into tiles in two
 * groups and selects the first visible one. SelectTile makes the tile's device current and has
 * ShowDeviceInfo fill the description pane and the variant buttons, whose ids index
 * variantHardwareTypeValues. A search text takes the same path after a delay, since the timer ends
 * in BuildTiles. btnProceedClick passes the chosen variant and a set of callbacks to
 * COfflineBuild::Proceed, which reports back through them.
 */
#include "ui/connections/TFrameSelectDevice.h"

#include <QtCore/QTimer>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QVBoxLayout>

#include "model/readers/CDescriptionsController.h"
#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "ui/connections/CConnectionNotices.h"
#include "ui/connections/CModelSelection.h"
#include "ui/main/TFormMain.h"
#include "ui/tools/TFExternalModules.h"

namespace {
constexpr int kRightWidth = 360;
constexpr int kGroupCaptionHeight = 25;
constexpr int kVariantHeight = 40;
constexpr int kModelPanelLimit = 300;
// Quiet time after the last change of the search text before the tiles are rebuilt.
constexpr int kFilterDelayMs = 500;
constexpr int kStateSelectDevice = 2;

QString Text(int number) { return CTranslationController::GetText(number); }

// The main window's modules window as the offline build uses it; without a main window (tests of the
// screen alone) a rack of its own stands in and is taken as it stands.
class TMainModulesWindow : public COfflineBuild::IModulesWindow
{
public:
    int SetSlotCount(int count) override { return Rack().SetSlotCount(count); }
    // Without a main window there is no list to fill, so the modules are dropped.
    void LoadCompatibleModules(const std::vector<STModuleInfo>& modules) override
    {
        if (TFExternalModules* window = Window()) {
            window->LoadCompatibleModules(modules);
        }
    }
    void SetModuleDescriptions(const COfflineBuild::ModuleDescriptions& descriptions) override
    {
        if (TFExternalModules* window = Window()) {
            window->moduleDescriptions = descriptions;
        }
    }
    // Reduces the dialog's outcome to two values: 1 for accepted, kModulesCancelled for anything
    // else. With no window to show, the rack counts as accepted.
    int ShowModal() override
    {
        TFExternalModules* window = Window();
        if (window == nullptr) {
            return 1;
        }
        return window->ShowModal() == QDialog::Accepted ? 1 : COfflineBuild::kModulesCancelled;
    }
    // Returns the rack by value, so the caller's slots stay as they were when the rack changes
    // later. The cast is needed because Rack() hands out a mutable reference and is therefore not
    // const.
    CSlots GetSlots() const override { return const_cast<TMainModulesWindow*>(this)->Rack(); }

private:
    // Asked anew on each call instead of being kept, so the adapter follows FormMain as it is at
    // that moment.
    static TFExternalModules* Window()
    {
        return FormMain != nullptr ? FormMain->FormExternalModules() : nullptr;
    }
    CSlots& Rack()
    {
        if (TFExternalModules* window = Window()) {
            return window->Rack();
        }
        return m_rack;
    }

    // Stands in for the window's rack while Window() gives null; its slots are not carried over to
    // a window that appears later.
    CSlots m_rack;
};
} // namespace

// Leaves the tiles unbuilt: their rows depend on the viewport width, which is not settled before
// the screen is laid out. BuildTiles has to run afterwards to show models and make a selection.
TFrameSelectDevice::TFrameSelectDevice(QWidget* owner)
    : TScreenFrame(QStringLiteral("TFrameSelectDevice"), owner)
    , m_defaultModulesWindow(std::make_unique<TMainModulesWindow>())
{
    setObjectName(QStringLiteral("TFrameSelectDevice"));
    // A plain pointer beside the owning one: the adapter lives as long as m_defaultModulesWindow
    // holds it.
    m_modulesWindow = m_defaultModulesWindow.get();
    resize(1135, 482);
    // Without this attribute a plain QWidget subclass does not paint the background its style
    // sheet sets.
    setAttribute(Qt::WA_StyledBackground, true);
    // The selectors match object names and the dynamic properties groupCaption and tileRow, so
    // renaming one of these where it is set silently loses its style.
    setStyleSheet(QStringLiteral(
        "#TFrameSelectDevice, #pnlAllDevicesX, #pnlDevices, #listboxPAs { background: #FFFFFF; }"
        "#panelKarvoDevices, #panelSpecialDevices, #pnlModel { background: #F4F8FB; border-radius: 14px; }"
        "QLabel[groupCaption=\"true\"] { color: #0070BD; font-weight: bold; }"
        "QFrame[tileRow=\"true\"] { background: transparent; }"
        "QScrollArea { border: none; background: transparent; }"
        "#EditDevice { border: none; background: #FFFFFF; }"));

    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    pnlAllDevicesX = new QFrame(this);
    pnlAllDevicesX->setObjectName(QStringLiteral("pnlAllDevicesX"));
    root->addWidget(pnlAllDevicesX);
    auto* columns = new QHBoxLayout(pnlAllDevicesX);
    columns->setContentsMargins(10, 10, 10, 10);
    columns->setSpacing(10);

    pnlAllDevices = new QScrollArea(pnlAllDevicesX);
    pnlAllDevices->setObjectName(QStringLiteral("pnlAllDevices"));
    pnlAllDevices->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pnlAllDevices->setWidgetResizable(true);
    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns it.
    pnlDevices = new QFrame();
    pnlDevices->setObjectName(QStringLiteral("pnlDevices"));
    auto* devicesLayout = new QVBoxLayout(pnlDevices);
    devicesLayout->setContentsMargins(0, 0, 0, 0);
    devicesLayout->setSpacing(10);
    for (QFrame** group : {&panelKarvoDevices, &panelSpecialDevices}) {
        *group = new QFrame(pnlDevices);
        auto* layout = new QVBoxLayout(*group);
        layout->setContentsMargins(10, 4, 10, 10);
        layout->setSpacing(0);
        devicesLayout->addWidget(*group);
    }
    panelKarvoDevices->setObjectName(QStringLiteral("panelKarvoDevices"));
    panelSpecialDevices->setObjectName(QStringLiteral("panelSpecialDevices"));
    lblKarvoDevices = new QLabel(panelKarvoDevices);
    lblSpecialDevices = new QLabel(panelSpecialDevices);
    // The captions enter their layouts before any row does, so the rows NewRow appends later lie
    // below them.
    for (QLabel* caption : {lblKarvoDevices, lblSpecialDevices}) {
        caption->setProperty("groupCaption", true);
        caption->setAlignment(Qt::AlignCenter);
        caption->setFixedHeight(kGroupCaptionHeight);
        caption->parentWidget()->layout()->addWidget(caption);
    }
    // Takes up the spare height, keeping both groups at the top when the tiles do not fill the
    // area.
    devicesLayout->addStretch(1);
    pnlAllDevices->setWidget(pnlDevices);
    columns->addWidget(pnlAllDevices, 1);

    pnlRight = new QFrame(pnlAllDevicesX);
    pnlRight->setObjectName(QStringLiteral("pnlRight"));
    pnlRight->setFixedWidth(kRightWidth);
    auto* right = new QVBoxLayout(pnlRight);
    right->setContentsMargins(0, 0, 0, 0);
    pnlModel = new QFrame(pnlRight);
    pnlModel->setObjectName(QStringLiteral("pnlModel"));
    auto* model = new QVBoxLayout(pnlModel);
    model->setContentsMargins(10, 4, 10, 8);
    lblModel = new QLabel(pnlModel);
    lblModel->setProperty("groupCaption", true);
    lblModel->setAlignment(Qt::AlignCenter);
    model->addWidget(lblModel);
    AdvScrollBox1 = new QScrollArea(pnlModel);
    AdvScrollBox1->setObjectName(QStringLiteral("AdvScrollBox1"));
    AdvScrollBox1->setWidgetResizable(true);
    AdvScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listboxPAs = new QFrame();
    listboxPAs->setObjectName(QStringLiteral("listboxPAs"));
    // The layout installs itself on its parent, and ShowDeviceInfo reaches it through
    // listboxPAs->layout(). It has to be there before the frame goes into the scroll area.
    new QVBoxLayout(listboxPAs);
    AdvScrollBox1->setWidget(listboxPAs);
    model->addWidget(AdvScrollBox1);
    variantButtons = new QButtonGroup(this);
    right->addWidget(pnlModel);
    EditDevice = new QTextEdit(pnlRight);
    EditDevice->setObjectName(QStringLiteral("EditDevice"));
    EditDevice->setReadOnly(true);
    right->addWidget(EditDevice, 1);
    columns->addWidget(pnlRight);

    timerFilter = new QTimer(this);
    timerFilter->setSingleShot(true);
    timerFilter->setInterval(kFilterDelayMs);
    connect(timerFilter, &QTimer::timeout, this, &TFrameSelectDevice::timerFilterTimer);
    // idClicked comes from a user's click, not from setChecked. Code that checks a button itself
    // therefore calls listboxPAsClick as well.
    connect(variantButtons, &QButtonGroup::idClicked, this, [this](int) { listboxPAsClick(); });

    // BuildTiles works from this list and does not ask the controller again, so a rebuild alone
    // does not pick up newly loaded descriptions.
    newestModels = KeepNewestVersions(CDescriptionsController::GetDeviceList());
    TranslateCaptions();
}

TFrameSelectDevice::~TFrameSelectDevice() = default;

void TFrameSelectDevice::RegisterScreen()
{
    TScreenFrames::SetFactory(kStateSelectDevice,
                              [](TFormMain& main) -> TScreenFrame* { return new TFrameSelectDevice(&main); });
}

// Covers the fixed captions alone. Tile titles, tooltips and the description are translated while
// they are built, so they keep their language until BuildTiles runs again.
void TFrameSelectDevice::TranslateCaptions()
{
    lblModel->setText(Text(kTextModel));
    lblKarvoDevices->setText(Text(kTextMakerModels));
    lblSpecialDevices->setText(Text(kTextSpecialModels));
}

SharedList<Device> TFrameSelectDevice::KeepNewestVersions(const SharedList<Device>& descriptions)
{
    return CModelSelection::KeepNewestVersions(descriptions);
}

void TFrameSelectDevice::Log(const QString& text)
{
    if (FormMain != nullptr) {
        FormMain->WriteLog(text);
    }
}

void TFrameSelectDevice::SetMainCaption(const QString& caption)
{
    if (FormMain != nullptr) {
        FormMain->SetSelectDeviceCaption(caption);
    }
}

// Appends an empty row to the group's layout. Its one stretch has to stay last: BuildTiles inserts
// the tiles in front of it, which packs them to the left.
QFrame* TFrameSelectDevice::NewRow(QWidget* group, QVBoxLayout* layout, const QString& name)
{
    auto* row = new QFrame(group);
    row->setObjectName(name);
    row->setProperty("tileRow", true);
    row->setFixedHeight(TFrameDeviceImage::kHeight);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    rowLayout->addStretch(1);
    layout->addWidget(row);
    return row;
}

void TFrameSelectDevice::BuildTiles()
{
    // A rebuild asked for while one runs waits until it has ended.
    if (m_building) {
        // A flag, not a counter: several requests during one build end in a single further build.
        m_rebuildPending = true;
        return;
    }
    m_building = true;
    if (m_search.isEmpty()) {
        ShowClearFilter(false);
    }
    // The 20 are the left and right margins of 10 in a group's layout. m_builtWidth keeps the full
    // viewport width instead, because resizeEvent compares it with that.
    const int width = pnlAllDevices->viewport()->width() - 20;
    m_builtWidth = pnlAllDevices->viewport()->width();
    for (std::vector<QFrame*>* rows : {&deviceRows, &specialRows}) {
        for (QFrame* row : *rows) {
            // Deleting a row deletes the tiles in it, so the pointers in modelTiles dangle until
            // the clear below. Nothing in between may read that list.
            delete row;
        }
        rows->clear();
    }
    modelTiles.clear();
    // Shared by both groups: the first visible tile of the ordinary group is selected, or that of
    // the special group if the ordinary one shows none. With no match at all, the earlier
    // selection and its description stay.
    bool first = true;
    struct TGroup
    {
        QFrame* panel;
        std::vector<QFrame*>* rows;
        const char* prefix;
        bool special;
    };
    for (const TGroup& group : {TGroup{panelKarvoDevices, &deviceRows, "Panel_Device_", false},
                                TGroup{panelSpecialDevices, &specialRows, "Panel_S_Device_", true}}) {
        auto* layout = static_cast<QVBoxLayout*>(group.panel->layout());
        std::vector<std::shared_ptr<Device>> members;
        for (const std::shared_ptr<Device>& description : *newestModels) {
            if (description->GetAbout().GetSpecialVersion() != group.special) {
                continue;
            }
            const QString name = CTranslationController::Translate(description->GetAbout().GetProductName());
            // Expansion modules are left out of the ordinary group alone; one marked as a special
            // version still gets a tile.
            if (!group.special && CModelSelection::IsExpansionModule(*description)) {
                Log(name + QStringLiteral(" not loaded. Type: ") +
                    QString::number(description->GetIdentification().GetModuleType()));
                continue;
            }
            members.push_back(description);
        }
        // Runs parallel to members, and so does rowOf below: the same index means the same
        // description in all three. Hidden members stay in the lists, so they get a tile and a row
        // too.
        std::vector<bool> visible;
        visible.reserve(members.size());
        for (const std::shared_ptr<Device>& description : members) {
            visible.push_back(MatchesSearch(*description));
        }
        const std::vector<int> rowOf = CModelSelection::TileRows(width, visible);
        // The last entry gives the highest row. For example, rows {0, 0, 1} make two row frames. A
        // group without members still gets one empty row, which stays unseen because its panel is
        // hidden.
        const int rowCount = rowOf.empty() ? 1 : rowOf.back() + 1;
        for (int r = 0; r < rowCount; ++r) {
            group.rows->push_back(
                NewRow(group.panel, layout, QLatin1String(group.prefix) + QString::number(r)));
        }
        bool anyVisible = false;
        for (size_t i = 0; i < members.size(); ++i) {
            const Device& description = *members.at(i);
            const QString name = CTranslationController::Translate(description.GetAbout().GetProductName());
            Log(QStringLiteral("Device: ") + name);
            QFrame* row = group.rows->at(static_cast<size_t>(rowOf.at(i)));
            auto* tile = new TFrameDeviceImage(row);
            // The size before the push is the tile's index in modelTiles and runs on across the
            // groups: after five ordinary tiles the first special one gets 5. SelectTile tells
            // tiles apart by this number, so it must be unique.
            tile->Tag = static_cast<int>(modelTiles.size());
            tile->setObjectName(QStringLiteral("Frame_Device_") + QString::number(tile->Tag));
            tile->pnlDevice->setText(name);
            const QString tag = description.GetAbout().GetTagName();
            tile->pnlTagName->setText(tag);
            // A tag that only repeats the title, or the blank of a description without one, says nothing.
            tile->pnlTagName->setVisible(!tag.trimmed().isEmpty() && tag.trimmed() != name);
            tile->lblBottom->clear();
            tile->lblBottom->hide();
            tile->SetPicture(description.GetAbout().GetImgColor());
            tile->description = description;
            tile->setToolTip(CTranslationController::Translate(description.GetAbout().GetComercialName()));
            tile->pnlGroup->hide();
            tile->SetSelected(false);
            tile->SetOwnerScreen(this);
            auto* rowLayout = static_cast<QHBoxLayout*>(row->layout());
            // count() - 1 is the position of the trailing stretch: the first tile goes in at 0,
            // the second at 1, and the stretch moves on behind them.
            rowLayout->insertWidget(rowLayout->count() - 1, tile);
            modelTiles.push_back(tile);
            if (visible.at(i)) {
                anyVisible = true;
                if (first) {
                    first = false;
                    // The tile must already be in modelTiles here, since SelectTile sets the marks
                    // by walking that list.
                    SelectTile(tile);
                }
            } else {
                tile->hide();
            }
        }
        // Hides the caption together with the tiles when nothing in the group matches.
        group.panel->setVisible(anyVisible);
    }
    m_building = false;
    if (m_rebuildPending) {
        m_rebuildPending = false;
        // Runs from the event loop after this call has returned, not as a nested call. With this
        // as context, the rebuild is dropped if the screen is destroyed first.
        QTimer::singleShot(0, this, &TFrameSelectDevice::BuildTiles);
    }
}

bool TFrameSelectDevice::MatchesSearch(const Device& device) const
{
    // An empty search matches everything and spares fetching the interface structure of each
    // device.
    if (m_search.isEmpty()) {
        return true;
    }
    return CModelSelection::MatchesSearch(m_search, device,
                                          CDescriptionsController::GetInterfaceStructure(device));
}

void TFrameSelectDevice::edtSearchChange(const QString& text)
{
    m_search = text;
    ShowClearFilter(!text.isEmpty());
    // Starting a running timer begins its interval again. With changes at 0 and 300 ms the tiles
    // are rebuilt once, at about 800 ms.
    timerFilter->start();
}

// The label belongs to the surrounding window, not to this screen, so it is looked up by name;
// where there is none, nothing happens.
void TFrameSelectDevice::ShowClearFilter(bool shown)
{
    if (QWidget* top = window()) {
        if (auto* clear = top->findChild<QLabel*>(QStringLiteral("lbClearFilter"))) {
            clear->setVisible(shown);
        }
    }
}

void TFrameSelectDevice::timerFilterTimer()
{
    // Matters when this is called directly: a countdown still running would otherwise rebuild the
    // tiles a second time.
    timerFilter->stop();
    BuildTiles();
}

// Marks this tile, unmarks the others and makes its device the current one, which btnProceedClick
// later reads back from the controller.
void TFrameSelectDevice::SelectTile(TFrameDeviceImage* tile)
{
    for (TFrameDeviceImage* each : modelTiles) {
        each->SetSelected(each->Tag == tile->Tag);
    }
    (void)CConfigurationController::SetCurrentDevice(tile->description);
    modelCaption = tile->pnlDevice->text();
    SetMainCaption(modelCaption);
    // Has to come before ShowDeviceInfo, which replaces it with the first variant's text if the
    // model has variants. In the reverse order the model name would overwrite the variant.
    selectionCaption = modelCaption;
    ShowDeviceInfo(tile->description);
}

void TFrameSelectDevice::ShowDeviceInfo(const Device& device)
{
    const About about = device.GetAbout();
    EditDevice->clear();
    // The texts are escaped so that characters such as < or & appear as written. Passing them in
    // one arg call also keeps a %1 inside a text from being taken for a placeholder.
    const QString html =
        QStringLiteral("<div style=\"font-size:13pt; font-weight:bold;\">%1</div>"
                       "<p style=\"font-size:10pt;\"><b>%2</b>%3</p><br>"
                       "<p style=\"font-size:10pt;\"><b>%4</b></p><p style=\"font-size:10pt;\">%5</p>")
            .arg(CTranslationController::Translate(about.GetComercialName()).toHtmlEscaped(),
                 Text(kTextFirmwareVersion).toHtmlEscaped(),
                 QString::number(device.GetIdentification().GetFirmwareVersion()),
                 Text(kTextDescription).toHtmlEscaped(),
                 CTranslationController::Translate(about.GetDescription()).toHtmlEscaped());
    EditDevice->setHtml(html);

    // buttons() returns a list of its own, so removing from the group does not disturb the loop.
    // The old buttons must go before the new ones take ids from 0 again.
    for (QAbstractButton* button : variantButtons->buttons()) {
        variantButtons->removeButton(button);
        delete button;
    }
    const CModelSelection::TVariants variants =
        CModelSelection::Variants(CDescriptionsController::GetInterfaceStructure(device));
    // Kept in the order of the items, so a button's id finds its hardware type in btnProceedClick.
    variantHardwareTypeValues = variants.hardwareTypeValues;
    int modelHeight = kVariantHeight;
    for (qsizetype i = 0; i < variants.items.size(); ++i) {
        auto* item = new QRadioButton(variants.items.at(i), listboxPAs);
        item->setObjectName(QStringLiteral("variant_") + QString::number(i));
        item->setMinimumHeight(kVariantHeight - 10);
        listboxPAs->layout()->addWidget(item);
        variantButtons->addButton(item, static_cast<int>(i));
        // Growth stops once the limit is reached or passed. Three variants give 40 + 3 * 40 = 160,
        // plus 25 for the caption, so 185. From seven on it stays at 320 + 25 = 345 and the list
        // scrolls.
        if (modelHeight < kModelPanelLimit) {
            modelHeight += kVariantHeight;
        }
    }
    pnlModel->setFixedHeight(modelHeight + kGroupCaptionHeight);
    // A model without variants has nothing to choose: no caption over an empty list.
    pnlModel->setVisible(!variants.items.isEmpty());
    if (!variants.items.isEmpty()) {
        variantButtons->button(0)->setChecked(true);
    }
    // Called directly because setChecked raises no idClicked. Without variants it returns at once
    // and the model name stays the caption.
    listboxPAsClick();
}

void TFrameSelectDevice::listboxPAsClick()
{
    const int index = SelectedVariant();
    if (index < 0) {
        return;
    }
    selectionCaption = variantButtons->button(index)->text();
    SetMainCaption(selectionCaption);
}

QStringList TFrameSelectDevice::VariantItems() const
{
    QStringList items;
    for (QAbstractButton* button : variantButtons->buttons()) {
        items << button->text();
    }
    return items;
}

// Gives -1 when no button is checked, as for a model without variants.
int TFrameSelectDevice::SelectedVariant() const { return variantButtons->checkedId(); }

// An index without a button is ignored and the present choice stays.
void TFrameSelectDevice::SelectVariant(int index)
{
    if (QAbstractButton* button = variantButtons->button(index)) {
        button->setChecked(true);
        listboxPAsClick();
    }
}

void TFrameSelectDevice::TileActivated(TFrameDeviceImage* tile)
{
    (void)tile;
    // Goes on with the current selection and does not read the tile passed in, so that tile has to
    // be selected beforehand.
    btnProceedClick();
}

void TFrameSelectDevice::btnProceedClick()
{
    const int variant = SelectedVariant();
    // Stays empty for a model without variants; the upper bound also covers an item that has no
    // hardware type value.
    const QString hardwareType = variant >= 0 && variant < variantHardwareTypeValues.size()
                                     ? variantHardwareTypeValues.at(variant)
                                     : QString();
    modelHasRack = CConfigurationController::GetCurrentDevice().HasRack();
    // The hooks carry the questions, notices, logging and hand-over, so the build itself needs no
    // knowledge of this screen.
    COfflineBuild::TProceedHooks hooks;
    hooks.askRack = [this] {
        return CConnectionNotices::AskYesNoOrClose(this, Text(kTextRackCaption), Text(kTextRackQuestion));
    };
    hooks.modulesWindow = m_modulesWindow;
    hooks.tellNoModules = [this] { CConnectionNotices::ShowNotice(this, Text(kTextNoModuleDescription)); };
    hooks.reportError = [this](int code, const QString& text) {
        // The text is used for kBuildNotANumber alone; any other code leads to the password
        // notice.
        CConnectionNotices::ShowNotice(this, code == COfflineBuild::kBuildNotANumber
                                                 ? Text(kTextNotANumber).arg(text)
                                                 : Text(kTextBadPassword));
    };
    // Copied before the build starts, so the configuration screen gets the name chosen here even
    // if selectionCaption changes while a dialog is open.
    const QString caption = selectionCaption;
    hooks.handOver = [caption](const Device& device) {
        if (FormMain != nullptr) {
            FormMain->SetCurrentDeviceCopy(device);
            FormMain->ShowOfflineConfigurationScreen(caption);
        }
    };
    hooks.log = [this](const QString& line) { Log(line); };
    (void)COfflineBuild::Proceed(hardwareType, CDescriptionsController::GetDeviceList(), hooks);
}

void TFrameSelectDevice::resizeEvent(QResizeEvent* event)
{
    TScreenFrame::resizeEvent(event);
    // The tiles follow the width of their area once the screen has its place.
    if (m_builtWidth >= 0 && pnlAllDevices->viewport()->width() != m_builtWidth) {
        // Put off until the resize has been handled, because a rebuild deletes and creates widgets
        // inside the area being laid out.
        QTimer::singleShot(0, this, [this] {
            // Several resizes can queue several calls. Going from 700 to 740 to 760 queues two:
            // the first builds for 760 and stores it, and the second finds the width unchanged and
            // does nothing.
            if (pnlAllDevices->viewport()->width() != m_builtWidth) {
                BuildTiles();
            }
        });
    }
}
