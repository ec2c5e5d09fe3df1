// One page of the configuration screen: its identity and options, the options of a custom page and
// the registers it shows. Plain value types: copies share their lists; built on the loader thread,
// read-only afterwards except for the pages the editors assemble at run time through the setters.
#pragma once

#include <cstdint>
#include <utility>

#include <QtCore/QString>

#include "model/CustomProperties.h"
#include "model/RegisterIdentification.h"
#include "model/SharedList.h"

class ScreenInformation
{
public:
    ScreenInformation();
    /// ModuleScreen and ModuleNumber are never read from a file: they start as false and 0.
    ScreenInformation(QString uniqueIdentifier, QString expandedName, QString description,
                      QString protectedExpression, bool afterModules, bool hideMnemonic,
                      QString regDisplayable, SharedList<RegisterIdentification> customInfo);

    QString GetUniqueIdentifier() const { return m_uniqueIdentifier; }
    void SetUniqueIdentifier(const QString& uniqueIdentifier) { m_uniqueIdentifier = uniqueIdentifier; }
    QString GetExpandedName() const { return m_expandedName; }
    QString GetDescription() const { return m_description; }
    /// The page's protection expression; empty when the page is not protected.
    QString GetProtected() const { return m_protected; }
    bool GetModuleScreen() const { return m_moduleScreen; }
    void SetModuleScreen(bool moduleScreen) { m_moduleScreen = moduleScreen; }
    int32_t GetModuleNumber() const { return m_moduleNumber; }
    void SetModuleNumber(int32_t moduleNumber) { m_moduleNumber = moduleNumber; }
    bool GetAfterModules() const { return m_afterModules; }
    bool GetHideMnemonic() const { return m_hideMnemonic; }
    /// Register whose value decides whether the page's tab is shown; empty: always shown.
    QString GetRegDisplayable() const { return m_regDisplayable; }
    void SetRegDisplayable(const QString& regDisplayable) { m_regDisplayable = regDisplayable; }
    SharedList<RegisterIdentification> GetCustomInfo() const { return m_customInfo; }
    /// Points this object at another list; the list it held before is left as it is.
    void SetCustomInfo(SharedList<RegisterIdentification> customInfo)
    {
        m_customInfo = std::move(customInfo);
    }

private:
    QString m_uniqueIdentifier;
    QString m_expandedName;
    QString m_description;
    QString m_protected;
    bool m_moduleScreen = false;
    int32_t m_moduleNumber = 0;
    bool m_afterModules = false;
    bool m_hideMnemonic = false;
    QString m_regDisplayable;
    SharedList<RegisterIdentification> m_customInfo;
};

class InterfaceScreen
{
public:
    InterfaceScreen(ScreenInformation screenInformation, CustomProperties customProperties,
                    SharedList<RegisterIdentification> registers);

    /// A copy: changing its texts and flags leaves this page unchanged, but it shares the lists.
    ScreenInformation GetScreenInformation() const { return m_screenInformation; }
    CustomProperties GetCustomProperties() const { return m_customProperties; }
    /// The page's own list, in display order: changes to it change the page.
    SharedList<RegisterIdentification> GetRegisters() const { return m_registers; }
    /// Points this page at another list; the list it held before is left as it is.
    void SetRegisters(SharedList<RegisterIdentification> registers) { m_registers = std::move(registers); }

private:
    ScreenInformation m_screenInformation;
    CustomProperties m_customProperties;
    SharedList<RegisterIdentification> m_registers;
};
