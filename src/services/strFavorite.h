// One favourite as read from a favourites file: a name, its register entries and the modules it was
// made with. A plain record copied by value.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

struct strFavorite
{
    QString Name;
    QStringList Registers;
    QString Module; // "<id>(<slot>)," per plugged module; empty without a rack
};
