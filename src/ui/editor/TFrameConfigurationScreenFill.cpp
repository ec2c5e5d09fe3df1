// The register presence, the filters, the messages and the filling of list pages of the
// configuration screen.
#include <QtCore/QCoreApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include "comm/CCommunicationOperations.h"
#include "logic/CComposedRegisters.h"
#include "logic/CConstraintChecks.h"
#include "logic/CRegisterLookup.h"
#include "model/CRegisterValueCache.h"
#include "services/CConfigurationController.h"
#include "services/CLogController.h"
#include "services/CTranslationController.h"
#include "session/CSlots.h"
#include "ui/dialogs/TDialog.h"
#include "ui/editor/CResultMessages.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/main/TFormMain.h"
#include "ui/pages/CEditApplication.h"
#include "ui/pages/TFrameCyclesConfiguration.h"
#include "ui/pages/TFrameListConfiguration.h"
#include "ui/pages/TFrameRegisterList.h"
#include "ui/pages/TFrameResourcesConfiguration.h"
#include "ui/tools/TFExternalModules.h"

namespace {
constexpr int kTextRefreshing = 276;
// The highest 16-bit number; passed after 0, it makes a read span 0 to 65535 instead of a narrower
// range.
constexpr int kAllAddressesLast = 65535;
constexpr int kMessageHeight = 150;
constexpr int kMessageButtonRaise = 20;
constexpr int kTextCertificateFiles = 3885;
constexpr int kTextKeyFiles = 3886;
constexpr int kTextCertificateOrKeyFiles = 3887;

// Builds four choices for the file dialog, joined by the ";;" that Qt expects between filters.
// Each translated text needs a %1, where the pattern such as *.crt goes in; the certificate and
// key texts are used for more than one pattern.
QString CertificateFilter()
{
    const auto filter = [](int text, const char* pattern) {
        return CTranslationController::GetText(text).arg(QLatin1String(pattern));
    };
    return QStringList{filter(kTextCertificateFiles, "*.crt"), filter(kTextCertificateFiles, "*.der"),
                       filter(kTextKeyFiles, "*.key"), filter(kTextCertificateOrKeyFiles, "*.pem")}
        .join(QStringLiteral(";;"));
}
} // namespace

// Returns the modules in the rack and, as a side effect, stores the rack's slot count. Without a
// main window or modules form the list is empty and the earlier count stays.
QList<CRegisterPresence::TPluggedModule> TFrameConfigurationScreen::PluggedModules() const
{
    if (!mainForm || mainForm->FormExternalModules() == nullptr) {
        return {};
    }
    const CSlots& rack = mainForm->FormExternalModules()->Rack();
    // The method is const but has to update the count that FilterAvailableRegisters uses later.
    // The cast is valid only as long as the screen object itself isn't declared const.
    const_cast<TFrameConfigurationScreen*>(this)->rackSlotCount = static_cast<int>(rack.GetSlotCount());
    return PluggedModulesOf(rack, mainForm->FormExternalModules()->moduleDescriptions);
}

QList<CRegisterPresence::TPluggedModule>
TFrameConfigurationScreen::PluggedModulesOf(const CSlots& rack, const TModuleMap& descriptions)
{
    QList<CRegisterPresence::TPluggedModule> modules;
    for (int j = 0; j < static_cast<int>(rack.GetSlotCount()); ++j) {
        const CSlot slot = rack.GetSlot(j);
        // A module can take several slots; only its start slot counts, so it is listed once.
        if (!slot.IsModuleStart()) {
            continue;
        }
        const CModule module = slot.GetModule();
        const auto found = descriptions.find(CModuleMap::ModuleKey(module.GetId(), module.GetVersion()));
        // A module whose id and version have no description is left out without a message, so the
        // result can be shorter than the number of modules plugged in.
        if (found != descriptions.end() && found->second) {
            // Positions count from 1 while slots count from 0: modules starting at slots 0 and 2
            // are listed at positions 1 and 3.
            modules.append({j + 1, *found->second});
        }
    }
    return modules;
}

// Takes the modules from the pluggedModules member instead of asking the rack form, so that member
// must be up to date before the call. A device without a rack gets an empty list, whatever the
// member still holds.
void TFrameConfigurationScreen::FillRegisterPresence(TTimerThread& thread)
{
    const Device device = CConfigurationController::GetCurrentDevice();
    registerPresence.Fill(device,
                          device.HasRack() ? pluggedModules : QList<CRegisterPresence::TPluggedModule>(),
                          &presenceWorkerSet);
    // Raised only once Fill has returned, so the flag never announces a table that is still being
    // filled.
    registerPresenceReady = true;
    (void)thread.Stop();
}

// Depends on the presence table from FillRegisterPresence and on the slot count that
// PluggedModules stores, so both should have run for the current device.
SharedList<RegisterIdentification>
TFrameConfigurationScreen::FilterAvailableRegisters(const SharedList<RegisterIdentification>& list)
{
    return registerPresence.Filter(list, rackSlotCount);
}

// Returns a new list in the same order and leaves the given one as it was. The list itself must
// not be null.
SharedList<RegisterIdentification>
TFrameConfigurationScreen::FilterDisplayableRegisters(const SharedList<RegisterIdentification>& list)
{
    auto result = MakeSharedList<RegisterIdentification>();
    for (const auto& entry : std::as_const(*list)) {
        if (CRegistersLogicController::IsDisplayable(entry->GetUniqueIdentifier())) {
            result->append(entry);
        }
    }
    return result;
}

// Picks the registers whose cached value is still the NoValue marker. A value of 0 counts as
// present unless it equals that marker. The result is a new list, so filling in values while
// walking it doesn't disturb the walk.
SharedList<RegisterIdentification>
TFrameConfigurationScreen::GetRegistersWithoutValue(const SharedList<RegisterIdentification>& list)
{
    auto result = MakeSharedList<RegisterIdentification>();
    for (const auto& entry : std::as_const(*list)) {
        if (CRegistersLogicController::GetValue(entry->GetUniqueIdentifier()) ==
            CRegistersLogicController::NoValue) {
            result->append(entry);
        }
    }
    return result;
}

// Reads only what the cache lacks: of ten registers with seven values cached, three are requested.
// Values already cached are therefore not refreshed here. A null or empty list is accepted and
// causes no read.
void TFrameConfigurationScreen::ReadMissingValues(const SharedList<RegisterIdentification>& list)
{
    if (!list || list->isEmpty()) {
        return;
    }
    const auto missing = GetRegistersWithoutValue(list);
    const int result = CCommunicationController::ReadRegisterList(missing, 0, kAllAddressesLast, false);
    (void)ShowResultMessage(static_cast<unsigned>(result));
}

// A text number of 0 means that the code calls for no message. The result tells whether a message
// was shown, not whether the operation succeeded.
bool TFrameConfigurationScreen::ShowResultMessage(unsigned code)
{
    const int text = CResultMessages::ResultMessageText(code);
    if (text == 0) {
        return false;
    }
    ShowMessage(CTranslationController::GetText(text), QString());
    return true;
}

// With a mnemonic, the screen first moves to the list page holding that register and marks its
// row, so the field is in view behind the dialog. With an empty one, only the dialog appears. The
// call returns once the user has closed it.
void TFrameConfigurationScreen::ShowMessage(const QString& text, const QString& mnemonic, QWidget* owner)
{
    if (!mnemonic.isEmpty()) {
        // The search below goes through the list pages of a pager, so from the Basic and Favorites
        // pages it starts on the Resources page.
        if (activeConfigPage == kBasicPage || activeConfigPage == kFavoritesPage) {
            SelectConfigPage(kResourcesPage);
        }
        TFrameScreenPager* pager = ShownPager();
        bool found = false;
        // The inner break leaves one page's registers, and found ends the outer loop, so the first
        // page with the mnemonic wins. The index k serves both the pager's list and the tab
        // buttons, which must therefore be in the same order.
        for (int k = 0; pager != nullptr && !found && k < pager->listPages.size(); ++k) {
            const auto screen = pager->listPages.at(k)->interfaceScreen;
            for (const auto& entry : std::as_const(*screen->GetRegisters())) {
                if (CRegistersLogicController::FindRegister(entry->GetUniqueIdentifier())
                        ->GetInformation()
                        ->GetMnemonic() == mnemonic) {
                    tabPagerButtons->setCurrentIndex(k);
                    found = true;
                    break;
                }
            }
        }
        // Lets events queued by the page change run before the row is looked up; currentListPage
        // is tested only afterwards because it may have changed.
        QCoreApplication::processEvents();
        if (currentListPage != nullptr) {
            currentListPage->HighlightRegisterRow(mnemonic);
        }
    }
    TDialog dialog(owner != nullptr ? owner : this, false, 3, 1);
    dialog.SetTexts(QStringLiteral("Orvalis"), text, QStringLiteral("ok"));
    // A message without a field: lower, its button 20 pixels higher (a longer text still grows it).
    if (auto* positive = dialog.findChild<QWidget*>(QStringLiteral("ButtonPositive"))) {
        positive->move(positive->x(), positive->y() - kMessageButtonRaise);
    }
    dialog.setFixedSize(dialog.width(), kMessageHeight);
    (void)dialog.exec();
    CLogController::Log(text);
}

// Stores one value per register in list order, NoValue included, so that RestoreRegisterValues can
// also put back the state of having no value.
std::vector<int64_t>
TFrameConfigurationScreen::SaveRegisterValues(const SharedList<RegisterIdentification>& list)
{
    std::vector<int64_t> values;
    values.reserve(list->size());
    for (const auto& entry : std::as_const(*list)) {
        values.push_back(CRegistersLogicController::GetValue(entry->GetUniqueIdentifier()));
    }
    return values;
}

// Matches values to registers by position, so it needs the list in the order used for saving. The
// shorter side sets the limit: with five registers and three values, the first three are written
// and the others stay as they are.
void TFrameConfigurationScreen::RestoreRegisterValues(const SharedList<RegisterIdentification>& list,
                                                      const std::vector<int64_t>& values)
{
    for (qsizetype i = 0; i < list->size() && i < static_cast<qsizetype>(values.size()); ++i) {
        CRegistersLogicController::SetValue(list->at(i)->GetUniqueIdentifier(),
                                            values[static_cast<size_t>(i)]);
    }
}

void TFrameConfigurationScreen::btnSearchClick(int rowIndex)
{
    const QString path = QFileDialog::getOpenFileName(this, QString(), QString(), CertificateFilter());
    // An empty path means the dialog was cancelled. The list page is tested after the dialog
    // because events were handled while it was open.
    if (path.isEmpty() || currentListPage == nullptr) {
        return;
    }
    // Only the low byte names the row: 258 is 0x102 and gives row 2.
    TFrameRegisterList* row = currentListPage->Row(rowIndex & 0xFF);
    if (row == nullptr) {
        return;
    }
    QString message;
    // The path is shown only after the file has loaded. A failure without a message text leaves
    // the row unchanged and shows nothing.
    if (currentListPage->LoadFileRegister(row->registerId, path, &message) == CEditApplication::kFileLoaded) {
        row->edtValue->setText(path);
    } else if (!message.isEmpty()) {
        // The row keeps the file it showed.
        ShowMessage(message, QString());
    }
}

// Gets the values, then the rows. Offline, missing values come from the defaults; a favourite
// reads its list unfiltered; a normal page is filtered by visibility. The screen is disabled from
// start to end so that no input arrives halfway.
void TFrameConfigurationScreen::FillRegisterList(const SharedList<RegisterIdentification>& registers,
                                                 bool favorite)
{
    setEnabled(false);
    SharedList<RegisterIdentification> list =
        favorite && currentListPage != nullptr ? currentListPage->pageRegisters : registers;
    if (offline) {
        list = FilterDisplayableRegisters(list);
        const SharedList<RegisterIdentification> withoutValue = GetRegistersWithoutValue(list);
        for (const auto& entry : std::as_const(*withoutValue)) {
            const QString id = entry->GetUniqueIdentifier();
            CRegistersLogicController::SetValue(id, CRegistersLogicController::FindRegister(id)
                                                        ->GetInformation()
                                                        ->GetDefaultValue()
                                                        .toLongLong());
        }
    } else if (favorite) {
        ReadMissingValues(list);
    } else {
        // The order matters: whether a register is displayable can depend on other registers, so
        // those are read first, then the list is filtered, and only the remaining registers are
        // read. Filtering first would decide on missing values.
        ReadMissingValues(CRegistersLogicController::GetVisibilitySources(list));
        list = FilterDisplayableRegisters(list);
        ReadMissingValues(list);
    }
    // Gets the final list, after the filter where one applies.
    SetDisplayableBasicRegisters(list);
    if (currentListPage == nullptr) {
        currentListPage = new TFrameListConfiguration(this, deviceFamily);
        currentListPage->interfaceScreen = CurrentInterfaceScreen();
        currentListPage->noRefill = true;
        currentListPage->SetConfigurationScreen(this);
        currentListPage->hide();
    }
    const QString type = currentListPage->customProperties.GetCustomScreenType();
    // Pages of these two types skip the generic row refresh; the steps after it still run for
    // them.
    if (type != QLatin1String("MQTTCHANNELS") && type != QLatin1String("RTS")) {
        // idle is false just while the rows change, and is set again before the custom information
        // is shown.
        idle = false;
        RefreshRows(*currentListPage, list, favorite);
        idle = true;
    }
    // Its registers may have changed on another page since the page was made (an address typed).
    if (!favorite) {
        ShowCustomInfo(*currentListPage);
    }
    // Removes the overlay that RefreshRows may have put up; if none is shown, this changes
    // nothing.
    SetBusy(false, QString());
    QApplication::restoreOverrideCursor();
    setEnabled(true);
}

// Chooses between building the rows anew and refreshing them in place. With 12 registers on 12
// rows and the same captions, a normal page is refreshed; with 10 registers, a changed caption or
// a favourite, it is rebuilt.
void TFrameConfigurationScreen::RefreshRows(TFrameListConfiguration& page,
                                            const SharedList<RegisterIdentification>& list, bool favorite)
{
    bool identifiersChanged = false;
    bool captionsChanged = false;
    // Rows and registers are compared index by index, which only works with equal counts. With
    // different counts the page is rebuilt below anyway.
    if (list->size() == page.RowCount()) {
        for (int i = 0; i < page.RowCount(); ++i) {
            const QString id = list->at(i)->GetUniqueIdentifier();
            CRegistersLogicController::ComposeValue(id);
            // Must be compared before SetRowRegisterId further down gives the row its new id, or
            // no change would be found.
            identifiersChanged = identifiersChanged || page.RowRegisterId(i) != id;
            // A row not made yet takes its caption when it is made.
            if (const TFrameRegisterList* row = page.MadeRow(i)) {
                const QString caption = CTranslationController::Translate(
                    CRegistersLogicController::FindRegister(id)->GetInformation()->GetExpandedName());
                captionsChanged = captionsChanged || row->lblName->text() != caption;
            }
            page.SetRowRegisterId(i, id);
        }
    }
    if (identifiersChanged || captionsChanged) {
        // SetBusy(true) on an overlay already shown would only replace its text, so it is taken
        // down first and then shown anew.
        SetBusy(false, QString());
        SetBusy(true, CTranslationController::GetText(kTextRefreshing));
    }
    // Changed ids alone don't force a rebuild: the rows have received their new ids in the loop
    // above, and refreshing them is enough while the captions match.
    if (list->size() != page.RowCount() || favorite || captionsChanged) {
        page.BuildRows(list, favorite);
        return;
    }
    for (int i = 0; i < page.RowCount(); ++i) {
        page.RefreshRegisterRow(i);
    }
}

// Safe to call repeatedly, since the overlay is switched only when its state differs. The text is
// set before the overlay appears and is ignored when busy is false.
void TFrameConfigurationScreen::SetBusy(bool busy, const QString& text)
{
    if (!mainForm) {
        return;
    }
    if (busy) {
        mainForm->SetOverlayText(text);
    }
    if (busy != mainForm->IsBusyOverlayShown()) {
        mainForm->ShowBusyOverlay(busy);
    }
}
