// Completes a block of a multi-register write before it is sent. A block spans whole address ranges,
// and the addresses between the listed registers would otherwise go out as 0 and overwrite device
// registers the user never touched: each such address gets the value known for its register (the
// value last read, else the cached one), and where no value is known the block is split around it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QtCore/QString>

class CRegisterIndex;

namespace WriteBlockFiller {
/// Sends `count` words from `start`; 0 on success.
using TSend = std::function<int(int start, int count, int16_t* words)>;

/// Sends the block whose first address is `start`: `words[i]` is the word of address start + i where
/// `listed[i]` is set. Registers of `moduleSuffix` (see CRegisterIndex::ModuleSuffix) fill the rest.
/// Returns 0, or the result of the first failed request (later runs are not sent).
[[nodiscard]] int SendBlock(int start, std::vector<int16_t> words, const std::vector<bool>& listed,
                            const CRegisterIndex& index, const QString& moduleSuffix, const TSend& send);
} // namespace WriteBlockFiller
