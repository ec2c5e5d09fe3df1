/*
 * Constructors that move their by-value arguments into the members; a Category keeps the very page
 * list it is given and does not replace a null one.
 */
#include "model/Category.h"

#include <utility>

CategoryInformation::CategoryInformation(QString uniqueIdentifier, QString expandedName, QString description)
    : m_uniqueIdentifier(std::move(uniqueIdentifier))
    , m_expandedName(std::move(expandedName))
    , m_description(std::move(description))
{
}

Category::Category(CategoryInformation categoryInformation, SharedList<InterfaceScreen> screens)
    : m_categoryInformation(std::move(categoryInformation))
    , m_screens(std::move(screens))
{
}

CategoryOrder::CategoryOrder(QString uniqueIdentifier)
    : m_uniqueIdentifier(std::move(uniqueIdentifier))
{
}
