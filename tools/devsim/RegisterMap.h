// The data a simulated device serves: holding and input registers, coils, discrete inputs and the
// identification objects. A plain value type; filled in code or from a small INI register list.
#pragma once

#include <cstdint>
#include <optional>

#include <QtCore/QByteArray>
#include <QtCore/QMap>
#include <QtCore/QString>

class RegisterMap
{
public:
    void SetHolding(uint16_t address, uint16_t value) { m_holding[address] = value; }
    /// The device no longer holds that register: reads and writes of it are refused.
    void RemoveHolding(uint16_t address) { m_holding.remove(address); }
    void SetInput(uint16_t address, uint16_t value) { m_input[address] = value; }
    void SetCoil(uint16_t address, bool on) { m_coils[address] = on; }
    void SetDiscreteInput(uint16_t address, bool on) { m_discrete[address] = on; }
    /// Identification object by id (0 vendor, 1 product code, 2 revision, 3 device type).
    void SetIdentification(int objectId, const QByteArray& value) { m_identification[objectId] = value; }

    std::optional<uint16_t> Holding(uint16_t address) const;
    std::optional<uint16_t> Input(uint16_t address) const;
    std::optional<bool> Coil(uint16_t address) const;
    std::optional<bool> DiscreteInput(uint16_t address) const;
    const QMap<int, QByteArray>& Identification() const { return m_identification; }

    /// Reads sections [holding], [input], [coils], [discrete] (address=value, decimal or 0x hex; an
    /// address range "100-109=0" fills each) and [identification] (object id=text). Lines starting
    /// with ";" or "#" are comments. Returns false with a message naming the line on bad input.
    bool LoadIniText(const QByteArray& text, QString* error);
    bool LoadIniFile(const QString& path, QString* error);

private:
    QMap<uint16_t, uint16_t> m_holding;
    QMap<uint16_t, uint16_t> m_input;
    QMap<uint16_t, bool> m_coils;
    QMap<uint16_t, bool> m_discrete;
    QMap<int, QByteArray> m_identification;
};
