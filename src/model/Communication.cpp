/*
 * Builds the bus capability records so that construction leaves none of their lists null. The
 * default constructors make a new empty list for each member, and the others pass each list
 * through OrNewList, so readers can walk a list without testing it first. Function codes and flags
 * are stored as given, without a check.
 */
#include "model/Communication.h"

#include <utility>

namespace {
// Hands on the caller's own list, not a copy of its entries, so later changes through the caller's
// pointer show in the record too.
template <class T> SharedList<T> OrNewList(SharedList<T> list)
{
    return list ? std::move(list) : MakeSharedList<T>();
}
} // namespace

// Each member gets a list of its own, so an entry added to one cannot turn up in another.
SerialConfiguration::SerialConfiguration()
    : m_baudRates(MakeSharedList<int32_t>())
    , m_dataBits(MakeSharedList<int32_t>())
    , m_parities(MakeSharedList<int32_t>())
    , m_stopBits(MakeSharedList<int32_t>())
{
}

SerialConfiguration::SerialConfiguration(SharedList<int32_t> baudRates, SharedList<int32_t> dataBits,
                                         SharedList<int32_t> parities, SharedList<int32_t> stopBits)
    : m_baudRates(OrNewList(std::move(baudRates)))
    , m_dataBits(OrNewList(std::move(dataBits)))
    , m_parities(OrNewList(std::move(parities)))
    , m_stopBits(OrNewList(std::move(stopBits)))
{
}

ModbusRTUParameters::ModbusRTUParameters(int32_t defaultReadCommand, int32_t defaultWriteCommand,
                                         int32_t defaultMultipleWriteCommand, bool allowsMultipleRead,
                                         bool allowsMultipleWrite)
    : m_defaultReadCommand(defaultReadCommand)
    , m_defaultWriteCommand(defaultWriteCommand)
    , m_defaultMultipleWriteCommand(defaultMultipleWriteCommand)
    , m_allowsMultipleRead(allowsMultipleRead)
    , m_allowsMultipleWrite(allowsMultipleWrite)
{
}

SupportedCommand::SupportedCommand(int32_t functionCode)
    : m_functionCode(functionCode)
{
}

Communication::Communication()
    : m_supportedConfiguration(MakeSharedList<SerialConfiguration>())
    , m_supportedProtocols(MakeSharedList<ProtocolParameters>())
    , m_supportedCommands(MakeSharedList<SupportedCommand>())
{
}

// Each argument is handled by itself: null protocols beside a list of two commands give an empty
// protocol list and keep the two commands.
Communication::Communication(SharedList<SerialConfiguration> supportedConfiguration,
                             SharedList<ProtocolParameters> supportedProtocols,
                             SharedList<SupportedCommand> supportedCommands)
    : m_supportedConfiguration(OrNewList(std::move(supportedConfiguration)))
    , m_supportedProtocols(OrNewList(std::move(supportedProtocols)))
    , m_supportedCommands(OrNewList(std::move(supportedCommands)))
{
}
