// One tab of the configuration screen with its pages, and the entries of the order list of the XML
// formats. Plain value types: copies share their lists; built on the loader thread, read-only afterwards.
#pragma once

#include <QtCore/QString>

#include "model/InterfaceScreen.h"
#include "model/SharedList.h"

class CategoryInformation
{
public:
    CategoryInformation() = default;
    CategoryInformation(QString uniqueIdentifier, QString expandedName, QString description);

    QString GetUniqueIdentifier() const { return m_uniqueIdentifier; }
    /// The caption of the tab.
    QString GetExpandedName() const { return m_expandedName; }
    QString GetDescription() const { return m_description; }

private:
    QString m_uniqueIdentifier;
    QString m_expandedName;
    QString m_description;
};

class Category
{
public:
    Category(CategoryInformation categoryInformation, SharedList<InterfaceScreen> screens);

    CategoryInformation GetCategoryInformation() const { return m_categoryInformation; }
    /// The tab's own list of pages, in order.
    SharedList<InterfaceScreen> GetScreens() const { return m_screens; }

private:
    CategoryInformation m_categoryInformation;
    SharedList<InterfaceScreen> m_screens;
};

/// One entry of the order list, naming a category. Kept as the file gives it.
class CategoryOrder
{
public:
    explicit CategoryOrder(QString uniqueIdentifier);

    QString GetUniqueIdentifier() const { return m_uniqueIdentifier; }

private:
    QString m_uniqueIdentifier;
};
