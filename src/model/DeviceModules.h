// Expansion-module records of a device: rack size, accepted modules, local-module channels and
// module channel types. Value records: copies share the lists.
#pragma once

#include <cstdint>

#include <QtCore/QString>

#include "model/Constraints.h"
#include "model/SharedList.h"

class RackDimensions
{
public:
    RackDimensions() = default;
    /// A rack holds at most 4 x 2 slots: more rows or more columns are stored as 0, each independently.
    RackDimensions(uint32_t rows, uint32_t columns);

    uint32_t GetSlotCount() const { return m_rows * m_columns; }

private:
    uint32_t m_rows = 0;
    uint32_t m_columns = 0;
};

class CompatibleModules
{
public:
    CompatibleModules();
    explicit CompatibleModules(SharedStringList modules);

    SharedStringList GetModules() const { return m_modules; }

private:
    SharedStringList m_modules;
};

class CChannel
{
public:
    CChannel() = default;
    CChannel(const QString& expandedName, const QString& channelType, const QString& channelProcess,
             const QString& channelFunction, const QString& sensorType, const QString& sensorUnit,
             const Constraints& constraints);

    Constraints GetConstraints() const { return m_constraints; }

private:
    QString m_expandedName;
    QString m_channelType;
    QString m_channelProcess;
    QString m_channelFunction;
    QString m_sensorType;
    QString m_sensorUnit;
    Constraints m_constraints;
};

class LocalModulesList
{
public:
    LocalModulesList();
    explicit LocalModulesList(SharedList<CChannel> modules);

    /// The first entry's range gives the process-value limits.
    SharedList<CChannel> GetModules() const { return m_modules; }

private:
    SharedList<CChannel> m_modules;
};

class ModuleChannels
{
public:
    ModuleChannels();
    ModuleChannels(int32_t count, SharedStringList channelTypes);

    int32_t GetCount() const { return m_count; }
    SharedStringList GetChannelTypes() const { return m_channelTypes; }
    /// The channel type at the index as a number; -1 for an index outside 0..Count-1, a missing text
    /// or a text that is not an integer.
    int32_t GetChannelType(int32_t index) const;

private:
    int32_t m_count = 0;
    SharedStringList m_channelTypes;
};
