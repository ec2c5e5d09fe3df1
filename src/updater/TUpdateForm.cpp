/*
 * Runs an update from the command line to the restart of the application. The constructor recovers
 * an interrupted install, loads settings and texts and makes the check, which either ends the
 * updater or leaves the window open. The begin button then runs the wizard on the same TWebUpdate,
 * whose callbacks return here to refuse protected files, to end the application before a download
 * and to start it again after a failure. m_ended records that the exit was requested, so later
 * steps neither store nor exit twice; _killPending, m_applicationEnded and m_startPending carry
 * the application's state between callbacks.
 */
#include "updater/TUpdateForm.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QScopeGuard>
#include <QtCore/QUrl>
#include <QtGui/QCloseEvent>
#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <dirent.h>
#include <sys/stat.h>

#include "services/IniFile.h"
#include "services/ProgramVersion.h"
#include "services/UpdateFailureTexts.h"
#include "services/UpdateInformation.h"
#include "services/UpdaterLanguages.h"
#include "updater/ProcessTerminator.h"
#include "updater/TWebUpdate.h"
#include "updater/TWebUpdateWizard.h"
#include "updater/UpdateInstaller.h"
#include "updater/UpdaterCommandLine.h"

namespace {
const QString kSection = QStringLiteral("UPDATE");
const QString kFixedCaption = QStringLiteral("KARVO Updater");
// Languages of the translation tables.
constexpr int kPortuguese = 0;
constexpr int kEnglish = 1;

// A missing key, an empty value and one made of blanks all come back as an empty string, so
// callers have a single case to test.
QString Setting(const QString& iniPath, const QString& key)
{
    return IniFile(iniPath).ReadString(kSection, key, {}).trimmed();
}

// The outcome is decided by UpdateFile, not by WriteString. The error text is filled on failure
// and left untouched on success.
bool WriteSetting(const QString& iniPath, const QString& key, const QString& value, QString* error = nullptr)
{
    IniFile file(iniPath);
    file.WriteString(kSection, key, value);
    if (!file.UpdateFile()) {
        if (error != nullptr) {
            *error = file.ErrorString();
        }
        return false;
    }
    return true;
}

// Messages on the standard output instead of a box, answered as the variable says: lets scripts and
// the tests drive the real program without a person.
QMessageBox::StandardButton AutomaticAnswer(const QString& text, const QString& caption,
                                            QMessageBox::StandardButtons buttons)
{
    const QByteArray answer = qgetenv("KARVO_UPDATER_ANSWER").toLower();
    // Line breaks in the text become spaces, so a message of several lines stays on one output
    // line with the caption before the bar.
    std::fprintf(stdout, "%s|%s\n", caption.toUtf8().constData(),
                 QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).toUtf8().constData());
    std::fflush(stdout);
    // An answer that is empty or not recognised counts as "ok".
    const QMessageBox::StandardButton wanted = answer == "no"       ? QMessageBox::No
                                               : answer == "cancel" ? QMessageBox::Cancel
                                               : answer == "yes"    ? QMessageBox::Yes
                                                                    : QMessageBox::Ok;
    // An answer the box does not offer is replaced by one it does: "no" to a box with just OK
    // gives Ok, and "ok" to a Yes/No box gives Yes.
    if (buttons.testFlag(wanted)) {
        return wanted;
    }
    return buttons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::Yes;
}
// Goes through the wizard as a person pressing Next would; "ok" or "yes" then chooses the restart,
// "no" finishes without it and "cancel" closes the wizard at once. A page that cannot be left (the check
// or the install failed) is reported as a message and closes the wizard.
bool RunWizardUnattended(TWebUpdateWizard& wizard)
{
    const QByteArray answer = qgetenv("KARVO_UPDATER_ANSWER").toLower();
    // The wizard has to be shown before the loop, which takes an invisible wizard as closed.
    wizard.show();
    if (answer == "cancel") {
        wizard.reject();
        return false;
    }
    for (;;) {
        // Runs the install that the install page schedules when it is shown.
        QCoreApplication::processEvents();
        if (!wizard.isVisible()) {
            return false; // closed by the owner
        }
        const int page = wizard.currentId();
        if (page == TWebUpdateWizard::FinishPage) {
            if (answer == "no") {
                wizard.reject();
            } else {
                wizard.accept();
            }
            // Read after accept or reject, so that the wizard has been finished by the time its
            // choice is asked for.
            return wizard.RestartChosen();
        }
        if (wizard.currentPage()->isComplete()) {
            wizard.next();
        }
        // A page gets one attempt per round. If it is still current after that, the loop would
        // meet it again without end, so its last message is reported and the wizard closed.
        if (wizard.currentId() == page && wizard.isVisible()) {
            AutomaticAnswer(wizard.LastMessage(), wizard.windowTitle(), QMessageBox::Ok);
            wizard.Close();
            return false;
        }
    }
}
} // namespace

TUpdateForm::Environment TUpdateForm::DefaultEnvironment()
{
    Environment environment;
    environment.programFolder = QCoreApplication::applicationDirPath();
    // The name is taken from the running executable, so a renamed updater still protects its own
    // file in _SetFolders.
    environment.updaterName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    environment.shippedApp = QStringLiteral(ORVALIS_PROGRAM_NAME);
    environment.shippedVersion = ProgramVersion::Text();
    environment.exit = [](int code) {
        // _Exit ends the process without flushing streams or running destructors, so output still
        // buffered would be lost without this call.
        std::fflush(stdout);
        std::_Exit(code);
    };
    environment.message = [](const QString& text, const QString& caption,
                             QMessageBox::StandardButtons buttons) {
        // The variable is looked up for each message, and its mere presence is enough: an empty
        // value also replaces the box by a printed line.
        if (qEnvironmentVariableIsSet("KARVO_UPDATER_ANSWER")) {
            return AutomaticAnswer(text, caption, buttons);
        }
        return static_cast<QMessageBox::StandardButton>(
            QMessageBox(QMessageBox::NoIcon, caption, text, buttons).exec());
    };
    environment.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    environment.runWizard = [](TWebUpdateWizard& wizard) {
        if (qEnvironmentVariableIsSet("KARVO_UPDATER_ANSWER")) {
            return RunWizardUnattended(wizard);
        }
        wizard.exec();
        return wizard.RestartChosen();
    };
    return environment;
}

TUpdateForm::TUpdateForm(const QStringList& arguments, Environment environment, QWidget* parent)
    : QWidget(parent)
    , m_env(std::move(environment))
{
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    box_check_automatically = new QCheckBox(this);
    button_begin = new QPushButton(this);
    button_close = new QPushButton(this);
    button_begin->setMinimumHeight(34);
    button_close->setMinimumHeight(34);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(button_begin);
    layout->addWidget(button_close);
    layout->addSpacing(10);
    layout->addWidget(box_check_automatically);
    connect(button_begin, &QPushButton::clicked, this, &TUpdateForm::ButtonBeginOnClick);
    connect(button_close, &QPushButton::clicked, this, &TUpdateForm::ButtonCloseOnClick);
    update = new TWebUpdate(this);
    update->OnGetFileList = [this](const QStringList& files) { return UpdateOnGetFileList(files); };
    update->OnBeforeFileDownload = [this](int index, const QString& name, QString* error) {
        return UpdateOnBeforeDownload(index, name, error);
    };
    update->OnSuccess = [this] { UpdateOnSuccess(); };
    update->OnFailure = [this] { UpdateOnFailure(); };

    const UpdaterArguments parsed = ParseUpdaterArguments(arguments);
    // Files an earlier update of the old installer left in the updater's folder.
    for (const char* leftover : {"wusetup.exe", "updater.CAB", "core.CAB"}) {
        // A file that is not there makes remove return false, which is the normal case and is
        // ignored.
        QFile::remove(m_env.programFolder + QLatin1Char('/') + QLatin1String(leftover));
    }
    // An install that was killed half-way is completed or undone before anything else.
    QString recoverError;
    // A failed recovery is reported, but the start goes on.
    if (!UpdateInstaller::Recover(m_env.programFolder, &recoverError)) {
        Message(QStringLiteral("An interrupted update could not be completed: %1").arg(recoverError),
                kFixedCaption);
    }
    // The ini path is not set yet, so _CloseUpdater exits without storing the check box, whose
    // state has not been loaded. The return is needed because an exit function supplied through
    // the environment may come back.
    if (parsed.status == UpdaterArguments::Status::Miscount) {
        Message(MiscountMessage(), kFixedCaption);
        _CloseUpdater(0);
        return;
    }
    if (parsed.status == UpdaterArguments::Status::TooLong) {
        Message(TooLongMessage(), kFixedCaption);
        _CloseUpdater(0);
        return;
    }
    _appName = parsed.appName;
    // Upper case lets the later comparisons with "PTBR" and "ES" accept any spelling of the
    // argument.
    _language = QLocale().toUpper(parsed.language);
    // The order matters: the folders depend on the application name and language set above, the
    // texts are loaded from the program folder, and the check uses both.
    _SetFolders();
    _SetLanguage();
    if (m_ended) {
        return;
    }
    // Armed before any download can start; it stays set until the application has been ended
    // successfully.
    _killPending = true;
    // False means there is nothing to keep the window open for. The check may already have ended
    // the updater itself, as when the user declines the update, and then there is nothing left to
    // close.
    if (!CheckForUpdates(parsed.force) && !m_ended) {
        _CloseUpdater(0);
    }
}

// The failure texts are reached through static calls and not owned by the form, so a loaded
// language would otherwise outlast it.
TUpdateForm::~TUpdateForm() { UpdateFailureTexts::Reset(); }

void TUpdateForm::ShowCentred()
{
    adjustSize();
    // A widget without a screen falls back to the primary one; with neither, the window is shown
    // without being moved.
    const QScreen* shownOn = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (shownOn != nullptr) {
        QRect placed = frameGeometry();
        placed.moveCenter(shownOn->availableGeometry().center());
        move(placed.topLeft());
    }
    show();
}

void TUpdateForm::_SetFolders()
{
    _iniPath = m_env.programFolder + QStringLiteral("/updater/updater.ini");
    QString server = Setting(_iniPath, QStringLiteral("SERVER"));
    // Paths are appended directly to the server, so it must end in a slash. For an application
    // named "App" the address becomes the server followed by "App/App.INF"; without a server it
    // stays empty.
    if (!server.isEmpty() && !server.endsWith(QLatin1Char('/'))) {
        server += QLatin1Char('/');
    }
    update->URL = server.isEmpty()
                      ? QUrl()
                      : QUrl(server + _appName + QLatin1Char('/') + _appName + QStringLiteral(".INF"));
    update->PublicKey = UpdateInformation::PublicKeyFromHex(Setting(_iniPath, QStringLiteral("PUBLICKEY")));
    update->ProgramFolder = m_env.programFolder;
    update->AppName = _appName;
    update->RecordFile = _iniPath;
    // The folder "updater" holds the updater's texts and settings (server and trusted key).
    update->ProtectedTargets = {m_env.updaterName, QStringLiteral("updater")};
    // Until an update is recorded, the installed program is the one this updater came with.
    update->BaseVersion = _appName == m_env.shippedApp ? m_env.shippedVersion : QString();
    // The program's what's-new texts, which its own check shows too: Portuguese, Spanish or English.
    if (!server.isEmpty() && _appName == m_env.shippedApp) {
        // The code in the file name differs from the language argument: "PTBR" asks for
        // WhatsnewPT.txt, "ES" for WhatsnewES.txt, and a language such as "DE" falls back to
        // WhatsnewEN.txt.
        const QString code = _language == QLatin1String("PTBR") ? QStringLiteral("PT")
                             : _language == QLatin1String("ES") ? QStringLiteral("ES")
                                                                : QStringLiteral("EN");
        update->WhatsNewURL = QUrl(server + QStringLiteral("003/Whatsnew%1.txt").arg(code));
    }
    update->TimeoutMs = m_env.downloadTimeoutMs;
    update->DeadlineMs = m_env.downloadDeadlineMs;
}

void TUpdateForm::_SetLanguage()
{
    const QString fileName = m_env.programFolder + QStringLiteral("/updater/KarvoUpdaterLocalization.xml");
    QString badKey;
    // A file that cannot be opened is replaced by the built-in texts and the start goes on, while
    // a language with missing texts ends the updater. That end must not store the check box: the
    // ini path is known by now but the box has not been loaded, so its unchecked state would
    // overwrite the user's choice.
    switch (_texts.Load(fileName, _language, &badKey)) {
    case UpdaterTexts::LoadResult::Loaded:
        break;
    case UpdaterTexts::LoadResult::CannotOpen:
        Message(QStringLiteral("Could not open locale file. The updater will start in english."),
                kFixedCaption);
        _texts.InsertBuiltIn();
        break;
    case UpdaterTexts::LoadResult::MissingLanguage:
        EndWithoutStoring(QStringLiteral("The locale file has no text in the language \"%1\" for \"%2\".")
                              .arg(_language, badKey));
        return;
    }
    box_check_automatically->setText(_texts.Text(QStringLiteral("box_check_automatically")));
    button_begin->setText(_texts.Text(QStringLiteral("button_check_updates")));
    button_close->setText(_texts.Text(QStringLiteral("button_close")));
    setWindowTitle(_texts.Text(QStringLiteral("window_title")));
    // A fixed window, as large as the longest translated caption needs.
    setFixedSize(sizeHint().expandedTo(QSize(260, 130)));
}

QMessageBox::StandardButton TUpdateForm::Message(const QString& text, const QString& caption,
                                                 QMessageBox::StandardButtons buttons)
{
    return m_env.message(text, caption, buttons);
}

// For endings where the settings must stay as they are. m_ended is set before the exit, so a close
// event that follows cannot store the box through _CloseUpdater.
void TUpdateForm::EndWithoutStoring(const QString& text)
{
    Message(text, kFixedCaption);
    m_ended = true;
    m_env.exit(0);
}

// The first call stores the box and exits; later ones do nothing, so the close event and the
// callbacks may each call it without checking. An empty ini path means the settings were not
// located yet, and nothing is stored.
void TUpdateForm::_CloseUpdater(int exitCode)
{
    if (m_ended) {
        return;
    }
    if (!_iniPath.isEmpty()) {
        WriteSetting(_iniPath, QStringLiteral("CHECKUPDATE"),
                     box_check_automatically->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    }
    m_ended = true;
    m_env.exit(exitCode);
}

void TUpdateForm::closeEvent(QCloseEvent* event)
{
    _CloseUpdater(0);
    event->accept();
}

// Goes through closeEvent, so this button and the title bar share one way of storing and exiting.
void TUpdateForm::ButtonCloseOnClick() { close(); }

// Returns true when the window was shown and should stay for the user. False means the run is
// over, either ended here already or to be closed by the constructor.
bool TUpdateForm::CheckForUpdates(bool force)
{
    if (_iniPath.isEmpty()) {
        Message(QStringLiteral("Parameters not set."), kFixedCaption);
        return false;
    }
    // The default "error" is neither "1" nor "0", so a missing key and a damaged value take the
    // same path: the setting is repaired to "1". If that cannot be written, the check still goes
    // on as if it were "1".
    QString value =
        IniFile(_iniPath).ReadString(kSection, QStringLiteral("CHECKUPDATE"), QStringLiteral("error"));
    if (value != QLatin1String("1") && value != QLatin1String("0")) {
        if (!WriteSetting(_iniPath, QStringLiteral("CHECKUPDATE"), QStringLiteral("1"))) {
            Message(QStringLiteral("Could not write to ini due to permission restrictions."), kFixedCaption);
        }
        value = QStringLiteral("1");
    }
    // The box shows the stored choice before the check, so that a failed check, which ends the
    // updater, stores that choice again instead of switching automatic searches off.
    box_check_automatically->setChecked(value == QLatin1String("1"));
    QString error;
    const TWebUpdate::CheckResult result = update->Check(&error);
    if (result == TWebUpdate::CheckResult::Failed) {
        Message(QStringLiteral("Could not check updates: %1").arg(error), kFixedCaption);
        return false;
    }
    // Tested after the check, so a failed check is reported even with automatic searches off. The
    // run then ends whatever force says, and HASNEWUPDATE keeps its old value.
    if (value == QLatin1String("0")) {
        return false;
    }
    const bool newVersion = result == TWebUpdate::CheckResult::NewVersion;
    QString writeError;
    if (newVersion && !force) {
        // Declining stores the box and exits before HASNEWUPDATE is written, so the key keeps what
        // an earlier run left.
        if (Message(_texts.Text(QStringLiteral("new_update_available")),
                    _texts.Text(QStringLiteral("window_title")),
                    QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
            _CloseUpdater(0);
            return false;
        }
        ShowCentred();
        if (!WriteSetting(_iniPath, QStringLiteral("HASNEWUPDATE"), QStringLiteral("1"), &writeError)) {
            EndWithoutStoring(writeError);
            return false;
        }
        return true;
    }
    // Reached when there is no new version, which writes "0", or when a new one was found with
    // force set, which writes "1".
    if (!WriteSetting(_iniPath, QStringLiteral("HASNEWUPDATE"),
                      newVersion ? QStringLiteral("1") : QStringLiteral("0"), &writeError)) {
        EndWithoutStoring(writeError);
        return false;
    }
    // With force the window opens without the question asked above.
    if (newVersion && force) {
        ShowCentred();
        return true;
    }
    return false;
}

void TUpdateForm::ButtonBeginOnClick()
{
    if (_iniPath.isEmpty()) {
        Message(QStringLiteral("Parameters not set."), kFixedCaption);
        return;
    }
    // Comes before the first write, since the ini file lies inside this folder. The function
    // reports its own failures, and the result is not used: a file that stays read-only does not
    // stop the attempt here.
    _RemoveReadOnlyProperties(m_env.programFolder + QLatin1Char('/'));
    QString error;
    // Stored before the wizard runs because the restart at the end exits without going through
    // _CloseUpdater.
    if (!WriteSetting(_iniPath, QStringLiteral("CHECKUPDATE"),
                      box_check_automatically->isChecked() ? QStringLiteral("1") : QStringLiteral("0"),
                      &error)) {
        Message(error, kFixedCaption);
        return;
    }
    // Inside the wizard the reasons of a failure read in its language; the fixed English messages
    // outside it keep English ones.
    UpdateFailureTexts::Reset();
    (void)UpdateFailureTexts::Load(m_env.programFolder + QStringLiteral("/strings"),
                                   _language == QLatin1String("PTBR") ? kPortuguese : kEnglish);
    // The guard covers each way out of the function from here on, including the early return after
    // the wizard.
    const auto englishAgain = qScopeGuard([] { UpdateFailureTexts::Reset(); });
    TWebUpdateWizard wizard(update, WizardTexts::ForLanguage(_language), _appName,
                            _texts.Text(QStringLiteral("window_title")), this);
    // Set just while the wizard runs. The callbacks use it to tell whether there is a wizard to
    // close or to show a status in, and it is cleared before the local object goes away.
    m_wizard = &wizard;
    const bool restart = m_env.runWizard(wizard);
    m_wizard = nullptr;
    // A failure inside the wizard left the start of the application to this point, where the
    // wizard no longer covers it.
    if (m_startPending && !m_ended) {
        StartEndedApplication();
    }
    // Without a restart the window stays open, and the button can be pressed again for another
    // try.
    if (m_ended || !restart) {
        return;
    }
    // The restart ends the updater without storing the box again.
    if (!update->Restart()) {
        Message(QStringLiteral("The application could not be started again."), kFixedCaption);
    }
    m_ended = true;
    m_env.exit(0);
}

// Gives the owner write permission on regular files below the folder, walking it with an explicit
// stack instead of recursion. The folder must end in a slash, because names are appended to it
// directly. The walk stops at the first problem: 1 for a folder that cannot be opened, 2 for a
// file that cannot be changed, 3 for a listing that breaks off; 0 means it went through.
int TUpdateForm::_RemoveReadOnlyProperties(const QString& folder)
{
    const QString title = _texts.Text(QStringLiteral("window_title"));
    QStringList stack{folder};
    while (!stack.isEmpty()) {
        const QString current = stack.takeLast();
        DIR* listing = ::opendir(QFile::encodeName(current).constData());
        if (listing == nullptr) {
            Message(_texts.Text(QStringLiteral("remove_readonly_error1")), title);
            return 1;
        }
        // readdir returns null both at the end and on an error; errno tells them apart, provided
        // it is zero before each call.
        errno = 0;
        while (const dirent* entry = ::readdir(listing)) {
            const QString name = QFile::decodeName(entry->d_name);
            if (name != QLatin1String(".") && name != QLatin1String("..")) {
                const QString path = current + name;
                struct stat info = {};
                // Links are left alone: what they point to may lie outside the program folder.
                if (::lstat(QFile::encodeName(path).constData(), &info) == 0) {
                    if (S_ISDIR(info.st_mode)) {
                        // The slash keeps the rule that each path on the stack can be joined to a
                        // name as it is.
                        stack.append(path + QLatin1Char('/'));
                    } else if (S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0 &&
                               ::chmod(QFile::encodeName(path).constData(), info.st_mode | S_IWUSR) != 0) {
                        ::closedir(listing);
                        Message(_texts.Text(QStringLiteral("remove_readonly_error2")), title);
                        return 2;
                    }
                }
            }
            // The calls in the loop body may have set errno, which would make a normal end of the
            // listing look like an error.
            errno = 0;
        }
        // Saved before closedir, which may change errno itself.
        const int listingError = errno;
        ::closedir(listing);
        if (listingError != 0) {
            Message(_texts.Text(QStringLiteral("remove_readonly_error3")), title);
            return 3;
        }
    }
    return 0;
}

// Ends the running instances of the application and returns true when none is left, also when none
// ran. A timeout is reported to the user here.
bool TUpdateForm::_KillApplication()
{
    const QString executable = m_env.programFolder + QLatin1Char('/') + _appName;
    // Has to be asked before the processes are ended, since afterwards nothing shows that the
    // program was running. UpdateOnFailure relies on it to decide whether there is a program to
    // start again.
    m_applicationEnded = !ProcessTerminator::FindProcesses(executable).isEmpty();
    const auto waiting = [this] {
        if (m_wizard != nullptr) {
            m_wizard->ShowInstallStatus(
                m_wizard->Texts().waitingForApplication.arg(_appName).arg(m_env.processWaitMs / 1000));
        }
    };
    if (ProcessTerminator::EndProcesses(executable, m_env.processWaitMs, m_env.clock, waiting)) {
        return true;
    }
    Message(_texts.Text(QStringLiteral("terminate_process_fail")),
            _texts.Text(QStringLiteral("window_title")));
    return false;
}

// Returns false to refuse the update. One protected target is enough to refuse the whole list, so
// the other files are not installed without it.
bool TUpdateForm::UpdateOnGetFileList(const QStringList& files)
{
    // The application is ended before the install, so its executable is replaced like any other file;
    // the updater's own files are in use by this very run: they are left to the installer from the
    // maker's web page.
    const bool ownFile = std::any_of(files.begin(), files.end(),
                                     [this](const QString& target) { return update->IsProtected(target); });
    if (!ownFile) {
        return true;
    }
    // The wizard object still lives in ButtonBeginOnClick, which is waiting for it to finish, so
    // it is closed here and not deleted.
    if (m_wizard != nullptr) {
        m_wizard->Close();
    }
    if (Message(_texts.Text(QStringLiteral("new_exe_available")), _texts.Text(QStringLiteral("window_title")),
                QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok) {
        const QString page = Setting(_iniPath, QStringLiteral("DOWNLOADPAGE"));
        if (page.isEmpty()) {
            Message(_texts.Text(QStringLiteral("no_download_page")),
                    _texts.Text(QStringLiteral("window_title")));
        } else {
            m_env.openUrl(QUrl(page));
        }
    }
    // The updater ends whichever button was pressed. Returning false still matters when the exit
    // function comes back.
    _CloseUpdater(0);
    return false;
}

// Acts on the first download and lets the following ones pass at once, as the flag is cleared
// after success. If the application could not be ended the flag stays set, so another try asks it
// to end again.
bool TUpdateForm::UpdateOnBeforeDownload(int, const QString&, QString* error)
{
    if (!_killPending) {
        return true;
    }
    // Files are replaced only once no instance of the application runs any more.
    if (!_KillApplication()) {
        // The text was already shown in a box by _KillApplication; here it is handed to the update
        // as the reason for stopping.
        if (error != nullptr) {
            *error = _texts.Text(QStringLiteral("terminate_process_fail"));
        }
        return false;
    }
    _killPending = false;
    return true;
}

void TUpdateForm::UpdateOnFailure()
{
    // Nothing was running when the update began, or no download was reached, so there is no
    // program to give back.
    if (!m_applicationEnded) {
        return;
    }
    // The user is given back the program this update ended; a further try has to end it again. While the
    // wizard shows why the update failed, the program's window would cover it: it starts once the wizard
    // is closed.
    m_applicationEnded = false;
    _killPending = true;
    m_startPending = true;
    // Without a wizard nobody would pick up the pending start later, so it happens at once.
    if (m_wizard == nullptr) {
        StartEndedApplication();
    }
}

void TUpdateForm::StartEndedApplication()
{
    // Cleared first, so one failure leads to one attempt even if that attempt fails.
    m_startPending = false;
    // After a timeout the old instance may still be alive, and starting another would leave two.
    if (!ProcessTerminator::FindProcesses(m_env.programFolder + QLatin1Char('/') + _appName).isEmpty()) {
        return; // still ending: the user starts it again once it has
    }
    // A start function in the environment takes precedence; without one, the update's own restart
    // is used.
    const bool started = m_env.startApplication ? m_env.startApplication() : update->Restart();
    if (!started) {
        Message(QStringLiteral("The application could not be started again."), kFixedCaption);
    }
}

// After a successful install, starting the program is left to the choice made in the wizard, so
// the mark for giving it back is cleared. For one application the updater's language is then
// carried into its preferences.
void TUpdateForm::UpdateOnSuccess()
{
    m_applicationEnded = false;
    if (_appName != QLatin1String("Tessant")) {
        return;
    }
    const int language = UpdaterLanguages::LanguageForCode(_language);
    // A language code without a number leaves default.ini as it is.
    if (language < 0) {
        return;
    }
    IniFile preferences(m_env.programFolder + QStringLiteral("/default.ini"));
    preferences.WriteInteger(QStringLiteral("INTERFACE"), QStringLiteral("LANGUAGE"), language);
    // A failed write is just reported; the install has succeeded by then and is not affected.
    if (!preferences.UpdateFile()) {
        Message(preferences.ErrorString(), kFixedCaption);
    }
}
