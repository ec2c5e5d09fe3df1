/*
 * Collects the register words of an address range into one table. FindWindow works out the lowest
 * and highest address worth reading, and ReadTable then fills the words between them block by
 * block, gaps included. Call them in that order and skip ReadTable when the table is empty, since
 * it sizes its buffer from high minus low.
 */
#include "comm/BlockReader.h"

#include <algorithm>

#include <QtCore/QThread>

#include "services/CLogController.h"
#include "services/CTranslationController.h"

namespace BlockReader {
namespace {
using OperationSupport::TMedium;

constexpr int kSerialRepeatPauseMs = 10;
} // namespace

// With initialLow 65535, limits 100 to 120 and registers at 100, 105 and 130, the window is 100 to
// 105. If nothing fits, high stays 0, which reads as empty for an initialLow above 0.
TTable FindWindow(const TRegisterList& registerIds, const CRegisterIndex& index, int firstAddress,
                  int lastAddress, int initialLow, const TCounts& counts)
{
    TTable table;
    table.low = initialLow;
    table.high = 0;
    for (const auto& id : std::as_const(*registerIds)) {
        const QString identifier = id->GetUniqueIdentifier();
        const CRegisterIndex::TEntry* entry = index.Find(identifier);
        if (entry == nullptr || (counts && !counts(identifier, *entry))) {
            continue;
        }
        const int address = entry->information->GetAddress();
        if (address < table.low && address >= firstAddress) {
            table.low = address;
        }
        if (address > table.high && address <= lastAddress) {
            table.high = address;
        }
    }
    return table;
}

int ReadTable(TMedium medium, int blockSize, const TRequest& request, const TRequest& fallback, TTable& table)
{
    using CCommunicationController::kTextClosed;
    if (medium == TMedium::Tcp && !OperationSupport::ConnectRunTcp()) {
        return CCommunicationController::kOpenCommError;
    }
    table.words.assign(static_cast<size_t>(table.high - table.low + 1), 0);
    std::vector<int16_t> words(static_cast<size_t>(blockSize), 0);
    for (int start = table.low; start <= table.high;) {
        // With low 100, high 349 and a block size of 100, the requests take 100, 100 and 50 words.
        // blockSize must be at least 1, or start would not advance.
        const int count = std::min(table.high - start + 1, blockSize);
        if (medium == TMedium::Tcp) {
            // Logged first, so that the time it takes counts towards the gap.
            CLogController::Log(CTranslationController::GetText(CCommunicationController::kTextReadingBlock)
                                    .arg(start)
                                    .arg(start + count));
            OperationSupport::PauseBeforeTcpRequest();
        }
        int result = request(start, count, words.data());
        if (result != 0 && medium == TMedium::Serial) {
            QThread::msleep(kSerialRepeatPauseMs);
            result = request(start, count, words.data());
            if (result != 0 && fallback) {
                QThread::msleep(kSerialRepeatPauseMs);
                result = fallback(start, count, words.data());
            }
        }
        if (result != 0) {
            if (medium == TMedium::Tcp) {
                OperationSupport::LogText(kTextClosed);
            }
            return CCommunicationController::kMultipleReadError;
        }
        for (int i = 0; i < count; ++i) {
            // Widening keeps the sign, so a word of 0xFFFF is stored as -1, not 65535.
            table.words[static_cast<size_t>(start - table.low + i)] = words[static_cast<size_t>(i)];
        }
        start += count;
    }
    if (medium == TMedium::Tcp) {
        OperationSupport::LogText(kTextClosed);
    }
    return CCommunicationController::kResultOk;
}
} // namespace BlockReader
