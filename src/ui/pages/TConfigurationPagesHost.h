// What the resources and cycles pages ask of the configuration screen that hosts them. Main thread.
#pragma once

#include <memory>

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
    /// Before a page with this list page is shown: false keeps the page shown before.
    virtual bool CheckProtectedPage(TFrameListConfiguration* page)
    {
        (void)page;
        return true;
    }
};
