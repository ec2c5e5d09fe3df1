// The communication operations the screens call: identify a device, read single registers, read a
// register list or an expansion module's block into the value cache, write registers (in a session,
// as register fields in blocks, or as module windows), change the device password and read coils and
// discrete inputs for monitoring. Each takes copies of the current connection and device at its start,
// dispatches on the protocol type (0 serial line, 1 TCP, 2 Bluetooth LE) and returns a result code.
// Runs on the calling thread; the screens keep two operations from running at once.
#pragma once

#include <cstdint>
#include <functional>

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include "comm/CCommunicationController.h"
#include "model/RegisterIdentification.h"
#include "model/SharedList.h"

/// What a device says it is (Read Device Identification), filled by IdentifyDevice.
struct TInfoIndentification
{
    QByteArray Vendor;
    int16_t ProductCode = 0;
    int16_t DeviceType = 0;
    uint16_t FirmwareNumber = 0;
    QString Name; // filled only over Bluetooth LE
    /// The product code names the device's bootloader: no application runs, and FirmwareNumber is
    /// the bootloader's own version.
    bool InBootloader = false;
};

class CRegisterField;

using TRegisterList = SharedList<RegisterIdentification>;
using TValueList = QList<int64_t>;

namespace CCommunicationController {
// Results beyond those of the shared unit.
inline constexpr int kIdentifyTcpRequestFailed = 10;
inline constexpr int kUnknownProtocolWrite = 4;
// Results of the inner writers, reported by the operations as kWriteError.
inline constexpr int kWriterConnectFailed = 2;
inline constexpr int kWriterRequestFailed = 5;
inline constexpr int kWriterValueOutOfRange = 6;
inline constexpr int kWriterBlockFailed = 8;
/// ChangeDevicePassword: the stored password is not a decimal number; nothing was sent.
inline constexpr int kPasswordNotNumeric = -2;

// Translation texts of the operations' log lines.
inline constexpr int kTextEmptyList = 217;
inline constexpr int kTextEmptyListEnd = 218;
inline constexpr int kTextConnecting = 219;
inline constexpr int kTextOpening = 220;
inline constexpr int kTextConnected = 221;
inline constexpr int kTextPortOpened = 222;
inline constexpr int kTextClosing = 223;
inline constexpr int kTextClosed = 224;
inline constexpr int kTextReadDone = 225;
inline constexpr int kTextWriteStart = 226;
inline constexpr int kTextNothingToWrite = 227;
inline constexpr int kTextNothingToWriteEnd = 228;
inline constexpr int kTextWriteDone = 229;
inline constexpr int kTextReading = 230;
/// "%1 - %2": the first address of a block and the address after it.
inline constexpr int kTextReadingBlock = 2206;
inline constexpr int kTextReadValue = 231;
inline constexpr int kTextReadResult = 232;
inline constexpr int kTextWriting = 233;
inline constexpr int kTextWriteValue = 234;
inline constexpr int kTextWrittenValue = 235;
inline constexpr int kTextWriteResult = 236;

// Identification.
[[nodiscard]] int IdentifyDevice(TInfoIndentification* info);
[[nodiscard]] int IdentifyDeviceRtu(TInfoIndentification* info);
[[nodiscard]] int IdentifyDeviceTcp(TInfoIndentification* info);
[[nodiscard]] int IdentifyDeviceBle(TInfoIndentification* info);
[[nodiscard]] bool ProbeBleIdentification();
void FillBleIdentification(TInfoIndentification* info);

// Single-register reads with the maker's read function: 1 when the value was read, 0 when not.
[[nodiscard]] int ReadVariantRegister(int16_t* value);
[[nodiscard]] int ReadVariantRegisterRtu(int16_t* value);
[[nodiscard]] int ReadVariantRegisterTcp(int16_t* value);
[[nodiscard]] int ReadPasswordRegister(int16_t* value);
[[nodiscard]] int ReadPasswordRegisterRtu(int16_t* value);
[[nodiscard]] int ReadPasswordRegisterTcp(int16_t* value);
[[nodiscard]] int ReadPasswordRegisterBle(int16_t* value);
/// Always over TCP, unit 254, whatever the current protocol type.
[[nodiscard]] int ReadRegisterOverTcp(int16_t* value, int address);

/// Reads the listed registers of the window into the value cache, in blocks when the description
/// allows it (else, or with `oneByOne`, one request per register). The cache is written only when
/// every request succeeded.
[[nodiscard]] int ReadRegisterList(const TRegisterList& registerIds, int firstAddress, int lastAddress,
                                   bool oneByOne);
[[nodiscard]] int ReadRegisterListRtu(const TRegisterList& registerIds, int firstAddress, int lastAddress,
                                      bool oneByOne);
[[nodiscard]] int ReadRegisterListTcp(const TRegisterList& registerIds, int firstAddress, int lastAddress,
                                      bool oneByOne);
[[nodiscard]] int ReadRegisterListBle(const TRegisterList& registerIds, int firstAddress, int lastAddress,
                                      bool oneByOne);

/// Reads one block of a module behind the device with encapsulated requests into the value cache.
[[nodiscard]] int ReadRegisterBlockEncapsulated(const TRegisterList& registerIds, int firstAddress,
                                                int lastAddress, int tunnel1, int tunnel2, int tunnel3,
                                                int function);
[[nodiscard]] int ReadRegisterBlockEncapsulatedRtu(const TRegisterList& registerIds, int firstAddress,
                                                   int lastAddress, int tunnel1, int tunnel2, int tunnel3,
                                                   int function);
[[nodiscard]] int ReadRegisterBlockEncapsulatedTcp(const TRegisterList& registerIds, int firstAddress,
                                                   int lastAddress, int tunnel1, int tunnel2, int tunnel3,
                                                   int function);
[[nodiscard]] int ReadRegisterBlockEncapsulatedBle(const TRegisterList& registerIds, int firstAddress,
                                                   int lastAddress, int tunnel1, int tunnel2, int tunnel3,
                                                   int function);

/// Writes the listed registers of one window in blocks of encapsulated requests, without a session.
/// `values` holds one value per list element.
[[nodiscard]] int WriteRegisters(const TRegisterList& registerIds, const TValueList& values, int firstAddress,
                                 int lastAddress, int tunnel1, int tunnel2, int tunnel3, int function,
                                 bool checkZeros, bool writeAll);
[[nodiscard]] int WriteRegistersRtu(const TRegisterList& registerIds, const TValueList& values,
                                    int firstAddress, int lastAddress, int tunnel1, int tunnel2, int tunnel3,
                                    int function, bool checkZeros, bool writeAll);
[[nodiscard]] int WriteRegistersTcp(const TRegisterList& registerIds, const TValueList& values,
                                    int firstAddress, int lastAddress, int tunnel1, int tunnel2, int tunnel3,
                                    int function, bool checkZeros, bool writeAll);
[[nodiscard]] int WriteRegistersBle(const TRegisterList& registerIds, const TValueList& values,
                                    int firstAddress, int lastAddress, int tunnel1, int tunnel2, int tunnel3,
                                    int function, bool checkZeros, bool writeAll);

/// The write of the configuration session: register by register (changing the device password first
/// when the password register is written) or as the description's register fields in blocks. The
/// block writer removes the registers it never writes (INFO attribute, "VR_" identifiers) from the
/// caller's list. When a register written alone fails, the registers before it, which the device
/// confirmed, are stored as read.
[[nodiscard]] int WriteRegistersWithSession(const TRegisterList& registerIds, const TValueList& values,
                                            bool writeAll);
[[nodiscard]] int WriteRegistersWithSessionRtu(const TRegisterList& registerIds, const TValueList& values,
                                               bool writeAll);
[[nodiscard]] int WriteRegistersWithSessionTcp(const TRegisterList& registerIds, const TValueList& values,
                                               bool writeAll);
[[nodiscard]] int WriteRegistersWithSessionBle(const TRegisterList& registerIds, const TValueList& values,
                                               bool writeAll);
/// Where the device refused the last configuration session write with an exception reply, which
/// stopped it there: the register written alone, or the first and last listed registers of the block.
struct TRefusedWrite
{
    QString first; ///< empty when that write did not end on a refusal
    QString last;
    int code = 0;              ///< the exception code of the refusal
    bool nothingTaken = false; ///< the device took nothing of that write before refusing
};
/// Taken once.
[[nodiscard]] TRefusedWrite TakeRefusedWrite();

/// Where the device refused the request that ended the last register list read with an exception
/// reply: the address window that request asked for; -1 and -1 when the read did not end on a
/// refusal (it succeeded, or the device did not answer).
struct TRefusedRead
{
    int firstAddress = -1;
    int lastAddress = -1;
};
/// Taken once.
[[nodiscard]] TRefusedRead TakeRefusedRead();

/// The block writers of the session write: the description's register fields cut into blocks, each
/// block that holds a listed register and has something to write sent as one multiple write. 0, or
/// kWriterBlockFailed. `refused` gives the exception code the device answered the failed request
/// with (0 for none); the block it refused is then noted for TakeRefusedWrite.
[[nodiscard]] int WriteRegisterBlocksRtu(CModBus& modBus, int slave, int function,
                                         const TRegisterList& registerIds, const TValueList& values,
                                         const SharedList<CRegisterField>& fields, bool writeAll,
                                         const std::function<int()>& refused = {});
[[nodiscard]] int WriteRegisterBlocksTcp(int slave, int function, const TRegisterList& registerIds,
                                         const TValueList& values, const SharedList<CRegisterField>& fields,
                                         bool writeAll, const std::function<int()>& refused = {});
[[nodiscard]] int WriteRegisterBlocksBle(int slave, int function, const TRegisterList& registerIds,
                                         const TValueList& values, const SharedList<CRegisterField>& fields,
                                         bool writeAll, const std::function<int()>& refused = {});

/// Presents the stored password, then the new one, to the authentication register on the transport
/// the calling write opened; on success the new password becomes the stored one. 0 or the failing
/// request's result.
[[nodiscard]] int ChangeDevicePassword(int16_t newPassword);
[[nodiscard]] int ChangeDevicePasswordRtu(CModBus& modBus, int16_t newPassword);
[[nodiscard]] int ChangeDevicePasswordTcp(CModBusTCP& modBusTcp, int16_t newPassword);
[[nodiscard]] int ChangeDevicePasswordBle(int16_t newPassword);

/// Where the bits of a monitoring read land: the slot number (0 the device itself, n the module in
/// slot n) and the channel of the first bit; bit i goes to channel firstChannel + i.
struct TBitTarget
{
    int slotNumber = 0;
    int firstChannel = 0;
};

/// Monitoring: reads `count` bits from `firstAddress` and stores each under the name BitRegisterName
/// gives for the target's slot and its channel; a failed read leaves no value under those names.
[[nodiscard]] int ReadCoils(int firstAddress, int count, TBitTarget target = {});
[[nodiscard]] int ReadCoilsRtu(int firstAddress, int count, TBitTarget target = {});
[[nodiscard]] int ReadCoilsTcp(int firstAddress, int count, TBitTarget target = {});
[[nodiscard]] int ReadCoilsBle(int firstAddress, int count, TBitTarget target = {});
[[nodiscard]] int ReadDiscreteInputs(int firstAddress, int count, TBitTarget target = {});
[[nodiscard]] int ReadDiscreteInputsRtu(int firstAddress, int count, TBitTarget target = {});
[[nodiscard]] int ReadDiscreteInputsTcp(int firstAddress, int count, TBitTarget target = {});
[[nodiscard]] int ReadDiscreteInputsBle(int firstAddress, int count, TBitTarget target = {});
/// The cache name of a coil or discrete input: prefix ("COIL_", "DISCRETE_INPUT_"), slot number, "_",
/// channel. Both numbers are written whole, so the tenth channel or the tenth slot keeps a name of its
/// own.
QString BitRegisterName(const QString& prefix, int slotNumber, int channel);
} // namespace CCommunicationController
