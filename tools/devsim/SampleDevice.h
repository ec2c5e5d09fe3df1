// A device description built in code for the operation tests, the benchmark and demos, and the
// register map that lets the simulated device serve the same registers.
#pragma once

#include <memory>

#include <QtCore/QString>

#include "RegisterMap.h"
#include "model/Device.h"

namespace CommTest {
class SampleDeviceBuilder
{
public:
    SampleDeviceBuilder();

    /// A physical register; its Signed statement is "1" or "0".
    std::shared_ptr<PhysicalInformation> Physical(const QString& identifier, int address,
                                                  bool isSigned = true, const QString& mnemonic = {});
    std::shared_ptr<VirtualInformation> Virtual(const QString& identifier);
    std::shared_ptr<CRegisterField> Field(const QString& identifier, int start, int end,
                                          bool alwaysWrite = false, const QString& format = {});
    void Protocol(int readCommand, int writeCommand, int multipleWriteCommand, bool multipleRead,
                  bool multipleWrite);
    void Protection(const QString& autentication, const QString& personalization);
    void OpenSession(const QString& identifier);
    void Rack(uint32_t rows, uint32_t columns);

    Device Build() const;

private:
    SharedList<CRegister> m_registers;
    SharedList<CRegisterField> m_fields;
    SharedList<ProtocolParameters> m_protocols;
    ProtectionRegisters m_protection;
    QString m_openSession;
    RackDimensions m_rack;
};

inline constexpr int kSamplePassword = 4711;
inline constexpr int kSampleAuthenticationAddress = 500;
inline constexpr int kSampleOpenSessionAddress = 501;

/// The sample device: fields 0-59 ("HR_C<n>", HR_C5 unsigned), 100-109 ("HR_S<n>", HR_S109 with the
/// INFO attribute), 500-501 (HR_PASSWORD, which authenticates and holds the password, and HR_OPEN,
/// mnemonic OPEN_SESSION) and 1000-1039 ("HR_D<n>"), plus the virtual VR_TEMP. Multiple reads and
/// writes with the standard functions 3, 6 and 16.
Device SampleDevice(bool multipleRead = true, bool multipleWrite = true);
/// The values the simulated sample device holds: every address of every field.
RegisterMap SampleRegisters();
/// The value of a register of the sample as the value cache should hold it after a read.
int64_t SampleCacheValue(int address);

/// The largest sample: `fieldCount` fields of `fieldSize` registers, 20 addresses apart, at 0 upwards.
Device LargeSampleDevice(int fieldCount, int fieldSize);
RegisterMap LargeSampleRegisters(int fieldCount, int fieldSize);
} // namespace CommTest
