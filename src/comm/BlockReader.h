// Reads the addresses a register list spans into one table, in blocks: the window of the listed
// registers, and the block requests with the TCP gateways' pause and trace line before each one and
// the serial line's second try of a failed block. Shared by the list reads and the module reads.
// Stateless; runs on the calling operation's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QtCore/QString>

#include "comm/CCommunicationOperations.h"
#include "comm/CRegisterIndex.h"
#include "comm/OperationSupport.h"

namespace BlockReader {
/// Sends one block request: `count` words from `start` into `words`; 0 on success.
using TRequest = std::function<int(int start, int count, int16_t* words)>;
/// Whether a listed register the description holds has its address in the window.
using TCounts = std::function<bool(const QString& identifier, const CRegisterIndex::TEntry& entry)>;

/// The words of the addresses low to high; empty when high is below low.
struct TTable
{
    int low = 0;
    int high = 0;
    std::vector<int32_t> words;

    [[nodiscard]] bool IsEmpty() const { return high < low; }
    [[nodiscard]] bool Holds(int address) const { return address >= low && address <= high; }
    [[nodiscard]] int32_t At(int address) const { return words[static_cast<size_t>(address - low)]; }
};

/// The window of the listed registers the description holds and `counts` takes (all when empty): the
/// lowest address from firstAddress, starting the search at `initialLow`, and the highest up to
/// lastAddress.
[[nodiscard]] TTable FindWindow(const TRegisterList& registerIds, const CRegisterIndex& index,
                                int firstAddress, int lastAddress, int initialLow, const TCounts& counts);

/// Fills the words of a window that is not empty, at most `blockSize` a request. Over TCP the run's
/// transport is connected first. On the serial line a failed block is asked once more after a pause,
/// then once with `fallback` when one is given. 0, kOpenCommError (TCP connection) or
/// kMultipleReadError at the first block that failed.
[[nodiscard]] int ReadTable(OperationSupport::TMedium medium, int blockSize, const TRequest& request,
                            const TRequest& fallback, TTable& table);
} // namespace BlockReader
