// The Modbus RTU frames the library exchanges with a device's application and its serial bootloader:
// identification (function 43 / 14), the bootloader request (function 101), register reads and writes
// with a caller-chosen function, and the bootloader sub-commands (function 43 / 0x80). A reply counts
// only when its CRC, slave address and function check out. Runs on the caller's thread.
#pragma once

#include <array>
#include <cstdint>

#include <QtCore/QByteArray>
#include <QtCore/QList>

#include "firmware/TProtocol.h"

/// The texts of the last Read Device Identification answer.
struct TIdentification
{
    bool valid = false;
    int objectCount = 0;
    /// Object 0 vendor name, 1 product code, 2 revision, 3 the device's own object.
    std::array<QByteArray, 4> texts;
};

class TProtocolModbus : public TProtocol
{
public:
    static constexpr uint8_t kFunctionIdentify = 0x2B;
    static constexpr uint8_t kMeiIdentify = 0x0E;
    static constexpr uint8_t kMeiBootloader = 0x80;
    static constexpr uint8_t kFunctionRequestBootloader = 0x65;
    static constexpr uint32_t kReplyTimeoutMs = 5000;
    static constexpr int kRegisterTries = 3;
    static constexpr int kBootloaderRequestTries = 3;

    // Status of BootCommand and MeiCommand.
    static constexpr int kStatusOk = 0;
    static constexpr int kStatusFailed = 1;
    static constexpr int kStatusOtherCommand = 2;

    using TProtocol::TProtocol;

    /// Read Device Identification, basic category from object 0; waits up to 5 s for the answer. A reply
    /// with a bad CRC or an exception ends the wait at once.
    bool Identify();
    const TIdentification& Identification() const { return m_identification; }
    bool HasIdentification() const { return m_identification.valid; }
    void ForgetIdentification() { m_identification = {}; }

    /// One register; up to 3 tries of 5 s. Needs the port open.
    bool ReadRegister(uint8_t function, uint16_t reg, uint16_t* value);
    /// One register (function 6, or the maker's 71). With `noReply` each try is only sent and the result
    /// is false. Needs the port open.
    bool WriteRegister(uint8_t function, uint16_t reg, bool noReply, int tries, uint16_t value);
    /// Several registers (function 16, or 71). Needs the port open.
    bool WriteRegisters(uint8_t function, uint16_t reg, bool noReply, int tries,
                        const QList<uint16_t>& values);
    /// Asks the application to prepare its bootloader; opens the port itself. True once a checked answer
    /// came; false without a port number, when the port does not open or after 3 unanswered tries.
    bool RequestBootloader(uint32_t a, uint32_t b);
    /// Bootloader sub-command with its data; one send, then waits up to `timeoutMs` for the answer
    /// (`expectedLength` bytes, 0: until the line is silent), which goes to `reply` (may be null).
    int BootCommand(uint8_t subCommand, const QByteArray& data, uint32_t timeoutMs, int expectedLength,
                    QByteArray* reply);
    /// Function 43 with any MEI type; to address 0 (broadcast) the status is 0 right after sending.
    int MeiCommand(uint8_t meiType, const QByteArray& data, uint32_t timeoutMs, int expectedLength,
                   QByteArray* reply);

    bool IsOpen() const { return m_serial != nullptr && m_serial->IsOpen(); }
    uint8_t GetCommPort() const { return m_serial != nullptr ? m_serial->GetCommPort() : 0; }
    void SetCommPort(uint8_t portNumber);
    void SetBaudRate(uint32_t baudRate);
    void SetRs485(bool rs485);
    int FindPorts(SerialPortEntry* entries, int capacity, bool openTest) const;

    /// Pure frame builders and checks, for the tests and the simulated bootloader.
    static QByteArray BuildIdentifyRequest(uint8_t address);
    static QByteArray BuildBootCommand(uint8_t address, uint8_t subCommand, const QByteArray& data);
    static QByteArray BuildRequestBootloader(uint8_t address, uint32_t a, uint32_t b);
    /// Status of a bootloader sub-command reply.
    static int CheckBootReply(uint8_t address, uint8_t subCommand, const QByteArray& reply);
    /// The objects of an identification reply; false when it is not one from `address`.
    static bool ParseIdentification(uint8_t address, const QByteArray& reply, TIdentification* result);
    /// A register function's reply: CRC, address, the same function, and the length the function gives.
    static bool CheckRegisterReply(uint8_t address, uint8_t function, int expectedLength,
                                   const QByteArray& reply);

private:
    int SendMei(uint8_t checkByteIndex, uint8_t checkValue, const QByteArray& frame, uint32_t timeoutMs,
                int expectedLength, QByteArray* reply);
    bool RegisterExchange(const QByteArray& request, uint8_t function, int expectedLength, bool noReply,
                          int tries, QByteArray* reply);

    TIdentification m_identification;
};
