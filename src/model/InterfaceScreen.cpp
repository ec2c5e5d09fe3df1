/*
 * Assembles a page from its information, options and register list by moving the arguments into
 * place; list entries are not copied, so the page and whoever else holds a list see the same
 * entries.
 */
#include "model/InterfaceScreen.h"

#include <utility>

ScreenInformation::ScreenInformation()
    : m_customInfo(MakeSharedList<RegisterIdentification>())
{
}

// A null customInfo stays null, whereas the default constructor creates an empty list. The two
// flags are adjacent and of one type, so swapping them compiles unnoticed.
ScreenInformation::ScreenInformation(QString uniqueIdentifier, QString expandedName, QString description,
                                     QString protectedExpression, bool afterModules, bool hideMnemonic,
                                     QString regDisplayable, SharedList<RegisterIdentification> customInfo)
    : m_uniqueIdentifier(std::move(uniqueIdentifier))
    , m_expandedName(std::move(expandedName))
    , m_description(std::move(description))
    , m_protected(std::move(protectedExpression))
    , m_afterModules(afterModules)
    , m_hideMnemonic(hideMnemonic)
    , m_regDisplayable(std::move(regDisplayable))
    , m_customInfo(std::move(customInfo))
{
}

InterfaceScreen::InterfaceScreen(ScreenInformation screenInformation, CustomProperties customProperties,
                                 SharedList<RegisterIdentification> registers)
    : m_screenInformation(std::move(screenInformation))
    , m_customProperties(std::move(customProperties))
    , m_registers(std::move(registers))
{
}
