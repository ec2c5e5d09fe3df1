/*
 * Stores the module records of a device and makes them usable without null checks: the list
 * holders replace a null list with a new empty one. Rack sizes are limited on construction,
 * whereas channel texts stay as given and are parsed at each lookup.
 */
#include "model/DeviceModules.h"

#include <utility>

namespace {
constexpr uint32_t kMaxRackRows = 4;
constexpr uint32_t kMaxRackColumns = 2;
} // namespace

// Zero in either dimension makes the slot count 0: 5 rows by 2 columns is kept as 0 by 2, and
// Device::HasRack then answers false.
RackDimensions::RackDimensions(uint32_t rows, uint32_t columns)
    : m_rows(rows <= kMaxRackRows ? rows : 0)
    , m_columns(columns <= kMaxRackColumns ? columns : 0)
{
}

CompatibleModules::CompatibleModules()
    : m_modules(MakeSharedStringList())
{
}

CompatibleModules::CompatibleModules(SharedStringList modules)
    : m_modules(modules ? std::move(modules) : MakeSharedStringList())
{
}

CChannel::CChannel(const QString& expandedName, const QString& channelType, const QString& channelProcess,
                   const QString& channelFunction, const QString& sensorType, const QString& sensorUnit,
                   const Constraints& constraints)
    : m_expandedName(expandedName)
    , m_channelType(channelType)
    , m_channelProcess(channelProcess)
    , m_channelFunction(channelFunction)
    , m_sensorType(sensorType)
    , m_sensorUnit(sensorUnit)
    , m_constraints(constraints)
{
}

LocalModulesList::LocalModulesList()
    : m_modules(MakeSharedList<CChannel>())
{
}

LocalModulesList::LocalModulesList(SharedList<CChannel> modules)
    : m_modules(modules ? std::move(modules) : MakeSharedList<CChannel>())
{
}

ModuleChannels::ModuleChannels()
    : m_channelTypes(MakeSharedStringList())
{
}

ModuleChannels::ModuleChannels(int32_t count, SharedStringList channelTypes)
    : m_count(count)
    , m_channelTypes(channelTypes ? std::move(channelTypes) : MakeSharedStringList())
{
}

// With a count of 3 and a list of two texts, index 2 passes the count test but fails the size
// test. The checks run before at(), which requires a valid index.
int32_t ModuleChannels::GetChannelType(int32_t index) const
{
    // Count may claim more entries than the list holds; never read past the list.
    if (index < 0 || index >= m_count || index >= m_channelTypes->size()) {
        return -1;
    }
    bool ok = false;
    // A stored "-1" parses successfully and looks the same to the caller as a missing entry.
    const int value = m_channelTypes->at(index).toInt(&ok, 10);
    return ok ? value : -1;
}
