// What the resources and cycles pages ask of the configuration screen that hosts them. Main thread.
#pragma once

#include <functional>
#include <memory>

#include <QtCore/QString>

#include "model/InterfaceScreen.h"
#include "model/SharedList.h"

class TFrameListConfiguration;

class TConfigurationPagesHost
{
public:
    TConfigurationPagesHost() = default;
    TConfigurationPagesHost(const TConfigurationPagesHost&) = default;
    TConfigurationPagesHost& operator=(const TConfigurationPagesHost&) = default;
    virtual ~TConfigurationPagesHost() = default;

    /// The list page shown last and its interface screen become the current ones.
    virtual void SetCurrentListPage(TFrameListConfiguration* page,
                                    std::shared_ptr<InterfaceScreen> screen) = 0;
    /// Fills the current list page from a register list (Resources and Cycles: not a favourite).
    virtual void FillRegisterList(const SharedList<RegisterIdentification>& registers, bool favorite) = 0;
    virtual void ShowRampSoakButton(bool show) = 0;
    virtual void ShowEditModulesButton(bool show) = 0;
    virtual bool HasRack() const = 0;
    virtual bool IsOfflineScreen() const = 0;

    // Applying edits and sending.
    /// An application of edits runs (the leave check waits meanwhile).
    virtual void SetApplying(bool applying) = 0;
    /// A page's message; a mnemonic brings its register's page to the front.
    virtual void ShowPageMessage(const QString& text, const QString& mnemonic) = 0;
    /// After a write: the marks a message left on rows whose value the device now holds are taken off.
    virtual void ClearConfirmedMarks() {}
    virtual void SetPageBusy(bool busy, const QString& text) = 0;
    /// The message of a device operation's result code (none for success).
    virtual void ShowResultCode(int code) = 0;
    virtual void UpdateTabs() = 0;
    /// The password check before a write; the password that passed it is the session's.
    virtual bool PassPasswordGate() = 0;
    /// The password the last gate accepted (the stored one when it asked none).
    virtual QString AcceptedPassword() const = 0;
    virtual int OpenModuleSessions() = 0;
    /// 0, or the result code of the session end that failed.
    virtual int CloseModuleSessions() = 0;
    /// The session end after the device's bus address was written: at that address, and at the line's
    /// own when none is answered there (a device that moves only once its session ends). 0, or the
    /// result code of the session end that failed.
    virtual int CloseModuleSessionsAfterAddress(int busAddress)
    {
        (void)busAddress;
        return CloseModuleSessions();
    }
    /// After the device's own registers of a rack device: the register blocks of the plugged modules.
    /// 0, or the result code of the block that failed.
    virtual int WriteModuleBlocks(bool offline)
    {
        (void)offline;
        return 0;
    }
    /// After the device took the configuration: keeps the program names under the device's serial
    /// number, so that they show again the next time it is opened. Empty, or the sentence telling why
    /// they could not be kept.
    virtual QString KeepProgramNames(bool offline)
    {
        (void)offline;
        return {};
    }
    /// Whether the module blocks hold something to write (a rack device's module edits are sent even
    /// when the device's own registers hold none).
    virtual bool HasModuleBlockChanges(bool offline) const
    {
        (void)offline;
        return false;
    }
    /// The registers the module blocks of a rack device write (WriteModuleBlocks), in block order.
    virtual QStringList ModuleBlockRegisters() const { return {}; }
    /// The main window's module edit (the list page's edit-modules button).
    virtual void EditModules() {}
    /// The ramp/soak editor (the list page's ramp/soak button).
    virtual void ShowRampSoakEditor() {}
    /// Edited values reached the cache: there are changes to send or save.
    virtual void MarkValuesChanged() = 0;
    /// A write reached the device: written, and no change left unsent.
    virtual void MarkWrittenToDevice() = 0;
    /// Runs a device operation of a send and returns when it has ended; the window may keep answering
    /// meanwhile (user input held off). Here: at once.
    virtual void RunCommunication(const std::function<void()>& call) { call(); }
    /// Leaves the screen once the current send has returned.
    virtual void ReturnAfterSend() = 0;
    /// Before a page with this list page is shown: false keeps the page shown before.
    virtual bool CheckProtectedPage(TFrameListConfiguration* page)
    {
        (void)page;
        return true;
    }
};
