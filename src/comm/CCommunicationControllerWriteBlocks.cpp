// Multiple-register writes: the register fields of the session write in blocks, and the windows of
// encapsulated registers that reach an expansion module through the device holding it.

#include <algorithm>
#include <functional>
#include <vector>

#include "comm/BleOperations.h"
#include "comm/CCommunicationOperations.h"
#include "comm/CModBus.h"
#include "comm/CModBusBLE.h"
#include "comm/CModBusTCP.h"
#include "comm/CRegisterIndex.h"
#include "comm/OperationSupport.h"
#include "comm/WriteBlockFiller.h"
#include "model/CRegisterValueCache.h"
#include "model/Device.h"
#include "model/RegisterFields.h"
#include "services/CConfigurationController.h"
#include "services/CLogController.h"

namespace CCommunicationController {
namespace {
using OperationSupport::IsEmpty;
using OperationSupport::kBroadcastSlave;
using OperationSupport::LogNothingToWrite;
using OperationSupport::LogText;
using OperationSupport::TMedium;

// CutRange leaves a range of one address more uncut, so a request cut from a field can carry 101
// words, or 76 with the TCP size.
constexpr int kFieldBlockSize = 100;
constexpr int kTcpFieldBlockSize = 75;
// Upper limits on the blocks cut from the fields. A description that would need more is refused
// before anything is sent.
constexpr int kMaxBlocks = 300;
constexpr int kMaxTcpBlocks = 500;
constexpr int kWindowBlockSize = 100;
// The largest window that passes has 50000 addresses: 49999 / 100 = 499, which makes 500 blocks.
constexpr int kMaxWindowBlocks = 500;
const QString kInfoAttribute = QStringLiteral("INFO");
// Serves two purposes in WriteBlocks: it marks registers that are dropped from the list, and, put
// before a field's identifier, it names the register that decides whether a file field is written
// over TCP.
const QString kVirtualPrefix = QStringLiteral("VR_");
// Must stay in lower case, as it is compared with a format converted to lower case.
const QString kFileFormat = QStringLiteral("file");

// Both ends belong to the block, so it spans end - start + 1 addresses.
struct TBlock
{
    int start = 0;
    int end = 0;
    bool alwaysWrite = false;
};

/// Cuts [start, end] into blocks of `size` addresses; a range of size + 1 addresses stays whole, and
/// the last address of a longer range that ends on a block boundary forms a block of its own.
void CutRange(int start, int end, int size, bool alwaysWrite, QList<TBlock>& blocks)
{
    if (end - start <= size) {
        blocks.append({start, end, alwaysWrite});
        return;
    }
    // With size 100 the range 0 to 250 gives k = 2 and three blocks: 0 to 99, 100 to 199 and 200
    // to 250. The last one ends with the range, so no address beyond it is touched.
    const int k = (end - start) / size;
    for (int j = 0; j <= k; ++j) {
        const int blockStart = start + j * size;
        const int blockEnd = end > blockStart + size ? blockStart + size - 1 : end;
        blocks.append({blockStart, blockEnd, alwaysWrite});
    }
}

/// Sends count words from start with the medium's request (the function and tunnel bytes are bound).
using TSend = WriteBlockFiller::TSend;

/// One block's words from the listed registers that fall in it.
struct TBlockWords
{
    std::vector<int16_t> words;
    // Tells a listed value of 0 from an address nobody listed, since both leave 0 in words.
    // SendBlock is given both vectors for this reason.
    std::vector<bool> listed;
    int count = 0;        // listed registers in the block
    bool changed = false; // a listed value differs from the one read, or all are written
    bool nonZero = false; // a listed value is not 0
    QString moduleSuffix; // of the first listed register
    qsizetype lowest = -1;  // list positions of the listed registers at the lowest and highest address
    qsizetype highest = -1;
};

/// One element of the list to write, with what the blocks need of it.
struct TListedRegister
{
    int address = 0;
    // The way back to the caller's list once the elements are sorted by address. It holds only as
    // long as no register is removed from that list.
    qsizetype position = 0; // in the list
    int64_t value = 0;
    bool changed = false; // differs from the value read
};

/// The list's registers that the index knows, ordered by address and, at one address, by list order, so
/// that a block takes its registers by two searches instead of a walk of the whole list.
/// `values` holds one value per list element.
std::vector<TListedRegister> ListByAddress(const TRegisterList& registerIds, const TValueList& values,
                                           const CRegisterIndex& index)
{
    std::vector<TListedRegister> listed;
    listed.reserve(static_cast<size_t>(registerIds->size()));
    for (qsizetype i = 0; i < registerIds->size(); ++i) {
        const QString identifier = registerIds->at(i)->GetUniqueIdentifier();
        const CRegisterIndex::TEntry* entry = index.Find(identifier);
        if (entry == nullptr) {
            continue;
        }
        // The comparison is between the cache's current value and the value last read, not with
        // the value passed in. A caller that has not set its values in the cache needs writeAll,
        // or its registers may count as unchanged.
        listed.push_back({entry->information->GetAddress(), i, values.value(i),
                          CRegistersLogicController::GetValue(identifier) !=
                              CRegistersLogicController::GetReadValue(identifier)});
    }
    // The sort must be stable: CollectBlock lets the later element win at a shared address, and
    // that is only the later list element if equal addresses keep their list order.
    std::stable_sort(listed.begin(), listed.end(),
                     [](const TListedRegister& a, const TListedRegister& b) { return a.address < b.address; });
    return listed;
}

// Needs `listed` sorted by address. For a block from 11 to 19 and listed addresses 10, 12, 12 and
// 20, the two searches enclose both elements at 12: count becomes 2, and the word at offset 1
// holds the value of the second.
TBlockWords CollectBlock(const TBlock& block, const TRegisterList& registerIds,
                         const std::vector<TListedRegister>& listed, bool writeAll)
{
    const auto size = static_cast<size_t>(block.end - block.start + 1);
    TBlockWords collected;
    collected.words.assign(size, 0);
    collected.listed.assign(size, false);
    const auto first = std::lower_bound(
        listed.begin(), listed.end(), block.start,
        [](const TListedRegister& element, int address) { return element.address < address; });
    // Finds the first element beyond block.end, so a register at the last address is still
    // included.
    const auto last = std::upper_bound(
        first, listed.end(), block.end,
        [](int address, const TListedRegister& element) { return address < element.address; });
    // The loop runs by address, while the module suffix is to come from the register that stands
    // first in the caller's list. So the smallest position is searched for.
    qsizetype firstPosition = -1;
    for (auto element = first; element != last; ++element) {
        if (firstPosition < 0 || element->position < firstPosition) {
            firstPosition = element->position;
        }
        if (collected.lowest < 0) {
            collected.lowest = element->position;
        }
        collected.highest = element->position;
        ++collected.count;
        // At one address the later list element wins, as the list is ordered so.
        const auto offset = static_cast<size_t>(element->address - block.start);
        collected.words[offset] = static_cast<int16_t>(element->value & 0xFFFF);
        collected.listed[offset] = true;
        collected.nonZero = collected.nonZero || element->value != 0;
        // Set only for listed registers: writeAll and alwaysWrite cannot make a block go out that
        // holds none. One changed register is enough to send the whole block, with the unchanged
        // listed values in it.
        collected.changed = collected.changed || element->changed || writeAll || block.alwaysWrite;
    }
    if (firstPosition >= 0) {
        collected.moduleSuffix = CRegisterIndex::ModuleSuffix(registerIds->at(firstPosition)->GetUniqueIdentifier());
    }
    return collected;
}

/// Blocks for the listed registers that lie in no field at all: each run of consecutive listed
/// addresses, at most `size` long, so that only listed values go out. A device without a rack takes
/// no virtual register over the serial line or TCP, as in the write register by register.
void AddBlocksOutsideFields(const std::vector<TListedRegister>& listed,
                            const SharedList<CRegisterField>& fields, const TRegisterList& registerIds,
                            const CRegisterIndex& index, bool physicalOnly, int size, QList<TBlock>& blocks)
{
    // Without a field list every address counts as outside. The test uses all fields, including
    // the file fields that WriteBlocks skipped over TCP, so their registers are not sent through
    // the blocks made here.
    const auto inField = [&](int address) {
        if (!fields) {
            return false;
        }
        return std::any_of(fields->cbegin(), fields->cend(), [address](const auto& field) {
            return field && address >= field->GetStartAddress() && address <= field->GetEndAddress();
        });
    };
    bool open = false;
    TBlock run;
    for (const TListedRegister& element : listed) {
        if (inField(element.address)) {
            continue;
        }
        // A register left out here also interrupts the run: with 5, 6 and 7 listed and 6 left out,
        // the blocks are 5 to 5 and 7 to 7.
        if (physicalOnly) {
            const CRegisterIndex::TEntry* entry =
                index.Find(registerIds->at(element.position)->GetUniqueIdentifier());
            if (entry == nullptr || !std::dynamic_pointer_cast<PhysicalInformation>(entry->information)) {
                continue;
            }
        }
        // Joins a repeated or directly following address, as long as the run stays within `size`
        // addresses. Listed addresses 5, 6, 6, 7 and 9 give the blocks 5 to 7 and 9 to 9. This
        // relies on `listed` being sorted.
        if (open && element.address <= run.end + 1 && element.address - run.start < size) {
            run.end = std::max(run.end, element.address);
            continue;
        }
        if (open) {
            blocks.append(run);
        }
        run = {element.address, element.address, false};
        open = true;
    }
    // The last run has no following element to close it, so it is added here.
    if (open) {
        blocks.append(run);
    }
}

// Cuts the fields into blocks, drops the registers that are never written, adds blocks for what
// lies outside the fields, and then sends those blocks that hold a change. The checks of the
// fields come before the first request, so a bad description leaves the device untouched. The
// caller's list may come back shorter.
int WriteBlocks(TMedium medium, int slave, const TRegisterList& registerIds, const TValueList& values,
                const SharedList<CRegisterField>& fields, bool writeAll, const TSend& send,
                const std::function<int()>& refused = {})
{
    // A refused request is noted by the registers it carried: the device holds none of them.
    bool taken = false; // a block went through before
    // Takes list positions, not addresses. `taken` is captured by reference, so the note reflects
    // what had gone through at the moment of the failure. Without an exception code nothing is
    // noted, and the result is the same.
    const auto failed = [&](qsizetype lowest, qsizetype highest) {
        if (const int code = refused ? refused() : 0; code != 0) {
            OperationSupport::NoteRefusedWrite(registerIds->at(lowest)->GetUniqueIdentifier(),
                                               registerIds->at(highest)->GetUniqueIdentifier(), code, !taken);
        }
        return kWriterBlockFailed;
    };
    const Device device = CConfigurationController::GetCurrentDevice();
    const CRegisterIndex index(device);
    // A single register is sent as it is, without looking at fields or at whether it has changed.
    // RunWriter never comes here with one register over TCP, as it writes that one by itself.
    if (registerIds->size() == 1) {
        const CRegisterIndex::TEntry* entry = index.Find(registerIds->constFirst()->GetUniqueIdentifier());
        if (entry == nullptr) {
            return kResultOk;
        }
        if (medium == TMedium::Serial && !device.HasRack() &&
            !std::dynamic_pointer_cast<PhysicalInformation>(entry->information)) {
            return kResultOk;
        }
        int16_t word = static_cast<int16_t>(values.value(0) & 0xFFFF);
        return send(entry->information->GetAddress(), 1, &word) == 0 ? kResultOk : failed(0, 0);
    }
    // The smaller size applies to TCP only when a particular slave is addressed; a broadcast over
    // TCP uses the general size.
    const int blockSize =
        medium == TMedium::Tcp && slave != kBroadcastSlave ? kTcpFieldBlockSize : kFieldBlockSize;
    QList<TBlock> blocks;
    if (fields) {
        for (const std::shared_ptr<CRegisterField>& field : std::as_const(*fields)) {
            if (!field) {
                continue;
            }
            // Over TCP a file field takes part only while its virtual register in the cache holds
            // 1. The check comes before the range check, so a skipped field cannot make the write
            // fail.
            if (medium == TMedium::Tcp && field->GetFormat().toLower() == kFileFormat &&
                CRegistersLogicController::GetValue(kVirtualPrefix + field->GetUniqueIdentifier()) != 1) {
                continue;
            }
            if (field->GetEndAddress() < field->GetStartAddress()) {
                return kWriterBlockFailed; // a broken description: refuse before anything is sent
            }
            CutRange(field->GetStartAddress(), field->GetEndAddress(), blockSize, field->GetAlwaysWrite(),
                     blocks);
        }
    }
    // Counts the blocks of the fields only; those outside the fields are added later and do not
    // fall under this limit.
    if (blocks.size() > (medium == TMedium::Tcp ? kMaxTcpBlocks : kMaxBlocks)) {
        return kWriterBlockFailed;
    }
    // Registers that are never written leave the caller's list; the values stay with their registers.
    TValueList keptValues;
    // `position` stays where it is after a removal, since the next register has moved there, while
    // `original` always advances. With three registers, values 1, 2 and 3, and the second one
    // dropped, keptValues becomes 1 and 3, still matching the shortened list.
    for (qsizetype position = 0, original = 0; position < registerIds->size(); ++original) {
        const QString identifier = registerIds->at(position)->GetUniqueIdentifier();
        const CRegisterIndex::TEntry* entry = index.Find(identifier);
        const bool isInfo = entry != nullptr && entry->information->GetRegisterAttribute() == kInfoAttribute;
        // The prefix is searched for anywhere in the identifier, not only at its start.
        if (isInfo || identifier.contains(kVirtualPrefix)) {
            registerIds->removeAt(position);
            continue;
        }
        keptValues.append(values.value(original));
        ++position;
    }
    // Must come after the removal: the positions stored in it are used later to read identifiers
    // from the shortened list.
    const std::vector<TListedRegister> listed = ListByAddress(registerIds, keptValues, index);
    AddBlocksOutsideFields(listed, fields, registerIds, index, medium != TMedium::Ble && !device.HasRack(),
                           blockSize, blocks);
    for (const TBlock& block : std::as_const(blocks)) {
        TBlockWords collected = CollectBlock(block, registerIds, listed, writeAll);
        // Nothing is sent for a block without a listed register or without a change, so a field
        // nobody touched costs no request.
        if (collected.count == 0 || !collected.changed) {
            continue;
        }
        if (medium == TMedium::Tcp) {
            OperationSupport::PauseBeforeTcpBlockWrite();
        }
        // The words are moved out and must not be read afterwards; the two positions needed on
        // failure are separate members and stay valid.
        if (WriteBlockFiller::SendBlock(block.start, std::move(collected.words), collected.listed, index,
                                        collected.moduleSuffix, send) != 0) {
            return failed(collected.lowest, collected.highest);
        }
        // Set only after a whole block has succeeded. From then on, a refusal is noted as one that
        // came after accepted data.
        taken = true;
    }
    return kResultOk;
}

// Writes the listed registers that fall between the two addresses. No fields are involved, so no
// block is forced out by alwaysWrite, and the caller's list is left as it is. Listed registers
// outside the window are not sent and cause no error.
int WriteWindow(const TRegisterList& registerIds, const TValueList& values, int firstAddress, int lastAddress,
                bool checkZeros, bool writeAll, const TSend& send, const std::function<int()>& refused = {})
{
    if (lastAddress < firstAddress) {
        return kWriterBlockFailed;
    }
    QList<TBlock> blocks;
    CutRange(firstAddress, lastAddress, kWindowBlockSize, false, blocks);
    if (blocks.size() > kMaxWindowBlocks) {
        return kWriterBlockFailed;
    }
    const Device device = CConfigurationController::GetCurrentDevice();
    const CRegisterIndex index(device);
    const std::vector<TListedRegister> listed = ListByAddress(registerIds, values, index);
    // Counts over the whole window, not just neighbouring blocks. With checkZeros and blocks
    // holding a value, none, a value and none, the first three are considered for sending, and the
    // fourth ends the write with success.
    bool noZeroBlockYet = true;
    // A block goes out as one request or, around addresses nobody describes, as several: what was
    // refused is the request that failed.
    bool taken = false; // a request went through before
    int failedStart = 0;
    int failedCount = 0;
    // Stands between SendBlock and the transport and remembers the latest request. After a
    // failure, failedStart and failedCount therefore describe a request and not the whole block,
    // which may have been partly accepted.
    const TSend tracked = [&](int start, int count, int16_t* words) {
        const int result = send(start, count, words);
        taken = taken || result == 0;
        failedStart = start;
        failedCount = count;
        return result;
    };
    for (const TBlock& block : std::as_const(blocks)) {
        TBlockWords collected = CollectBlock(block, registerIds, listed, writeAll);
        // A block in which nothing is listed counts as one without a value too. The first such
        // block is not dropped by this test; if it holds a listed change to 0, it is still sent
        // below.
        if (checkZeros && !collected.nonZero) {
            // The second block without a value marks the end of what the module holds.
            if (!noZeroBlockYet) {
                return kResultOk;
            }
            noZeroBlockYet = false;
        }
        if (collected.count == 0 || !collected.changed) {
            continue;
        }
        if (WriteBlockFiller::SendBlock(block.start, std::move(collected.words), collected.listed, index,
                                        collected.moduleSuffix, tracked) != 0) {
            // A refused request is noted by the listed registers it carried: the module holds none of them.
            const int code = refused ? refused() : 0;
            // Finds the listed registers of the failed request, whose addresses run from
            // failedStart up to but not including failedStart + failedCount. For start 100 and
            // count 20, the second search looks for 120 and so ends after a register at 119.
            const auto first = std::lower_bound(
                listed.cbegin(), listed.cend(), failedStart,
                [](const TListedRegister& element, int address) { return element.address < address; });
            const auto end = std::lower_bound(
                first, listed.cend(), failedStart + failedCount,
                [](const TListedRegister& element, int address) { return element.address < address; });
            // If the request carried no listed register, both searches meet, and end - 1 would lie
            // outside the request; then nothing is noted.
            if (code != 0 && first != end) {
                OperationSupport::NoteRefusedWrite(registerIds->at(first->position)->GetUniqueIdentifier(),
                                                   registerIds->at((end - 1)->position)->GetUniqueIdentifier(),
                                                   code, !taken);
            }
            return kWriterBlockFailed;
        }
    }
    return kResultOk;
}
} // namespace

// Binds slave, function and transport into the send callback, so that WriteBlocks deals only with
// addresses and words. The two functions below do the same for their media.
int WriteRegisterBlocksRtu(CModBus& modBus, int slave, int function, const TRegisterList& registerIds,
                           const TValueList& values, const SharedList<CRegisterField>& fields, bool writeAll,
                           const std::function<int()>& refused)
{
    return WriteBlocks(TMedium::Serial, slave, registerIds, values, fields, writeAll,
                       [&](int start, int count, int16_t* words) {
                           return modBus.Request(
                               static_cast<uint16_t>(slave), static_cast<uint16_t>(function),
                               static_cast<uint16_t>(start), static_cast<uint16_t>(count), words);
                       },
                       refused);
}

int WriteRegisterBlocksTcp(int slave, int function, const TRegisterList& registerIds,
                           const TValueList& values, const SharedList<CRegisterField>& fields, bool writeAll,
                           const std::function<int()>& refused)
{
    // Read once, so that all blocks of one write use the same protocol variant.
    const int variant = CConfigurationController::GetCommunicationParameters().TcpProtocolType;
    return WriteBlocks(TMedium::Tcp, slave, registerIds, values, fields, writeAll,
                       [&](int start, int count, int16_t* words) {
                           // The first word also goes into the tag, so a request must carry at
                           // least one word.
                           return GetModBusTCP().Request(
                               variant, words,
                               OperationSupport::PlainTag(start, function, slave, count, words[0]));
                       },
                       refused);
}

int WriteRegisterBlocksBle(int slave, int function, const TRegisterList& registerIds,
                           const TValueList& values, const SharedList<CRegisterField>& fields, bool writeAll,
                           const std::function<int()>& refused)
{
    return WriteBlocks(TMedium::Ble, slave, registerIds, values, fields, writeAll,
                       [&](int start, int count, int16_t* words) {
                           return GetModBusBLE().Request(
                               static_cast<int16_t>(slave), static_cast<int16_t>(function),
                               static_cast<int16_t>(start), static_cast<int16_t>(count), words);
                       },
                       refused);
}

// The caller chooses the window, the function and the three tunnel bytes, where a session write
// takes its function from the register or the device. The old refusal is cleared here and not in
// the functions for each medium, so calling one of those directly keeps an earlier note.
int WriteRegisters(const TRegisterList& registerIds, const TValueList& values, int firstAddress,
                   int lastAddress, int tunnel1, int tunnel2, int tunnel3, int function, bool checkZeros,
                   bool writeAll)
{
    OperationSupport::NoteRefusedWrite(QString(), QString());
    switch (GetProtocolType()) {
    case kProtocolSerial:
        return WriteRegistersRtu(registerIds, values, firstAddress, lastAddress, tunnel1, tunnel2, tunnel3,
                                 function, checkZeros, writeAll);
    case kProtocolTcp:
        return WriteRegistersTcp(registerIds, values, firstAddress, lastAddress, tunnel1, tunnel2, tunnel3,
                                 function, checkZeros, writeAll);
    case kProtocolBle:
        return WriteRegistersBle(registerIds, values, firstAddress, lastAddress, tunnel1, tunnel2, tunnel3,
                                 function, checkZeros, writeAll);
    default:
        return kUnknownProtocolWrite;
    }
}

int WriteRegistersRtu(const TRegisterList& registerIds, const TValueList& values, int firstAddress,
                      int lastAddress, int tunnel1, int tunnel2, int tunnel3, int function, bool checkZeros,
                      bool writeAll)
{
    if (IsEmpty(registerIds)) {
        LogNothingToWrite();
        return kResultOk;
    }
    // The transport and parameters come from WriteOverSerial, and the result of the window becomes
    // its callback's result.
    return OperationSupport::WriteOverSerial([&](CModBus& modBus, const ParametersCommunication& parameters) {
        const auto slave = static_cast<uint16_t>(parameters.Address);
        return WriteWindow(registerIds, values, firstAddress, lastAddress, checkZeros, writeAll,
                           [&](int start, int count, int16_t* words) {
                               // The tunnel bytes stay the same for all blocks of the window; only
                               // start, count and words change from request to request.
                               return modBus.RequestEncapsulated(
                                   slave, static_cast<uint8_t>(tunnel1), static_cast<uint8_t>(tunnel2),
                                   static_cast<uint8_t>(tunnel3), static_cast<uint16_t>(function),
                                   static_cast<uint16_t>(start), static_cast<uint16_t>(count), words);
                           },
                           [&] { return modBus.GetExceptionCode(); });
    });
}

int WriteRegistersTcp(const TRegisterList& registerIds, const TValueList& values, int firstAddress,
                      int lastAddress, int tunnel1, int tunnel2, int tunnel3, int function, bool checkZeros,
                      bool writeAll)
{
    if (!OperationSupport::BeginWrite(registerIds)) {
        return kResultOk;
    }
    const ParametersCommunication parameters = CConfigurationController::GetCommunicationParameters();
    LogText(kTextConnecting);
    LogText(kTextOpening);
    CModBusTCP& modBusTcp = GetModBusTCP();
    // A failed connect returns before WriteWindow, so no refusal is noted for it.
    if (OperationSupport::ConnectTcp(modBusTcp, parameters) != CModBusTCP::kConnectOk) {
        return kOpenCommError;
    }
    const int variant = parameters.TcpProtocolType;
    // The tunnelled requests use the unit derived from the address, while the plain block write
    // puts the address itself into its tag.
    const int unit = OperationSupport::TcpUnit(parameters.Address);
    const int result = WriteWindow(registerIds, values, firstAddress, lastAddress, checkZeros, writeAll,
                                   [&](int start, int count, int16_t* words) {
                                       T_tag tag = OperationSupport::TunnelTag(start, function, unit, count,
                                                                               tunnel1, tunnel2, tunnel3);
                                       tag.Value = words[0]; // only the single writes read it
                                       return modBusTcp.Request(variant, words, tag);
                                   },
                                   [&] { return modBusTcp.GetExceptionCode(); });
    return OperationSupport::EndWrite(result);
}

int WriteRegistersBle(const TRegisterList& registerIds, const TValueList& values, int firstAddress,
                      int lastAddress, int tunnel1, int tunnel2, int tunnel3, int function, bool checkZeros,
                      bool writeAll)
{
    if (!OperationSupport::BeginWrite(registerIds)) {
        return kResultOk;
    }
    // Only the slave address is needed from the parameters, as BLE has no connect step here.
    const auto slave = static_cast<int16_t>(CConfigurationController::GetCommunicationParameters().Address);
    const int result =
        WriteWindow(registerIds, values, firstAddress, lastAddress, checkZeros, writeAll,
                    [&](int start, int count, int16_t* words) {
                        return GetModBusBLE().RequestEncapsulated(
                            slave, static_cast<uint8_t>(tunnel1), static_cast<uint8_t>(tunnel2),
                            static_cast<uint8_t>(tunnel3), static_cast<int16_t>(function),
                            static_cast<int16_t>(start), static_cast<int16_t>(count), words);
                    },
                    [] { return GetModBusBLE().GetExceptionCode(); });
    // Both outcomes of the window pass through EndWrite, as in the TCP variant; only an exit at
    // BeginWrite goes without it.
    return OperationSupport::EndWrite(result);
}
} // namespace CCommunicationController
