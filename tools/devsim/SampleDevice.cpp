/*
 * Builds device descriptions in memory, together with register contents that match them.
 * SampleDeviceBuilder collects registers, fields and protocol settings through its methods, and
 * Build assembles them into a Device. SampleDevice and SampleRegisters describe the same
 * addresses, once as a description and once as data, and SampleCacheValue gives the number a
 * reader should get from each word. The Large functions form a second such pair, so a change to
 * one side of a pair needs the same change on the other.
 */
#include "SampleDevice.h"

#include "model/Statement.h"

namespace CommTest {
SampleDeviceBuilder::SampleDeviceBuilder()
    : m_registers(MakeSharedList<CRegister>())
    , m_fields(MakeSharedList<CRegisterField>())
    , m_protocols(MakeSharedList<ProtocolParameters>())
{
}

// Without a mnemonic the first three characters of the identifier are dropped, so "HR_C12" becomes
// "C12". The returned object is the one the register holds, so a caller can go on changing it
// after the register is in the list.
std::shared_ptr<PhysicalInformation> SampleDeviceBuilder::Physical(const QString& identifier, int address,
                                                                   bool isSigned, const QString& mnemonic)
{
    auto information = std::make_shared<PhysicalInformation>();
    information->SetUniqueIdentifier(identifier);
    information->SetAddress(static_cast<uint16_t>(address));
    information->SetMnemonic(mnemonic.isEmpty() ? identifier.mid(3) : mnemonic);
    information->SetSigned(
        std::make_shared<Expression>(isSigned ? QStringLiteral("1") : QStringLiteral("0")));
    auto reg = std::make_shared<PhysicalRegister>();
    reg->SetInformation(information);
    m_registers->append(reg);
    return information;
}

// A virtual register has no address, and its mnemonic is the full identifier, prefix included.
std::shared_ptr<VirtualInformation> SampleDeviceBuilder::Virtual(const QString& identifier)
{
    auto information = std::make_shared<VirtualInformation>();
    information->SetUniqueIdentifier(identifier);
    information->SetMnemonic(identifier);
    m_registers->append(std::make_shared<VirtualRegister>(information, SpecialDependency(), Constraints(),
                                                          Composition(), VisualFormatting()));
    return information;
}

// Both start and end belong to the field: the callers below pass 0 and 59 for sixty registers.
std::shared_ptr<CRegisterField> SampleDeviceBuilder::Field(const QString& identifier, int start, int end,
                                                           bool alwaysWrite, const QString& format)
{
    auto field = std::make_shared<CRegisterField>(identifier, QString(), QString(), start, end, false, 0, 0,
                                                  false, 0, 0, format, QString(), alwaysWrite);
    m_fields->append(field);
    return field;
}

void SampleDeviceBuilder::Protocol(int readCommand, int writeCommand, int multipleWriteCommand,
                                   bool multipleRead, bool multipleWrite)
{
    m_protocols->append(std::make_shared<ModbusRTUParameters>(readCommand, writeCommand, multipleWriteCommand,
                                                              multipleRead, multipleWrite));
}

// Replaces the earlier setting, as OpenSession and Rack do, whereas Protocol adds one more entry
// on each call.
void SampleDeviceBuilder::Protection(const QString& autentication, const QString& personalization)
{
    m_protection = ProtectionRegisters(autentication, personalization, false, 0, 0);
}

void SampleDeviceBuilder::OpenSession(const QString& identifier) { m_openSession = identifier; }

void SampleDeviceBuilder::Rack(uint32_t rows, uint32_t columns) { m_rack = RackDimensions(rows, columns); }

Device SampleDeviceBuilder::Build() const
{
    const DeviceRegisters registers(m_registers, IdentificationRegisters(), CommunicationRegisters(),
                                    m_protection, OpenSessionRegisters(m_openSession), QString());
    const Communication communication(MakeSharedList<SerialConfiguration>(), m_protocols,
                                      MakeSharedList<SupportedCommand>());
    return Device(DeviceIdentification(), About(), QString(), QString(), registers, communication,
                  AfterReadRule(), m_rack, LocalModulesList(), RegisterBlockArrays(), CompatibleModules(),
                  ModuleChannels(), RegisterFields(m_fields), MakeSharedStringList());
}

// The addresses form separate blocks with gaps between them, such as 60 to 99, which no register
// covers. SampleRegisters repeats the same blocks and has to follow any change here.
Device SampleDevice(bool multipleRead, bool multipleWrite)
{
    SampleDeviceBuilder builder;
    // Modbus function codes: 3 reads holding registers, 6 writes a single register, 16 writes
    // several.
    builder.Protocol(3, 6, 16, multipleRead, multipleWrite);
    for (int address = 0; address < 60; ++address) {
        // Register 5 is the only unsigned one; SampleCacheValue relies on that.
        builder.Physical(QStringLiteral("HR_C%1").arg(address), address, address != 5);
    }
    for (int address = 100; address < 110; ++address) {
        const auto information = builder.Physical(QStringLiteral("HR_S%1").arg(address), address);
        // Marks the register already added, because Physical returns the object it holds.
        if (address == 109) {
            information->SetRegisterAttribute(QStringLiteral("INFO"));
        }
    }
    builder.Physical(QStringLiteral("HR_PASSWORD"), kSampleAuthenticationAddress, true,
                     QStringLiteral("PASSWORD"));
    // The mnemonic must be given here, since the default cut from "HR_OPEN" would be "OPEN".
    builder.Physical(QStringLiteral("HR_OPEN"), kSampleOpenSessionAddress, true,
                     QStringLiteral("OPEN_SESSION"));
    for (int address = 1000; address < 1040; ++address) {
        builder.Physical(QStringLiteral("HR_D%1").arg(address), address);
    }
    builder.Virtual(QStringLiteral("VR_TEMP"));
    builder.Field(QStringLiteral("F_CONFIG"), 0, 59);
    builder.Field(QStringLiteral("F_STATUS"), 100, 109);
    builder.Field(QStringLiteral("F_SESSION"), 500, 501);
    builder.Field(QStringLiteral("F_DATA"), 1000, 1039);
    builder.Protection(QStringLiteral("HR_PASSWORD"), QStringLiteral("HR_PASSWORD"));
    builder.OpenSession(QStringLiteral("HR_OPEN"));
    return builder.Build();
}

namespace {
// Apart from the special cases, neighbouring words differ by 3, so a read shifted by one address
// shows up as a wrong value. Address 0 gives 7 and address 1039 gives 3124, well inside the
// positive range of a signed word.
uint16_t SampleWord(int address)
{
    if (address == 5 || address == 6) {
        return 0xFFFF; // the same word, unsigned at 5 and signed at 6
    }
    if (address == kSampleAuthenticationAddress) {
        return kSamplePassword;
    }
    if (address == kSampleOpenSessionAddress) {
        return 0;
    }
    return static_cast<uint16_t>(address * 3 + 7);
}
} // namespace

// Addresses in the gaps are never set, so Holding returns nullopt for them instead of 0.
RegisterMap SampleRegisters()
{
    RegisterMap map;
    for (int address = 0; address < 60; ++address) {
        map.SetHolding(static_cast<uint16_t>(address), SampleWord(address));
    }
    for (int address = 100; address < 110; ++address) {
        map.SetHolding(static_cast<uint16_t>(address), SampleWord(address));
    }
    map.SetHolding(kSampleAuthenticationAddress, SampleWord(kSampleAuthenticationAddress));
    map.SetHolding(kSampleOpenSessionAddress, SampleWord(kSampleOpenSessionAddress));
    for (int address = 1000; address < 1040; ++address) {
        map.SetHolding(static_cast<uint16_t>(address), SampleWord(address));
    }
    map.SetIdentification(0, "ACME");
    map.SetIdentification(1, "P-2706");
    map.SetIdentification(2, "V2.15");
    map.SetIdentification(3, "17");
    return map;
}

// Applies the signedness chosen in SampleDevice: the same word 0xFFFF becomes 65535 at address 5
// and -1 at address 6. Address 10 gives 37 either way.
int64_t SampleCacheValue(int address)
{
    const uint16_t word = SampleWord(address);
    return address == 5 ? static_cast<int64_t>(word) : static_cast<int64_t>(static_cast<int16_t>(word));
}

// Fields start fieldSize + 20 apart, which leaves 20 unused addresses after each. With three
// fields of 50 they start at 0, 70 and 140, and the second covers 70 to 119. The last address,
// (fieldCount - 1) * (fieldSize + 20) + fieldSize - 1, must not exceed 65535, because addresses
// are cut to 16 bits.
Device LargeSampleDevice(int fieldCount, int fieldSize)
{
    SampleDeviceBuilder builder;
    builder.Protocol(3, 6, 16, true, true);
    for (int field = 0; field < fieldCount; ++field) {
        const int start = field * (fieldSize + 20);
        for (int address = start; address < start + fieldSize; ++address) {
            builder.Physical(QStringLiteral("HR_L%1").arg(address), address);
        }
        builder.Field(QStringLiteral("F_L%1").arg(field), start, start + fieldSize - 1);
    }
    return builder.Build();
}

// Call it with the same arguments as LargeSampleDevice, or the addresses will not match. The
// exclusive or gives every 16-bit address a word of its own: 0 holds 0x5A5A and 1 holds 0x5A5B.
RegisterMap LargeSampleRegisters(int fieldCount, int fieldSize)
{
    RegisterMap map;
    for (int field = 0; field < fieldCount; ++field) {
        const int start = field * (fieldSize + 20);
        for (int address = start; address < start + fieldSize; ++address) {
            map.SetHolding(static_cast<uint16_t>(address), static_cast<uint16_t>(address ^ 0x5A5A));
        }
    }
    return map;
}
} // namespace CommTest
