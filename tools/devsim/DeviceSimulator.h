// A simulated Modbus slave: serves a RegisterMap (and modules behind it) and misbehaves on request.
// Thread-safe: the links call it from their own thread while a test configures it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QMutex>

#include "RegisterMap.h"

enum class SimFault
{
    None,
    NoReply,        // stays silent
    LateReply,      // answers after `delayMs`
    BadCrc,         // RTU: the CRC's low byte is flipped
    OtherSlave,     // the reply carries slave (unit) address + 1
    ShortFrame,     // the last three bytes are left out (MBAP length kept)
    SlowBytes,      // bytes sent one by one, `delayMs` apart
    Exception,      // answers every request with exception `exceptionCode`
    BadTransaction, // Modbus TCP: the reply's transaction id is changed
    BadMbapLength,  // Modbus TCP: the MBAP length claims 10 bytes more than sent
    Chatter,        // no reply: the line carries a junk byte every kChatterGapMs for `delayMs`
    EchoNoAddress,  // write echoes carry address 0, as some controllers answer the password function
    ExtraFrame,     // the reply comes once more, `delayMs` after the first (a gateway that repeats it)
};

/// How often a chattering line carries a byte.
inline constexpr int kChatterGapMs = 10;

struct SimFaultPlan
{
    SimFault kind = SimFault::None;
    int replies = -1; // how many replies it affects; -1 all
    int delayMs = 0;
    int exceptionCode = 4; // server device failure
};

/// Where a request reached the device: its serial port (RS485, or the Bluetooth LE link's RTU frames)
/// or its network port (Modbus TCP, RTU over TCP).
enum class SimLine
{
    Serial,
    Network,
};

/// The write session of an expansion module of a rack: over the network the module's registers in the
/// rack refuse writes until its open-session register was written with the value its password register
/// holds. On a serial line the device's own session covers them.
struct SimModuleSession
{
    uint16_t openSessionAddress = 0;
    uint16_t passwordAddress = 0;
    QList<uint16_t> addresses; // the module's registers in the rack
    bool open = false;
};

/// An expansion module plugged into the rack, so that writes to its registers are named in the record.
struct SimRackModule
{
    QString name;              // its product name
    int slot = 0;              // its first slot, from 1
    QList<uint16_t> addresses; // its registers in the rack
};

/// When a device takes a bus address written into its address register.
enum class SimAddressTaking
{
    AtOnce,       // answers at it from the next request on
    AtSessionEnd, // keeps answering at the old one until its configuration session ends
};

/// Addresses the device refuses with an exception, as firmware does for a register it locks, or
/// whose limits differ from its description's, or a block that crosses an address it does not have.
struct SimRefusal
{
    uint16_t first = 0;
    uint16_t last = 0;
    int exceptionCode = 3; // illegal data value
};

/// How a link should put a reply on the wire.
struct SimReply
{
    QByteArray bytes; // empty: no reply
    int delayMs = 0;  // before the first byte
    int gapMs = 0;    // between bytes; 0 sends the reply at once
    QByteArray again; // sent once more after the reply, `againMs` later; empty: nothing more
    int againMs = 0;
};

/// One write the device took: a single or multiple write of holding registers, or a password write.
struct SimWrite
{
    int function = 0;
    int unit = 0;
    uint16_t address = 0;
    QList<uint16_t> values;
    bool sessionOpen = false; // the configuration session was open when the write arrived
    bool module = false;      // an encapsulated write to a module behind the device
    std::array<uint8_t, 3> tunnel{}; // a module write's tunnel bytes (the third is the slot group)
    QString rackModule; // the plugged module whose registers in the rack the write reached; empty: none
    int slot = 0;       // that module's first slot
    int refused = 0;    // the exception the device refused it with (nothing stored); 0: taken
};

class DeviceSimulator
{
public:
    using Tunnel = std::array<uint8_t, 3>;

    explicit DeviceSimulator(uint8_t slaveAddress = 1);

    void SetRegisters(const RegisterMap& registers);
    RegisterMap Registers() const;
    void SetModule(const Tunnel& tunnel, const RegisterMap& registers);
    RegisterMap Module(const Tunnel& tunnel) const;
    void SetSlaveAddress(uint8_t slaveAddress);
    /// The bus address it answers at now.
    uint8_t SlaveAddress() const;

    /// Device password (function 71, or 72 with one register, at `authenticationAddress`; a first
    /// write with the password authenticates, the next one sets the new password and stores it in
    /// that register).
    void SetPassword(uint16_t password, uint16_t authenticationAddress);
    /// The register whose value is the device password when it is not the authentication register;
    /// a password change sets it too.
    void SetPasswordRegister(uint16_t address);
    uint16_t Password() const;
    /// When set, writes other than to `openSessionAddress` are refused (exception 1) until that
    /// register was written with the device password; another value closes the session again.
    void RequireSession(uint16_t openSessionAddress);
    bool IsSessionOpen() const;
    /// Adds a module's session, asked for by requests from the network; the device session, when
    /// required, lets its open-session register be written before it is open itself.
    void RequireModuleSession(const SimModuleSession& session);
    /// Names the module in the record of writes to its registers in the rack.
    void PlugModule(const SimRackModule& module);
    /// Whether the session of the module whose open-session register is at that address is open.
    bool IsModuleSessionOpen(uint16_t openSessionAddress) const;
    /// Answers identification with an exception, as one older model does.
    void SetIdentificationException(bool on);
    /// A write of a bus address (1 to 247) into this register makes the device answer at it: from
    /// the next request on, or from the end of its configuration session (the reply to the write that
    /// ends it still comes from the old address).
    void SetAddressRegister(uint16_t address, SimAddressTaking taking = SimAddressTaking::AtOnce);

    /// Writes that touch one of these addresses are refused with its exception and store nothing;
    /// the device's own registers only (a module's registers in the rack included, not behind a tunnel).
    void RefuseWrites(const SimRefusal& refusal);
    /// The same for a module behind the tunnel: a write through it that touches one of these addresses
    /// of the module is refused with its exception, and the module stores nothing of it.
    void RefuseModuleWrites(const Tunnel& tunnel, const SimRefusal& refusal);
    /// Register reads whose range touches one of these addresses are refused with its exception.
    void RefuseReads(const SimRefusal& refusal);
    /// Takes every write and read again.
    void ClearRefusals();

    void SetFault(const SimFaultPlan& plan);
    /// From the first write that reaches this register on, the device still executes every request but
    /// sends no reply (that write's reply included): a line that broke in the middle of a write.
    void LoseRepliesFromWriteOf(uint16_t address);

    /// The frame-in, frame-out entry without framing: unit id, [three tunnel bytes,] PDU. Returns the
    /// reply in the same layout (encapsulated: the second tunnel byte becomes the number of bytes that
    /// follow it), empty for no reply. Content faults (no reply, other slave, exception) apply here.
    QByteArray HandleAdu(const QByteArray& adu, bool encapsulated, SimLine line = SimLine::Serial);
    /// One whole RTU request with its CRC; a frame with a bad CRC or for another slave gets no reply.
    /// RTU frames come over a serial line unless the link carries them over TCP.
    SimReply HandleRtuFrame(const QByteArray& frame, SimLine line = SimLine::Serial);
    /// One whole Modbus TCP request (MBAP header and body).
    SimReply HandleTcpFrame(const QByteArray& frame);

    /// Every request received (whole frames as they came), for tests.
    QList<QByteArray> Requests() const;
    int RequestCount() const;
    /// Bytes of the whole RTU or Modbus TCP frames received and sent since the last ClearRequests.
    qint64 RequestBytes() const;
    qint64 ReplyBytes() const;
    void ClearRequests();

    /// The writes the device accepted, in order, since the start or the last ClearRequests. Refused
    /// writes are not recorded.
    QList<SimWrite> Writes() const;
    /// The writes refused by an address given to RefuseWrites, in order, since the same point.
    QList<SimWrite> RefusedWrites() const;
    /// Called for each accepted write and each write refused by RefuseWrites, under the simulator's
    /// lock (it must not call back into it).
    void SetWriteObserver(std::function<void(const SimWrite&)> observer);
    /// One line of text for a write, as the program prints it.
    static QString DescribeWrite(const SimWrite& write);

    /// Length of the RTU request at the start of `buffer`: 0 while incomplete or unknown, else the
    /// length of the first CRC-valid request; `encapsulated` tells which form it has.
    static int RtuRequestLength(const QByteArray& buffer, bool* encapsulated);

private:
    QByteArray Execute(RegisterMap& registers, const QByteArray& pdu, bool isModule);
    QByteArray ReadBits(const RegisterMap& registers, int function, const QByteArray& pdu) const;
    QByteArray ReadWords(const RegisterMap& registers, int function, const QByteArray& pdu) const;
    QByteArray WriteSingle(RegisterMap& registers, int function, const QByteArray& pdu, bool isModule);
    QByteArray WriteMultiple(RegisterMap& registers, int function, const QByteArray& pdu, bool isModule);
    QByteArray Identify(const QByteArray& pdu) const;
    bool WriteAllowed(uint16_t address, int count, bool isModule) const;
    void AfterWrite(uint16_t address, uint16_t value, bool isModule);
    /// One password write: false when it authenticates with a wrong password.
    bool PresentPassword(RegisterMap& registers, uint16_t address, uint16_t value);
    SimFault TakeFault(SimFaultPlan& plan);
    /// How the current fault puts a framed reply on the wire (delay, gaps, chatter, a broken CRC).
    void ApplyLineFault(SimReply& reply) const;
    void RecordWrite(int function, uint16_t address, QList<uint16_t> values, bool sessionOpen, bool isModule,
                     int refused = 0);
    /// The exception of the first refusal whose addresses meet first..first+count-1; 0 when none does.
    static int RefusalOf(const QList<SimRefusal>& refusals, int first, int count);
    /// Refuses a write of the device's own registers that touches a refused address: records it and
    /// gives the exception reply; empty when the write may go on.
    QByteArray RefuseWrite(int function, int start, const QList<uint16_t>& values, bool isModule);

    mutable QMutex m_mutex;
    uint8_t m_slave;
    RegisterMap m_registers;
    QMap<Tunnel, RegisterMap> m_modules;
    uint16_t m_password = 0;
    int m_authenticationAddress = -1;
    int m_passwordAddress = -1;
    bool m_authenticated = false;
    int m_openSessionAddress = -1;
    bool m_sessionOpen = false;
    QList<SimModuleSession> m_moduleSessions;
    QList<SimRackModule> m_rackModules;
    bool m_identificationException = false;
    int m_addressRegister = -1;
    SimAddressTaking m_addressTaking = SimAddressTaking::AtOnce;
    SimFaultPlan m_fault;
    QList<SimRefusal> m_refusedWrites;
    QList<SimRefusal> m_refusedReads;
    QList<QPair<Tunnel, SimRefusal>> m_refusedModuleWrites;
    QList<SimWrite> m_refused;
    int m_loseRepliesFrom = -1;
    bool m_losingReplies = false;
    SimFault m_currentFault = SimFault::None;
    QList<QByteArray> m_requests;
    QList<SimWrite> m_writes;
    std::function<void(const SimWrite&)> m_writeObserver;
    int m_currentUnit = 0;
    Tunnel m_currentTunnel{};
    SimLine m_currentLine = SimLine::Serial;
    qint64 m_replyBytes = 0;
};
