/*
 * Plays a Modbus slave in memory, so that a program can be driven over serial or TCP framing
 * without hardware. HandleRtuFrame and HandleTcpFrame strip the framing and pass the request to
 * HandleAdu, which picks the register map of the head or of a tunnelled module and has Execute
 * answer it. Writes pass the session and refusal checks, are logged by RecordWrite, and then take
 * effect on sessions and the slave address through AfterWrite. Planned faults are drawn in
 * HandleAdu, and those that damage or delay the frame are applied afterwards by the two frame
 * handlers through m_currentFault. The setters, the log readers and the request handlers share
 * this state under m_mutex.
 */
#include "DeviceSimulator.h"

#include <QtCore/QMutexLocker>
#include <QtCore/QStringList>

#include "comm/ModbusFrame.h"

namespace {
// Modbus exception codes, sent as the second byte of an exception reply.
constexpr int kIllegalFunction = 1;
constexpr int kIllegalAddress = 2;
constexpr int kIllegalValue = 3;
constexpr int kGatewayTargetFailed = 0x0B;
// A reply gives its data size in one byte: 125 registers make 250 bytes, and 2000 bits also make
// 250, so both limits fit it.
constexpr int kMaxReadRegisters = 125;
constexpr int kMaxReadBits = 2000;

int Byte(const QByteArray& bytes, qsizetype index) { return static_cast<uint8_t>(bytes.at(index)); }

// Joins two bytes, high byte first as Modbus sends them: 0x01 0x2C gives 300. The caller must make
// sure that index + 1 is inside the array.
int Word(const QByteArray& bytes, qsizetype index)
{
    return (Byte(bytes, index) << 8) | Byte(bytes, index + 1);
}

void AppendWord(QByteArray& bytes, int value)
{
    bytes.append(static_cast<char>((value >> 8) & 0xFF));
    bytes.append(static_cast<char>(value & 0xFF));
}

// An exception reply repeats the function code with the exception flag set, followed by the code.
// It is two bytes long, which keeps it out of the address-clearing fault in HandleAdu.
QByteArray ExceptionPdu(int function, int code)
{
    QByteArray pdu;
    pdu.append(static_cast<char>(function | ModbusFrame::kExceptionFlag));
    pdu.append(static_cast<char>(code));
    return pdu;
}

bool IsRead(int function) { return (function >= 1 && function <= 4) || function == ModbusFrame::kMakerRead; }

bool IsSingleWrite(int function)
{
    return function == 5 || function == 6 || function == ModbusFrame::kMakerPasswordWrite;
}

bool IsMultipleWrite(int function) { return function == 16 || function == ModbusFrame::kMakerWriteMultiple; }

// Size of a plain request PDU with this function code, -1 when unknown, 0 when more bytes are needed.
int PlainPduSize(const QByteArray& pdu)
{
    if (pdu.isEmpty()) {
        return 0;
    }
    const int function = Byte(pdu, 0);
    // One function byte and two words: start and count for a read, address and value for a single
    // write.
    if (IsRead(function) || IsSingleWrite(function)) {
        return 5;
    }
    if (function == ModbusFrame::kDeviceIdentification) {
        return 4;
    }
    if (IsMultipleWrite(function)) {
        // The sixth byte counts the data bytes that follow it, so the size is unknown until it has
        // arrived. Two registers give a count of 4 and a PDU of 10 bytes.
        return pdu.size() < 6 ? 0 : 6 + Byte(pdu, 5);
    }
    return -1;
}
} // namespace

DeviceSimulator::DeviceSimulator(uint8_t slaveAddress)
    : m_slave(slaveAddress)
{
}

void DeviceSimulator::SetRegisters(const RegisterMap& registers)
{
    QMutexLocker lock(&m_mutex);
    m_registers = registers;
}

RegisterMap DeviceSimulator::Registers() const
{
    QMutexLocker lock(&m_mutex);
    return m_registers;
}

void DeviceSimulator::SetModule(const Tunnel& tunnel, const RegisterMap& registers)
{
    QMutexLocker lock(&m_mutex);
    m_modules[tunnel] = registers;
}

RegisterMap DeviceSimulator::Module(const Tunnel& tunnel) const
{
    QMutexLocker lock(&m_mutex);
    return m_modules.value(tunnel);
}

void DeviceSimulator::SetSlaveAddress(uint8_t slaveAddress)
{
    QMutexLocker lock(&m_mutex);
    m_slave = slaveAddress;
}

// Also drops a half-finished password change, so the next password write must present the new
// password first.
void DeviceSimulator::SetPassword(uint16_t password, uint16_t authenticationAddress)
{
    QMutexLocker lock(&m_mutex);
    m_password = password;
    m_authenticationAddress = authenticationAddress;
    m_authenticated = false;
}

void DeviceSimulator::SetPasswordRegister(uint16_t address)
{
    QMutexLocker lock(&m_mutex);
    m_passwordAddress = address;
}

uint16_t DeviceSimulator::Password() const
{
    QMutexLocker lock(&m_mutex);
    return m_password;
}

// The session starts closed: until the password is written to this address, WriteAllowed turns
// down ordinary writes to the head.
void DeviceSimulator::RequireSession(uint16_t openSessionAddress)
{
    QMutexLocker lock(&m_mutex);
    m_openSessionAddress = openSessionAddress;
    m_sessionOpen = false;
}

bool DeviceSimulator::IsSessionOpen() const
{
    QMutexLocker lock(&m_mutex);
    return m_sessionOpen;
}

void DeviceSimulator::SetIdentificationException(bool on)
{
    QMutexLocker lock(&m_mutex);
    m_identificationException = on;
}

uint8_t DeviceSimulator::SlaveAddress() const
{
    QMutexLocker lock(&m_mutex);
    return m_slave;
}

void DeviceSimulator::SetAddressRegister(uint16_t address, SimAddressTaking taking)
{
    QMutexLocker lock(&m_mutex);
    m_addressRegister = address;
    m_addressTaking = taking;
}

void DeviceSimulator::RefuseWrites(const SimRefusal& refusal)
{
    QMutexLocker lock(&m_mutex);
    m_refusedWrites.append(refusal);
}

// The refusal applies to requests tunnelled to this module; writes to the rack head's own
// registers are checked against m_refusedWrites instead.
void DeviceSimulator::RefuseModuleWrites(const Tunnel& tunnel, const SimRefusal& refusal)
{
    QMutexLocker lock(&m_mutex);
    m_refusedModuleWrites.append({tunnel, refusal});
}

void DeviceSimulator::RefuseReads(const SimRefusal& refusal)
{
    QMutexLocker lock(&m_mutex);
    m_refusedReads.append(refusal);
}

void DeviceSimulator::ClearRefusals()
{
    QMutexLocker lock(&m_mutex);
    m_refusedWrites.clear();
    m_refusedReads.clear();
    m_refusedModuleWrites.clear();
}

// Returns the exception code of the first refusal, in the order they were added, that overlaps the
// registers asked for, or 0 when none does. Touching one register is enough: a request for 4
// registers from 98 ends at 101 and so meets a refusal of 100 to 110.
int DeviceSimulator::RefusalOf(const QList<SimRefusal>& refusals, int first, int count)
{
    const int last = first + count - 1;
    for (const SimRefusal& refusal : refusals) {
        if (first <= refusal.last && last >= refusal.first) {
            return refusal.exceptionCode;
        }
    }
    return 0;
}

// Returns an empty array when the write may go on. Otherwise it logs the write as refused and
// returns the exception reply, so callers must ask before they change a register or the password
// state.
QByteArray DeviceSimulator::RefuseWrite(int function, int start, const QList<uint16_t>& values, bool isModule)
{
    // Only the refusals planned for the module being addressed count, so those for other tunnels
    // are left out. m_currentTunnel is set by HandleAdu before a tunnelled request is executed.
    QList<SimRefusal> moduleRefusals;
    for (const auto& [tunnel, refusal] : std::as_const(m_refusedModuleWrites)) {
        if (tunnel == m_currentTunnel) {
            moduleRefusals.append(refusal);
        }
    }
    const int code =
        RefusalOf(isModule ? moduleRefusals : m_refusedWrites, start, static_cast<int>(values.size()));
    if (code == 0) {
        return {};
    }
    RecordWrite(function, static_cast<uint16_t>(start), values, m_sessionOpen, isModule, code);
    return ExceptionPdu(function, code);
}

void DeviceSimulator::SetFault(const SimFaultPlan& plan)
{
    QMutexLocker lock(&m_mutex);
    m_fault = plan;
}

// Arms the loss of replies: once a write to the head covers this address, HandleAdu still executes
// requests but returns nothing. The silence lasts until this method is called again, which clears
// m_losingReplies.
void DeviceSimulator::LoseRepliesFromWriteOf(uint16_t address)
{
    QMutexLocker lock(&m_mutex);
    m_loseRepliesFrom = address;
    m_losingReplies = false;
}

QList<QByteArray> DeviceSimulator::Requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

int DeviceSimulator::RequestCount() const
{
    QMutexLocker lock(&m_mutex);
    return static_cast<int>(m_requests.size());
}

qint64 DeviceSimulator::RequestBytes() const
{
    QMutexLocker lock(&m_mutex);
    qint64 bytes = 0;
    for (const QByteArray& request : m_requests) {
        bytes += request.size();
    }
    return bytes;
}

qint64 DeviceSimulator::ReplyBytes() const
{
    QMutexLocker lock(&m_mutex);
    return m_replyBytes;
}

// Logs an accepted write in m_writes and a refused one in m_refused. It is called with m_mutex
// held and, for ordinary writes, before the registers change, so the entry shows the session as it
// was when the write came in.
void DeviceSimulator::RecordWrite(int function, uint16_t address, QList<uint16_t> values, bool sessionOpen,
                                  bool isModule, int refused)
{
    // The address may lie anywhere in the written range: three values from 100 cover 100 to 102,
    // so a loss armed for 101 starts here. A write refused by plan starts it as well.
    if (m_loseRepliesFrom >= address && m_loseRepliesFrom < address + values.size() && !isModule) {
        m_losingReplies = true;
    }
    SimWrite write;
    write.function = function;
    write.unit = m_currentUnit;
    write.address = address;
    write.values = std::move(values);
    write.sessionOpen = sessionOpen;
    write.module = isModule;
    write.refused = refused;
    if (isModule) {
        write.tunnel = m_currentTunnel;
    } else {
        // A write to the head may land on registers that belong to a plugged module. The first
        // module that holds the write's start address gives its name and slot; the rest of the
        // range is not looked at.
        for (const SimRackModule& module : std::as_const(m_rackModules)) {
            if (module.addresses.contains(address)) {
                write.rackModule = module.name;
                write.slot = module.slot;
                break;
            }
        }
    }
    (refused == 0 ? m_writes : m_refused).append(write);
    // The observer runs inside the request, with the mutex held and before the reply is built, so
    // slow work in it delays the reply and every other caller waiting for the lock.
    if (m_writeObserver) {
        m_writeObserver(write);
    }
}

QList<SimWrite> DeviceSimulator::Writes() const
{
    QMutexLocker lock(&m_mutex);
    return m_writes;
}

QList<SimWrite> DeviceSimulator::RefusedWrites() const
{
    QMutexLocker lock(&m_mutex);
    return m_refused;
}

void DeviceSimulator::SetWriteObserver(std::function<void(const SimWrite&)> observer)
{
    QMutexLocker lock(&m_mutex);
    m_writeObserver = std::move(observer);
}

// Makes one line of text for a log. A tunnelled write is marked with its three tunnel bytes, a
// write to a plugged module's registers in the head with the module's name and slot, and any other
// write has no mark.
QString DeviceSimulator::DescribeWrite(const SimWrite& write)
{
    QStringList values;
    for (const uint16_t value : write.values) {
        values.append(QString::number(value));
    }
    QString target;
    if (write.module) {
        target = QStringLiteral(" (module %1/%2 slot group %3)")
                     .arg(write.tunnel[0])
                     .arg(write.tunnel[1])
                     .arg(write.tunnel[2]);
    } else if (!write.rackModule.isEmpty()) {
        target = QStringLiteral(" (%1 slot %2)").arg(write.rackModule).arg(write.slot);
    }
    if (write.refused != 0) {
        return QStringLiteral("refused write function %1 unit %2%3 address %4 values %5 session %6: "
                              "exception %7, nothing stored")
            .arg(write.function)
            .arg(write.unit)
            .arg(target)
            .arg(write.address)
            .arg(values.join(QLatin1Char(',')))
            .arg(write.sessionOpen ? QStringLiteral("open") : QStringLiteral("closed"))
            .arg(write.refused);
    }
    return QStringLiteral("write function %1 unit %2%3 address %4 values %5 session %6")
        .arg(write.function)
        .arg(write.unit)
        .arg(target)
        .arg(write.address)
        .arg(values.join(QLatin1Char(',')))
        .arg(write.sessionOpen ? QStringLiteral("open") : QStringLiteral("closed"));
}

// Empties the logs and the reply byte count. Registers, sessions, refusals and a planned fault
// stay as they are.
void DeviceSimulator::ClearRequests()
{
    QMutexLocker lock(&m_mutex);
    m_requests.clear();
    m_writes.clear();
    m_refused.clear();
    m_replyBytes = 0;
}

// Hands out the planned fault for one request and counts it down. With replies at 2 the next two
// requests get the fault and the third gets none; a negative count is never used up.
SimFault DeviceSimulator::TakeFault(SimFaultPlan& plan)
{
    if (plan.kind == SimFault::None || plan.replies == 0) {
        return SimFault::None;
    }
    if (plan.replies > 0) {
        --plan.replies;
    }
    return plan.kind;
}

// Finds a whole request at the start of the buffer and returns its length with the CRC, or 0 when
// there is none yet. Bytes after the request are allowed, so a caller can cut the request off and
// keep the rest. When 0 is returned, `encapsulated` is left untouched.
int DeviceSimulator::RtuRequestLength(const QByteArray& buffer, bool* encapsulated)
{
    // The CRC decides whether a guessed length is right, since the bytes alone do not tell a plain
    // request from a tunnelled one.
    const auto fits = [&](int length) {
        return length > 3 && length <= buffer.size() && ModbusFrame::HasValidCrc(buffer.left(length));
    };
    if (buffer.size() >= 2) {
        const int pduSize = PlainPduSize(buffer.mid(1));
        // Unit byte, PDU and two CRC bytes: a plain register read takes 1 + 5 + 2 = 8 bytes.
        if (pduSize > 0 && fits(1 + pduSize + 2)) {
            *encapsulated = false;
            return 1 + pduSize + 2;
        }
    }
    if (buffer.size() >= 5) {
        // A tunnelled request has three tunnel bytes between the unit and the PDU, so the same
        // read takes 4 + 5 + 2 = 11 bytes.
        const int pduSize = PlainPduSize(buffer.mid(4));
        if (pduSize > 0 && fits(4 + pduSize + 2)) {
            *encapsulated = true;
            return 4 + pduSize + 2;
        }
    }
    return 0;
}

// Takes a request without CRC or MBAP header and returns the reply in the same form; an empty
// result means that the device keeps silent. The unit, line, tunnel and fault of the request are
// kept in members for the methods called from here and for the frame handlers afterwards.
QByteArray DeviceSimulator::HandleAdu(const QByteArray& adu, bool encapsulated, SimLine line)
{
    QMutexLocker lock(&m_mutex);
    m_requests.append(adu);
    // The fault is drawn before the unit is checked, so a request meant for another unit uses up
    // one of the planned replies too.
    const SimFault fault = TakeFault(m_fault);
    m_currentFault = fault;
    const int headerSize = encapsulated ? 4 : 1;
    // With NoReply the request is logged but not executed, so a write leaves the registers
    // unchanged. Lost replies differ: there the write is carried out first.
    if (adu.size() <= headerSize || fault == SimFault::NoReply) {
        return {};
    }
    const int unit = Byte(adu, 0);
    // Units 254 and 255 are answered whatever the slave address is, and the reply carries the unit
    // that was asked for.
    if (unit != m_slave && unit != 254 && unit != 255) {
        return {};
    }
    m_currentUnit = unit;
    m_currentLine = line;
    const QByteArray pdu = adu.mid(headerSize);
    QByteArray replyPdu;
    if (fault == SimFault::Exception) {
        // The request is not executed, so a write answered this way is neither stored nor logged
        // as a write.
        replyPdu = ExceptionPdu(Byte(pdu, 0), m_fault.exceptionCode);
    } else if (!encapsulated) {
        replyPdu = Execute(m_registers, pdu, false);
    } else {
        const Tunnel tunnel = {static_cast<uint8_t>(adu.at(1)), static_cast<uint8_t>(adu.at(2)),
                               static_cast<uint8_t>(adu.at(3))};
        m_currentTunnel = tunnel;
        const auto module = m_modules.find(tunnel);
        // A tunnel with no module behind it gets the gateway exception, so the caller can tell an
        // absent module from a silent device.
        replyPdu = module == m_modules.end() ? ExceptionPdu(Byte(pdu, 0), kGatewayTargetFailed)
                                             : Execute(*module, pdu, true);
    }
    const int function = replyPdu.isEmpty() ? 0 : Byte(replyPdu, 0);
    // Clears the address in the echo of a write while the function code and the value or count
    // stay right. Exception replies carry the flag in their function byte and so do not match.
    if (fault == SimFault::EchoNoAddress && replyPdu.size() >= 3 &&
        (function == 5 || function == 6 || function == 16 || function == 71 || function == 72)) {
        replyPdu[1] = 0;
        replyPdu[2] = 0;
    }
    QByteArray reply;
    reply.append(static_cast<char>(fault == SimFault::OtherSlave ? unit + 1 : unit));
    if (encapsulated) {
        // The second tunnel byte of a reply counts the bytes after it: the third tunnel byte and the PDU.
        reply.append(adu.at(1));
        reply.append(static_cast<char>(1 + replyPdu.size()));
        reply.append(adu.at(3));
    }
    reply.append(replyPdu);
    // Checked last, so the write that starts the loss has already been stored when its own reply
    // is dropped.
    if (m_losingReplies) {
        return {};
    }
    return reply;
}

SimReply DeviceSimulator::HandleRtuFrame(const QByteArray& frame, SimLine line)
{
    bool encapsulated = false;
    if (RtuRequestLength(frame, &encapsulated) != frame.size()) {
        QMutexLocker lock(&m_mutex);
        m_requests.append(frame);
        return {}; // a slave keeps silent on a damaged frame
    }
    // The CRC is cut off here because HandleAdu expects none. HandleAdu takes the mutex itself, so
    // the lock below is taken only after it returns.
    const QByteArray adu = HandleAdu(frame.left(frame.size() - 2), encapsulated, line);
    QMutexLocker lock(&m_mutex);
    // HandleAdu logged the request without its CRC; the entry is replaced by the bytes as they
    // came over the line.
    m_requests.last() = frame;
    SimReply reply;
    if (adu.isEmpty()) {
        return reply;
    }
    reply.bytes = adu;
    ModbusFrame::AppendCrc(reply.bytes);
    if (m_currentFault == SimFault::BadCrc) {
        // Flips bits in the first CRC byte only, so the length and the content of the reply stay
        // right and just the check fails.
        reply.bytes[reply.bytes.size() - 2] =
            static_cast<char>(reply.bytes.at(reply.bytes.size() - 2) ^ 0x5A);
    } else if (m_currentFault == SimFault::ShortFrame) {
        // Cuts off both CRC bytes and the last byte of the PDU.
        reply.bytes.chop(3);
    } else {
        ApplyLineFault(reply);
    }
    m_replyBytes += reply.bytes.size();
    return reply;
}

// Handles the faults that concern timing or extra traffic, for serial and TCP replies alike. It
// runs once the frame is complete; a fault that does not apply to this kind of line falls through
// to the default and leaves the reply as it is.
void DeviceSimulator::ApplyLineFault(SimReply& reply) const
{
    switch (m_currentFault) {
    case SimFault::LateReply:
        reply.delayMs = m_fault.delayMs;
        break;
    case SimFault::SlowBytes:
        reply.gapMs = m_fault.delayMs;
        break;
    case SimFault::Chatter:
        // Junk that forms no frame, as other traffic or a noisy line would put on it.
        reply.bytes = QByteArray(qMax(1, m_fault.delayMs / kChatterGapMs), '\xAA');
        // Here delayMs is how long the noise lasts: it is divided by the gap to get the number of
        // junk bytes, with at least one. They replace the real reply.
        reply.gapMs = kChatterGapMs;
        break;
    case SimFault::ExtraFrame:
        // The same frame goes out a second time after delayMs. Only the first copy is counted in
        // m_replyBytes.
        reply.again = reply.bytes;
        reply.againMs = m_fault.delayMs;
        break;
    default:
        break;
    }
}

SimReply DeviceSimulator::HandleTcpFrame(const QByteArray& frame)
{
    if (frame.size() < ModbusFrame::kMbapHeaderSize + 2) {
        return {};
    }
    const QByteArray adu = frame.mid(ModbusFrame::kMbapHeaderSize);
    // TCP has no CRC to try lengths against, so the size decides: a plain read is a unit byte and
    // a 5-byte PDU, 6 bytes in all, and matches. Whatever does not match is taken as tunnelled.
    const bool encapsulated = PlainPduSize(adu.mid(1)) != adu.size() - 1;
    const QByteArray replyAdu = HandleAdu(adu, encapsulated, SimLine::Network);
    QMutexLocker lock(&m_mutex);
    m_requests.last() = frame;
    SimReply reply;
    if (replyAdu.isEmpty()) {
        return reply;
    }
    int transaction = Word(frame, 0);
    // The MBAP length counts the unit byte and the PDU, which is exactly what replyAdu holds.
    int length = static_cast<int>(replyAdu.size());
    if (m_currentFault == SimFault::BadTransaction) {
        transaction = (transaction + 1) & 0xFFFF;
    } else if (m_currentFault == SimFault::BadMbapLength) {
        // Promises ten bytes more than are sent, so a reader that trusts the length waits for data
        // that does not come.
        length += 10;
    }
    AppendWord(reply.bytes, transaction);
    AppendWord(reply.bytes, 0);
    AppendWord(reply.bytes, length);
    reply.bytes.append(replyAdu);
    if (m_currentFault == SimFault::ShortFrame) {
        reply.bytes.chop(3);
    } else {
        ApplyLineFault(reply);
    }
    m_replyBytes += reply.bytes.size();
    return reply;
}

// Checks the function code and then the exact size before any field is read, so the methods called
// from here can take the fixed fields without checking the length again.
QByteArray DeviceSimulator::Execute(RegisterMap& registers, const QByteArray& pdu, bool isModule)
{
    const int function = Byte(pdu, 0);
    const int size = PlainPduSize(pdu);
    if (size < 0) {
        return ExceptionPdu(function, kIllegalFunction);
    }
    // Also catches a multiple write too short to hold its byte count, for which PlainPduSize gives
    // 0.
    if (size != pdu.size()) {
        return ExceptionPdu(function, kIllegalValue);
    }
    if (function == 1 || function == 2) {
        return ReadBits(registers, function, pdu);
    }
    if (function == 3 || function == 4 || function == ModbusFrame::kMakerRead) {
        // Planned read refusals cover the head only and come before the register lookup, so their
        // code wins over the illegal address of a missing register.
        if (const int code = isModule ? 0 : RefusalOf(m_refusedReads, Word(pdu, 1), Word(pdu, 3)); code != 0) {
            return ExceptionPdu(function, code);
        }
        return ReadWords(registers, function, pdu);
    }
    if (function == 6 || function == ModbusFrame::kMakerPasswordWrite) {
        return WriteSingle(registers, function, pdu, isModule);
    }
    if (IsMultipleWrite(function)) {
        return WriteMultiple(registers, function, pdu, isModule);
    }
    if (function == ModbusFrame::kDeviceIdentification && !isModule) {
        return Identify(pdu);
    }
    // Reached by function 5, whose size is known but which has no handler here, and by
    // identification requests sent through a tunnel.
    return ExceptionPdu(function, kIllegalFunction);
}

QByteArray DeviceSimulator::ReadBits(const RegisterMap& registers, int function, const QByteArray& pdu) const
{
    const int start = Word(pdu, 1);
    const int count = Word(pdu, 3);
    if (count < 1 || count > kMaxReadBits) {
        return ExceptionPdu(function, kIllegalValue);
    }
    // Bits are packed eight to a byte, rounded up: 10 bits need (10 + 7) / 8 = 2 bytes.
    QByteArray bits((count + 7) / 8, '\0');
    for (int i = 0; i < count; ++i) {
        const auto address = static_cast<uint16_t>(start + i);
        const auto bit = function == 1 ? registers.Coil(address) : registers.DiscreteInput(address);
        // The cast wraps past 0xFFFF to address 0, so the unwrapped sum is checked as well. One
        // missing bit fails the whole read.
        if (!bit || start + i > 0xFFFF) {
            return ExceptionPdu(function, kIllegalAddress);
        }
        if (*bit) {
            // The first bit goes into the lowest bit of its byte: i = 9 sets bit 1 of the second
            // byte.
            bits[i / 8] = static_cast<char>(bits.at(i / 8) | (1 << (i % 8)));
        }
    }
    QByteArray reply;
    reply.append(static_cast<char>(function));
    reply.append(static_cast<char>(bits.size()));
    reply.append(bits);
    return reply;
}

QByteArray DeviceSimulator::ReadWords(const RegisterMap& registers, int function, const QByteArray& pdu) const
{
    const int start = Word(pdu, 1);
    const int count = Word(pdu, 3);
    if (count < 1 || count > kMaxReadRegisters) {
        return ExceptionPdu(function, kIllegalValue);
    }
    QByteArray reply;
    reply.append(static_cast<char>(function));
    reply.append(static_cast<char>(count * 2));
    for (int i = 0; i < count; ++i) {
        const auto address = static_cast<uint16_t>(start + i);
        // Function 4 reads input registers; the other read functions that get here take holding
        // registers.
        const auto value = function == 4 ? registers.Input(address) : registers.Holding(address);
        if (!value || start + i > 0xFFFF) {
            return ExceptionPdu(function, kIllegalAddress);
        }
        AppendWord(reply, *value);
    }
    return reply;
}

// Tells whether the sessions allow a write of `count` registers from `address`. Module sessions
// are checked first, then the head's own, so on the network port an open head session does not
// give access to a module whose session is closed.
bool DeviceSimulator::WriteAllowed(uint16_t address, int count, bool isModule) const
{
    if (isModule) {
        return true;
    }
    // On a serial line the head's session covers its modules: only the network port asks for each
    // module's own session.
    for (const SimModuleSession& session : m_moduleSessions) {
        if (session.open || m_currentLine == SimLine::Serial) {
            continue;
        }
        for (int i = 0; i < count; ++i) {
            const auto written = static_cast<uint16_t>(address + i);
            // The register that opens the module's session is exempt; without this a closed
            // session could never be opened.
            if (written != session.openSessionAddress && session.addresses.contains(written)) {
                return false;
            }
        }
    }
    if (m_openSessionAddress < 0 || m_sessionOpen) {
        return true;
    }
    // While the head's session is closed only single-register writes can pass, and only to a
    // register that opens a session. A block is refused even if it covers such a register.
    if (count != 1) {
        return false;
    }
    if (address == m_openSessionAddress) {
        return true;
    }
    for (const SimModuleSession& session : m_moduleSessions) {
        if (address == session.openSessionAddress) {
            return true;
        }
    }
    return false;
}

// Applies the side effects of a stored write to the head. It must run after SetHolding, because it
// reads registers that the same write may have changed.
void DeviceSimulator::AfterWrite(uint16_t address, uint16_t value, bool isModule)
{
    if (isModule) {
        return;
    }
    // The reply to this write still goes out from the old address: it is built from the request.
    const auto takeAddress = [this](int written) {
        // Values outside the Modbus slave address range 1 to 247 leave the address as it was; that
        // includes the 0 used when the address register is missing.
        if (written >= 1 && written <= 247) {
            m_slave = static_cast<uint8_t>(written);
        }
    };
    if (address == m_openSessionAddress) {
        // The session ends when something other than the password is written while it is open.
        // Writing the password again keeps it open, and a wrong value on a closed session ends
        // nothing.
        const bool ended = m_sessionOpen && value != m_password;
        m_sessionOpen = value == m_password;
        if (ended && m_addressRegister >= 0 && m_addressTaking == SimAddressTaking::AtSessionEnd) {
            // During the session the new address is only stored; it is read from the register and
            // taken over here, once the session ends.
            takeAddress(m_registers.Holding(static_cast<uint16_t>(m_addressRegister)).value_or(0));
        }
    }
    if (address == m_addressRegister && m_addressTaking == SimAddressTaking::AtOnce) {
        takeAddress(value);
    }
    for (SimModuleSession& session : m_moduleSessions) {
        if (address == session.openSessionAddress) {
            // The module's password is read from its register in the head at each write, so a
            // changed password counts from the next attempt on.
            session.open = value == m_registers.Holding(session.passwordAddress).value_or(0);
        }
    }
}

// A module's session starts closed, whatever the `open` flag of the given session says.
void DeviceSimulator::RequireModuleSession(const SimModuleSession& session)
{
    QMutexLocker lock(&m_mutex);
    m_moduleSessions.append(session);
    m_moduleSessions.last().open = false;
}

void DeviceSimulator::PlugModule(const SimRackModule& module)
{
    QMutexLocker lock(&m_mutex);
    m_rackModules.append(module);
}

bool DeviceSimulator::IsModuleSessionOpen(uint16_t openSessionAddress) const
{
    QMutexLocker lock(&m_mutex);
    for (const SimModuleSession& session : m_moduleSessions) {
        if (session.openSessionAddress == openSessionAddress) {
            return session.open;
        }
    }
    return false;
}

// A password change takes two writes. With password 1234, writing 1234 authenticates, and a
// following 5678 becomes the new password and ends the authentication. A wrong first value returns
// false and changes nothing.
bool DeviceSimulator::PresentPassword(RegisterMap& registers, uint16_t address, uint16_t value)
{
    if (!m_authenticated) {
        if (value != m_password) {
            return false;
        }
        m_authenticated = true;
    } else {
        m_password = value;
        m_authenticated = false;
        registers.SetHolding(address, value);
        // The description's password register is kept equal to the new password, but only if the
        // map already holds it, so no new register appears.
        if (m_passwordAddress >= 0 && registers.Holding(static_cast<uint16_t>(m_passwordAddress))) {
            registers.SetHolding(static_cast<uint16_t>(m_passwordAddress), value);
        }
    }
    return true;
}

QByteArray DeviceSimulator::WriteSingle(RegisterMap& registers, int function, const QByteArray& pdu,
                                        bool isModule)
{
    const auto address = static_cast<uint16_t>(Word(pdu, 1));
    const auto value = static_cast<uint16_t>(Word(pdu, 3));
    if (function == ModbusFrame::kMakerPasswordWrite) {
        if (isModule || address != m_authenticationAddress) {
            return ExceptionPdu(function, kIllegalAddress);
        }
        // Asked before PresentPassword, so a refused write neither authenticates nor changes the
        // password.
        if (QByteArray refused = RefuseWrite(function, address, {value}, isModule); !refused.isEmpty()) {
            return refused;
        }
        const bool sessionOpen = m_sessionOpen;
        if (!PresentPassword(registers, address, value)) {
            return ExceptionPdu(function, kIllegalValue);
        }
        RecordWrite(function, address, {value}, sessionOpen, isModule);
        return pdu;
    }
    // Existence is checked before the session: an unknown register gives an illegal address even
    // when the session is closed.
    if (!registers.Holding(address)) {
        return ExceptionPdu(function, kIllegalAddress);
    }
    if (!WriteAllowed(address, 1, isModule)) {
        return ExceptionPdu(function, kIllegalFunction);
    }
    if (QByteArray refused = RefuseWrite(function, address, {value}, isModule); !refused.isEmpty()) {
        return refused;
    }
    // Logged before the value is stored, so a write that opens the session is shown with the
    // session still closed.
    RecordWrite(function, address, {value}, m_sessionOpen, isModule);
    registers.SetHolding(address, value);
    AfterWrite(address, value, isModule);
    return pdu;
}

QByteArray DeviceSimulator::WriteMultiple(RegisterMap& registers, int function, const QByteArray& pdu,
                                          bool isModule)
{
    const int start = Word(pdu, 1);
    const int count = Word(pdu, 3);
    // The byte count must agree with the register count. Together with the size check in Execute
    // this keeps the value reads below inside the PDU.
    if (count < 1 || count > ModbusFrame::kMaxWriteRegisters || Byte(pdu, 5) != count * 2) {
        return ExceptionPdu(function, kIllegalValue);
    }
    // All registers are checked before the first is stored, so a block that runs into a missing
    // register changes nothing.
    for (int i = 0; i < count; ++i) {
        if (start + i > 0xFFFF || !registers.Holding(static_cast<uint16_t>(start + i))) {
            return ExceptionPdu(function, kIllegalAddress);
        }
    }
    QList<uint16_t> written;
    for (int i = 0; i < count; ++i) {
        written.append(static_cast<uint16_t>(Word(pdu, 6 + 2 * i)));
    }
    // This write skips the session check, so the password can be presented while the session is
    // closed. The register must still be in the map, as the loop above demands.
    const bool passwordWrite = function == ModbusFrame::kMakerWriteMultiple && !isModule && count == 1 &&
                               start == m_authenticationAddress;
    if (!passwordWrite && !WriteAllowed(static_cast<uint16_t>(start), count, isModule)) {
        return ExceptionPdu(function, kIllegalFunction);
    }
    if (QByteArray refused = RefuseWrite(function, start, written, isModule); !refused.isEmpty()) {
        return refused;
    }
    if (passwordWrite) {
        // Over Bluetooth LE the password is presented with the maker's multiple write of one register.
        const bool sessionOpen = m_sessionOpen;
        const auto value = written.constFirst();
        if (!PresentPassword(registers, static_cast<uint16_t>(start), value)) {
            return ExceptionPdu(function, kIllegalValue);
        }
        RecordWrite(function, static_cast<uint16_t>(start), {value}, sessionOpen, isModule);
        return pdu.left(5);
    }
    RecordWrite(function, static_cast<uint16_t>(start), written, m_sessionOpen, isModule);
    // Registers are stored in rising order, each followed by its side effects, so a session or
    // address register inside the block acts before the registers after it are stored.
    for (int i = 0; i < count; ++i) {
        const auto address = static_cast<uint16_t>(start + i);
        const auto value = static_cast<uint16_t>(Word(pdu, 6 + 2 * i));
        registers.SetHolding(address, value);
        AfterWrite(address, value, isModule);
    }
    // The reply to a multiple write is the function code, start and count, without the data.
    return pdu.left(5);
}

// Answers from the head's identification objects in one reply. It returns them in key order, and
// the object id in the request is not looked at.
QByteArray DeviceSimulator::Identify(const QByteArray& pdu) const
{
    const int function = ModbusFrame::kDeviceIdentification;
    if (m_identificationException) {
        return ExceptionPdu(function, kIllegalFunction);
    }
    if (Byte(pdu, 1) != ModbusFrame::kMeiDeviceIdentification) {
        return ExceptionPdu(function, kIllegalValue);
    }
    const int code = Byte(pdu, 2);
    QByteArray objects;
    int objectCount = 0;
    for (auto it = m_registers.Identification().constBegin(); it != m_registers.Identification().constEnd();
         ++it) {
        // Basic identification holds objects 0 to 2; this device adds its type as object 3.
        if (code == 1 && it.key() > 3) {
            continue;
        }
        // The length of an object is sent in one byte, so longer texts are cut at 255.
        const QByteArray value = it.value().left(255);
        objects.append(static_cast<char>(it.key()));
        objects.append(static_cast<char>(value.size()));
        objects.append(value);
        ++objectCount;
    }
    QByteArray reply;
    reply.append(static_cast<char>(function));
    reply.append(static_cast<char>(ModbusFrame::kMeiDeviceIdentification));
    reply.append(static_cast<char>(code));
    reply.append(static_cast<char>(0x01)); // conformity level: basic
    reply.append('\0');                    // no more follows
    reply.append('\0');                    // next object id
    reply.append(static_cast<char>(objectCount));
    reply.append(objects);
    return reply;
}
