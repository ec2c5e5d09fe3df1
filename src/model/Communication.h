// What a device can do on the bus: serial settings, protocols and supported function codes.
// Value records: copies share the lists.
#pragma once

#include <cstdint>

#include "model/SharedList.h"

// Four independent lists; nothing here ties a baud rate to particular data bits, parities or stop
// bits.
class SerialConfiguration
{
public:
    SerialConfiguration();
    /// Parity codes: 0 none, 1 odd, 2 even.
    SerialConfiguration(SharedList<int32_t> baudRates, SharedList<int32_t> dataBits,
                        SharedList<int32_t> parities, SharedList<int32_t> stopBits);

    // The getters return the shared list itself, so a change made through the result reaches the
    // other records that share it.
    SharedList<int32_t> GetBaudRates() const { return m_baudRates; }
    SharedList<int32_t> GetDataBits() const { return m_dataBits; }
    SharedList<int32_t> GetParities() const { return m_parities; }
    SharedList<int32_t> GetStopBits() const { return m_stopBits; }

private:
    SharedList<int32_t> m_baudRates;
    SharedList<int32_t> m_dataBits;
    SharedList<int32_t> m_parities;
    SharedList<int32_t> m_stopBits;
};

// The virtual destructor makes this empty base polymorphic: dynamic_cast can tell which protocol
// an object belongs to, and deleting through the base is well defined. Copying a derived object
// into a plain ProtocolParameters would cut off its fields, so hold it by pointer.
class ProtocolParameters
{
public:
    ProtocolParameters() = default;
    ProtocolParameters(const ProtocolParameters&) = default;
    ProtocolParameters& operator=(const ProtocolParameters&) = default;
    virtual ~ProtocolParameters() = default;
};

class ModbusRTUParameters : public ProtocolParameters
{
public:
    ModbusRTUParameters() = default;
    // The three codes share one type, and so do the two flags, so swapped arguments still compile;
    // keep to the order read, write, multiple write.
    ModbusRTUParameters(int32_t defaultReadCommand, int32_t defaultWriteCommand,
                        int32_t defaultMultipleWriteCommand, bool allowsMultipleRead,
                        bool allowsMultipleWrite);

    int32_t GetDefaultReadCommand() const { return m_defaultReadCommand; }
    int32_t GetDefaultWriteCommand() const { return m_defaultWriteCommand; }
    int32_t GetDefaultMultipleWriteCommand() const { return m_defaultMultipleWriteCommand; }
    bool GetAllowsMultipleRead() const { return m_allowsMultipleRead; }
    bool GetAllowsMultipleWrite() const { return m_allowsMultipleWrite; }

private:
    // Zero is not a valid Modbus function code, so a default-constructed object cannot be mistaken
    // for one that names real commands.
    int32_t m_defaultReadCommand = 0;
    int32_t m_defaultWriteCommand = 0;
    int32_t m_defaultMultipleWriteCommand = 0;
    bool m_allowsMultipleRead = false;
    bool m_allowsMultipleWrite = false;
};

class SupportedCommand
{
public:
    SupportedCommand() = default;
    // Explicit, so a bare integer does not turn into a command unasked.
    explicit SupportedCommand(int32_t functionCode);

    int32_t GetFunctionCode() const { return m_functionCode; }

private:
    int32_t m_functionCode = 0;
};

class Communication
{
public:
    Communication();
    Communication(SharedList<SerialConfiguration> supportedConfiguration,
                  SharedList<ProtocolParameters> supportedProtocols,
                  SharedList<SupportedCommand> supportedCommands);

    SharedList<SerialConfiguration> GetSupportedConfiguration() const { return m_supportedConfiguration; }
    SharedList<ProtocolParameters> GetSupportedProtocols() const { return m_supportedProtocols; }
    SharedList<SupportedCommand> GetSupportedCommands() const { return m_supportedCommands; }

private:
    // Both constructors leave these set; a device that declares nothing shows as empty lists, not
    // as null.
    SharedList<SerialConfiguration> m_supportedConfiguration;
    SharedList<ProtocolParameters> m_supportedProtocols;
    SharedList<SupportedCommand> m_supportedCommands;
};
