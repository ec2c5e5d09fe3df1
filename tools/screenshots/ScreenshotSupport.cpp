/*
 * Puts the program into a known state for a shot and acts for the person in front of it.
 * BeginState resets the configuration, redirects its folders and writes the preferences, so it has
 * to run before a window is built. The window helpers choose the description loaders first, then
 * show a form and handle events until it reports its descriptions loaded. Dialogs are answered
 * from timers, because a modal dialog holds up its caller while its event loop keeps timers
 * firing.
 */
#include "ScreenshotSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>

#include "ScreenshotRegistry.h"
#include "model/legacy/LegacyDeviceReaders.h"
#include "model/readers/CDescriptionsController.h"
#include "model/readers/JsonDeviceDescriptionParser.h"
#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "services/IniFile.h"
#include "services/MemoryPasswordStore.h"
#include "services/QtTranslations.h"
#include "services/UpdateFailureTexts.h"
#include "ui/connections/TFrameSelectDevice.h"
#include "ui/editor/TFrameFavoriteConfiguration.h"
#include "ui/main/TFormMain.h"

namespace ScreenshotSupport {
namespace {
const QPoint kPointerAway(-10000, -10000);
} // namespace

// Used in picture names and scratch folders: 1 gives "en", while a number outside 0 to 3 comes
// back as its digits, so 4 gives "4".
QString LanguageCode(int language)
{
    static const char* const kCodes[] = {"pt", "en", "es", "fr"};
    return language >= 0 && language < 4 ? QString::fromLatin1(kCodes[language]) : QString::number(language);
}

void PrepareUserData(int language)
{
    QDir().mkpath(CConfigurationController::GetUserDataFolder());
    IniFile ini(CConfigurationController::GetPreferencesFileName());
    ini.WriteInteger(QStringLiteral("PREFERENCES"), QStringLiteral("LANGUAGE"), language);
    ini.WriteInteger(QStringLiteral("PREFERENCES"), QStringLiteral("MESSAGECLOUD"), 1);
    (void)ini.UpdateFile();
    // The controller gets the same two values as the file, so memory and the stored preferences
    // agree.
    CConfigurationController::SetLanguage(language);
    CConfigurationController::SetMessageCloud(1);
    // Standard buttons, file dialogs and the print preview follow the language as in the program, and
    // so do the reasons a file could not be written.
    (void)QtTranslations::Install(language);
    UpdateFailureTexts::LoadOrEnglish(CTranslationController::StringsFolder(), language);
}

void BeginState(int language, const QString& root)
{
    CConfigurationController::ResetState();
    // A store of this state only: what one state saves (the preferences' password) is not seen by the
    // next, and the user's keyring is never touched.
    CConfigurationController::SetPasswordStore(std::make_shared<MemoryPasswordStore>());
    CConfigurationController::SetDataRoot(root + QStringLiteral("/appdata"));
    CConfigurationController::SetDocumentsRoot(root + QStringLiteral("/documents"));
    TFrameFavoriteConfiguration::ResetDefaultNames();
    // Comes after the roots are set, because it asks the controller where to write.
    PrepareUserData(language);
    // The pointer rests off every window: a button that a window opens under it would take its hover
    // look (the last state's pointer is wherever that state left it).
    QCursor::setPos(kPointerAway);
}

void Settle()
{
    // Handling one round of events can post more, such as a paint after a layout, so it takes five
    // rounds with 10 ms pauses, at least 50 ms in all.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
}

TFormMain* LoadedMainWindow()
{
    // Both loaders return empty lists and stay installed after this call, until they are set
    // again.
    CDescriptionsController::SetDeviceLoader([] { return MakeSharedList<Device>(); });
    CDescriptionsController::SetInterfaceLoader([] { return MakeSharedList<InterfaceStructure>(); });
    auto* form = new TFormMain;
    form->show();
    (void)ScreenshotRegistry::WaitFor([form] { return form->IsDescriptionsLoaded(); });
    return form;
}

TFormMain* ModelSelectionWindow()
{
    JsonDeviceDescriptionParser::RegisterJsonDeviceReader();
    LegacyDeviceReaders::RegisterLegacyDeviceReaders();
    // Removes the empty-list loaders that LoadedMainWindow may have left from an earlier state.
    CDescriptionsController::SetDeviceLoader({});
    CDescriptionsController::SetInterfaceLoader({});
    TFrameSelectDevice::RegisterScreen();
    auto* form = new TFormMain;
    form->show();
    (void)ScreenshotRegistry::WaitFor([form] { return form->IsDescriptionsLoaded(); });
    form->btnCreateConfigurationClick();
    // The screen lays its tiles out for the width it gets once shown.
    (void)ScreenshotRegistry::WaitFor([form] {
        auto* screen = dynamic_cast<TFrameSelectDevice*>(form->SelectDeviceScreen());
        return screen != nullptr && !screen->ModelTiles().empty();
    });
    Settle();
    return form;
}

void Click(QWidget* target, Qt::MouseButton button)
{
    // Both events go straight to the widget without moving the pointer. In a widget of 100 by 40
    // they land at 50, 20.
    const QPointF local = QRectF(target->rect()).center();
    const QPointF global = target->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    // The held buttons are empty here, as the button is already up when a release is delivered.
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

std::unique_ptr<QTimer> AnswerDialogs(const QString& buttonName)
{
    auto timer = std::make_unique<QTimer>();
    QObject::connect(timer.get(), &QTimer::timeout, [buttonName] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            return;
        }
        // A dialog without a button of this name stays open, and the next tick looks again 50 ms
        // later.
        if (auto* button = dialog->findChild<QAbstractButton*>(buttonName)) {
            button->click();
        }
    });
    timer->start(50);
    return timer;
}

std::unique_ptr<QTimer> RefuseModalDialogsAfter(int timeLimitMs, std::function<void()> refused)
{
    auto timer = std::make_unique<QTimer>();
    QTimer* watch = timer.get();
    QObject::connect(watch, &QTimer::timeout, [watch, refused = std::move(refused)] {
        // The first tick comes at the time limit; from then on it looks every 200 ms, so later
        // dialogs are refused quickly.
        watch->setInterval(200);
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialog->reject();
            refused();
        }
    });
    timer->start(timeLimitMs);
    return timer;
}
} // namespace ScreenshotSupport
