/*
 * Builds the preferences screen from Qt layouts, fills it with the values held by CC and writes
 * them back on Apply. The constructor creates the widgets, fills them and then connects the
 * clicks; from there the widgets themselves hold the user's choices until btnApplyClick copies
 * them to CC, saves them and informs the main window by signals. Two values reach CC earlier: a
 * replaced work folder, set during construction, and the update check, set as soon as its box is
 * clicked. Apply and Cancel both end by closing the host through TFormAux.
 */
#include "ui/dialogs/TFramePreferences.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtGui/QKeyEvent>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "services/QtTranslations.h"
#include "services/UpdateFailureTexts.h"
#include "ui/dialogs/TFormAux.h"

namespace CC = CConfigurationController;

namespace {
// In characters; together with the validator on the field, a typed password is at most eight
// digits.
constexpr int kPasswordMaxLength = 8;
// The index in this array is also the radio button's id and the value kept by SetAutoWrite: text
// 32 is at index 1, so that choice is stored as 1.
constexpr int kTextLeaveChoices[] = {31, 32, 33};
// The text needs a %1, since the constructor puts the folder's path in with arg().
constexpr int kTextFolderNotCreated = 2046;
constexpr int kTextTelemetryDisabled = 2057;
constexpr int kTextSelectFolder = 3880;

// Capitals follow the rules of the default locale, which also cover accented letters.
QString Upper(const QString& text) { return QLocale().toUpper(text); }
QString Text(int number) { return CTranslationController::GetText(number); }

// The panel belongs to its parent, so nobody deletes it by hand; adding it to a layout is left to
// the caller.
QGroupBox* MakePanel(QWidget* parent, const char* name, const QString& caption)
{
    auto* panel = new QGroupBox(Upper(caption), parent);
    panel->setObjectName(QLatin1String(name));
    return panel;
}

QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& text)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}
} // namespace

// Captions are read here once. The frame does not translate itself again: when Apply changes the
// language, the screen closes, and the next one built reads its texts anew.
TFramePreferences::TFramePreferences(QWidget* owner)
    : QWidget(owner)
{
    setObjectName(QStringLiteral("TFramePreferences"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 10);
    pnlTitle = new QFrame(this);
    pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    layout->addWidget(pnlTitle, 1);
    auto* titleLayout = new QVBoxLayout(pnlTitle);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    lblTitle = new QLabel(Upper(Text(100)), pnlTitle);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    // A dynamic property has no effect of its own; a style sheet can select widgets by it. The
    // same goes for "negative" on the Cancel button.
    lblTitle->setProperty("title", true);
    lblTitle->setAlignment(Qt::AlignHCenter);
    titleLayout->addWidget(lblTitle);
    auto* grid = new QGridLayout;
    titleLayout->addLayout(grid, 1);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setHorizontalSpacing(30);
    grid->setVerticalSpacing(20);

    pnlConfiguration = MakePanel(pnlTitle, "pnlConfiguration", Text(30));
    auto* configurationLayout = new QVBoxLayout(pnlConfiguration);
    grpConfiguration = new QButtonGroup(pnlConfiguration);
    for (int item = 0; item < 3; ++item) {
        // The id given to the group below is the loop index, so button(1) and checkedId() speak of
        // the second text, number 32.
        auto* radio = new QRadioButton(Text(kTextLeaveChoices[item]), pnlConfiguration);
        radio->setObjectName(QStringLiteral("grpConfiguration%1").arg(item));
        grpConfiguration->addButton(radio, item);
        configurationLayout->addWidget(radio);
    }
    // Hidden and left out of the grid, but still in use: the group is checked from GetAutoWrite
    // below and read again by btnApplyClick, so a stored value of 0 to 2 passes through Apply
    // unchanged.
    pnlConfiguration->hide();

    pnlFiles = MakePanel(pnlTitle, "pnlFiles", Text(77));
    auto* filesLayout = new QVBoxLayout(pnlFiles);
    cbSaveFiles = MakeCheck(pnlFiles, "cbSaveFiles", Text(78));
    filesLayout->addWidget(cbSaveFiles);
    DirectoryEdit = new QWidget(pnlFiles);
    DirectoryEdit->setObjectName(QStringLiteral("DirectoryEdit"));
    auto* directoryLayout = new QHBoxLayout(DirectoryEdit);
    directoryLayout->setContentsMargins(0, 0, 0, 0);
    edtDirectory = new QLineEdit(DirectoryEdit);
    edtDirectory->setObjectName(QStringLiteral("edtDirectory"));
    edtDirectory->setReadOnly(true); // chosen only through the browse dialog
    btnBrowse = new QToolButton(DirectoryEdit);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->setText(QStringLiteral("..."));
    directoryLayout->addWidget(edtDirectory, 1);
    directoryLayout->addWidget(btnBrowse);
    filesLayout->addWidget(DirectoryEdit);
    filesLayout->addStretch();
    grid->addWidget(pnlFiles, 0, 0);

    pnlPassword = MakePanel(pnlTitle, "pnlPassword", Text(39));
    auto* passwordLayout = new QHBoxLayout(pnlPassword);
    lblPassword = new QLabel(Text(40), pnlPassword);
    lblPassword->setObjectName(QStringLiteral("lblPassword"));
    edtPassword = new QLineEdit(pnlPassword);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword->setMaxLength(kPasswordMaxLength);
    edtPassword->setAlignment(Qt::AlignCenter);
    // The pattern also accepts no digits at all, so the password can be emptied.
    edtPassword->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edtPassword));
    passwordLayout->addWidget(lblPassword);
    passwordLayout->addWidget(edtPassword, 1);
    grid->addWidget(pnlPassword, 0, 1);

    pnlLanguage = MakePanel(pnlTitle, "pnlLanguage", Text(35));
    auto* languageLayout = new QVBoxLayout(pnlLanguage);
    cbLanguage = new QComboBox(pnlLanguage);
    cbLanguage->setObjectName(QStringLiteral("cbLanguage"));
    // The order is the language index that CC stores and that WebUpdateLanguage maps, so entry 3
    // must stay the one for "FR". The names are written in their own language and not translated,
    // so that users find theirs whatever language is set.
    cbLanguage->addItems({QStringLiteral("Português"), QStringLiteral("English"), QStringLiteral("Español"),
                          QStringLiteral("Français")});
    // Sends the box's key presses through eventFilter before the box sees them.
    cbLanguage->installEventFilter(this);
    languageLayout->addWidget(cbLanguage);
    languageLayout->addStretch();
    grid->addWidget(pnlLanguage, 1, 0);

    pnlUpdate = MakePanel(pnlTitle, "pnlUpdate", Text(84));
    auto* updateLayout = new QVBoxLayout(pnlUpdate);
    cbUpdate = MakeCheck(pnlUpdate, "cbUpdate", Text(85));
    btnUpdate = new QPushButton(Upper(Text(86)), pnlUpdate);
    btnUpdate->setObjectName(QStringLiteral("btnUpdate"));
    btnUpdate->setMinimumHeight(35);
    // In a dialog, Enter can press an auto-default button while the focus is in another field;
    // this is turned off here and for Cancel and Apply.
    btnUpdate->setAutoDefault(false);
    updateLayout->addWidget(cbUpdate);
    updateLayout->addWidget(btnUpdate, 0, Qt::AlignLeft);
    grid->addWidget(pnlUpdate, 1, 1);

    pnlFirmwareUpdate = MakePanel(pnlTitle, "pnlFirmwareUpdate", Text(96));
    auto* firmwareLayout = new QVBoxLayout(pnlFirmwareUpdate);
    cbEnableFirmwareUpdateFastMode = MakeCheck(pnlFirmwareUpdate, "cbEnableFirmwareUpdateFastMode", Text(97));
    cbEnableFirmwareUpdateValidation =
        MakeCheck(pnlFirmwareUpdate, "cbEnableFirmwareUpdateValidation", Text(98));
    firmwareLayout->addWidget(cbEnableFirmwareUpdateFastMode);
    auto* indent = new QHBoxLayout;
    // The indent shows that validation depends on the fast mode above it; the enabled state
    // follows the same rule.
    indent->addSpacing(24);
    indent->addWidget(cbEnableFirmwareUpdateValidation, 1);
    firmwareLayout->addLayout(indent);
    grid->addWidget(pnlFirmwareUpdate, 2, 0, 1, 2);

    pnlFeedback = MakePanel(pnlTitle, "pnlFeedback", QStringLiteral("FeedBack"));
    cbFeedback = MakeCheck(pnlFeedback, "cbFeedback", QStringLiteral("FeedBack"));
    // The empty fourth row takes the spare height, so the panels above keep together at the top.
    grid->setRowStretch(3, 1);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 10, 0, 0);
    lblTelemetry = new QLabel(Text(kTextTelemetryDisabled), this);
    lblTelemetry->setObjectName(QStringLiteral("lblTelemetry"));
    lblTelemetry->hide();
    btnCancel = new QPushButton(Upper(Text(27)), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setProperty("negative", true);
    btnCancel->setMinimumSize(150, 35);
    btnCancel->setAutoDefault(false);
    btnApply = new QPushButton(Upper(Text(26)), this);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    btnApply->setMinimumSize(150, 35);
    btnApply->setAutoDefault(false);
    bottom->addWidget(lblTelemetry);
    bottom->addStretch();
    bottom->addWidget(btnCancel);
    bottom->addSpacing(25);
    bottom->addWidget(btnApply);
    layout->addLayout(bottom);

    // Filling.
    pnlFeedback->hide();
    cbFeedback->hide();
    resize(815, 600);
    // button() gives null for an id outside 0 to 2; then no radio button is checked.
    if (QAbstractButton* item = grpConfiguration->button(CC::GetAutoWrite())) {
        item->setChecked(true);
    }
    cbSaveFiles->setChecked(CC::GetAutoSave() != 0);
    // Hiding affects the display only: Apply stores the folder even while automatic saving is off.
    DirectoryEdit->setVisible(cbSaveFiles->isChecked());
    cbLanguage->setCurrentIndex(CC::GetLanguage());
    cbUpdate->setChecked(CC::GetUpdate() != 0);
    cbEnableFirmwareUpdateFastMode->setChecked(CC::GetFirmwareUpdateFastMode() != 0);
    cbEnableFirmwareUpdateValidation->setChecked(CC::GetFirmwareUpdateValidation() != 0);
    // Set by hand because setChecked does not emit clicked, so the click handler that normally
    // does this has not run.
    cbEnableFirmwareUpdateValidation->setEnabled(cbEnableFirmwareUpdateFastMode->isChecked());
    edtPassword->setText(CC::GetPassword());
    const QString directory = CC::GetDirectory();
    // A folder that was never chosen, or that no longer exists (a removed drive, for example), is
    // replaced by the default work folder.
    if (directory.isEmpty() || !QFileInfo(directory).isDir()) {
        const QString folder = CC::GetDefaultWorkFolder();
        // The existence test comes first because mkdir reports failure for a folder that is
        // already there. mkdir makes the last level only, so the parent folder has to exist.
        if (QFileInfo(folder).isDir() || QDir().mkdir(folder)) {
            // Changes the held value at once, so the new folder stays in force even when the
            // screen is left with Cancel.
            CC::SetDirectory(folder);
        } else {
            // The constructor cannot return a failure; the opener finds it through FolderError().
            // The held directory stays as it was.
            m_folderError = CTranslationController::GetText(kTextFolderNotCreated).arg(folder);
        }
    }
    // Read again from CC, since the block above may have replaced the folder.
    edtDirectory->setText(CC::GetDirectory());

    connect(btnApply, &QPushButton::clicked, this, &TFramePreferences::btnApplyClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFramePreferences::btnCancelClick);
    connect(btnUpdate, &QPushButton::clicked, this, &TFramePreferences::btnUpdateClick);
    connect(cbSaveFiles, &QCheckBox::clicked, this, &TFramePreferences::cbSaveFilesClick);
    connect(cbUpdate, &QCheckBox::clicked, this, &TFramePreferences::cbUpdateClick);
    connect(cbEnableFirmwareUpdateFastMode, &QCheckBox::clicked, this,
            &TFramePreferences::cbEnableFirmwareUpdateFastModeClick);
    connect(btnBrowse, &QToolButton::clicked, this, &TFramePreferences::BrowseDirectory);
}

void TFramePreferences::SetOwnerScreen(TFormMain* main) { m_main = main; }

void TFramePreferences::ShowTelemetryDisabled(bool shown) { lblTelemetry->setVisible(shown); }

QString TFramePreferences::WebUpdateLanguage(int languageIndex)
{
    // Indexed like the entries of cbLanguage: index 1, English, gives "ENG". A language added to
    // the box needs an entry here and a higher limit in the check below.
    static const char* const kLanguages[] = {"BR", "ENG", "ES", "FR"};
    // Covers -1 too, the index of a combo box with nothing selected; btnApplyClick then sends no
    // language signal.
    if (languageIndex < 0 || languageIndex >= 4) {
        return {};
    }
    return QLatin1String(kLanguages[languageIndex]);
}

// Copies the widgets to CC, then saves, then signals. The setters have to come before
// SavePreferences, which is given no values of its own, and SetLanguage before
// TranslateCaptionsRequested, whose receiver sets captions in the chosen language.
void TFramePreferences::btnApplyClick()
{
    CC::SetAutoWrite(grpConfiguration->checkedId());
    CC::SetAutoSave(cbSaveFiles->isChecked() ? 1 : 0);
    CC::SetLanguage(cbLanguage->currentIndex());
    QtTranslations::Install(cbLanguage->currentIndex());
    UpdateFailureTexts::LoadOrEnglish(CTranslationController::StringsFolder(), cbLanguage->currentIndex());
    CC::SetUpdate(cbUpdate->isChecked() ? 1 : 0);
    CC::SetFirmwareUpdateFastMode(cbEnableFirmwareUpdateFastMode->isChecked() ? 1 : 0);
    CC::SetFirmwareUpdateValidation(cbEnableFirmwareUpdateValidation->isChecked() ? 1 : 0);
    CC::SetPassword(edtPassword->text());
    const QString language = WebUpdateLanguage(cbLanguage->currentIndex());
    if (!language.isEmpty()) {
        emit WebUpdateLanguageChanged(language);
    }
    // Stored with the rest, so that a chosen folder is not lost when the program ends abnormally.
    CC::SetDirectory(edtDirectory->text());
    QString error;
    // A failed save does not stop Apply: the values already count in memory, the failure is only
    // reported, and the captions are translated and the screen closed as after a good save.
    if (CC::SavePreferences(&error) != CC::kConfigOk) {
        emit SaveFailed(error);
    }
    emit TranslateCaptionsRequested();
    TFormAux::CloseAuxForm();
}

// Nothing needs undoing for the fields that wait for Apply, since their edits live in the widgets
// alone.
void TFramePreferences::btnCancelClick() { TFormAux::CloseAuxForm(); }

void TFramePreferences::btnUpdateClick() { emit CheckForNewVersionRequested(true); }

void TFramePreferences::cbSaveFilesClick() { DirectoryEdit->setVisible(cbSaveFiles->isChecked()); }

// Unlike the other boxes, this one changes the held value with the click itself, not with Apply;
// the value is written to the file by the next SavePreferences.
void TFramePreferences::cbUpdateClick() { CC::SetUpdate(cbUpdate->isChecked() ? 1 : 0); }

void TFramePreferences::cbEnableFirmwareUpdateFastModeClick()
{
    cbEnableFirmwareUpdateValidation->setEnabled(cbEnableFirmwareUpdateFastMode->isChecked());
    // A click in either direction clears validation: switching the fast mode off leaves no
    // validation set behind a disabled box, and switching it on asks for a fresh choice.
    cbEnableFirmwareUpdateValidation->setChecked(false);
}

void TFramePreferences::BrowseDirectory()
{
    const QString folder =
        QFileDialog::getExistingDirectory(this, Text(kTextSelectFolder), edtDirectory->text());
    // The dialog returns an empty path when cancelled, and the folder shown stays. A chosen folder
    // waits in the field until Apply stores it.
    if (!folder.isEmpty()) {
        edtDirectory->setText(folder);
    }
}

bool TFramePreferences::eventFilter(QObject* watched, QEvent* event)
{
    // The language is chosen from the list; typed characters are swallowed.
    if (watched == cbLanguage && event->type() == QEvent::KeyPress) {
        // Arrow keys have no text, and Enter or Escape give control characters, so these pass on
        // to the box. A letter or a blank is printable and stops here; an "e" would otherwise jump
        // to an entry beginning with it.
        if (!static_cast<QKeyEvent*>(event)->text().isEmpty() &&
            static_cast<QKeyEvent*>(event)->text().at(0).isPrint()) {
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
