// One compatible expansion module offered in the modules window: names, width in slots, identity.
// A plain record copied by value.
#pragma once

#include <cstdint>

#include <QtCore/QString>
#include <QtCore/QStringList>

struct STModuleInfo
{
    QString Name; // product name
    QString ComercialName;
    uint16_t ModuleSize = 0; // slots taken
    uint32_t ModuleId = 0;
    uint32_t Version = 0; // firmware version divided by 10
    QStringList ChannelTypes;
    int Number = 0;
};
