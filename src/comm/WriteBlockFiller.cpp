/*
 * Works in two passes over a block. The first marks each word as listed, filled in by KnownWord,
 * or unknown; the second sends every unbroken run of known words as its own request, so an unknown
 * address is not written.
 */
#include "comm/WriteBlockFiller.h"

#include <optional>

#include "comm/CRegisterIndex.h"
#include "model/CRegisterValueCache.h"

namespace WriteBlockFiller {
namespace {
std::optional<int16_t> KnownWord(uint16_t address, const CRegisterIndex& index, const QString& moduleSuffix)
{
    const QString identifier = index.IdentifierAt(address, moduleSuffix);
    if (identifier.isEmpty()) {
        return std::nullopt;
    }
    int64_t value = CRegistersLogicController::GetReadValue(identifier);
    if (value == CRegistersLogicController::NoValue) {
        value = CRegistersLogicController::GetValue(identifier);
    }
    if (value == CRegistersLogicController::NoValue) {
        return std::nullopt;
    }
    // Keeps the low 16 bits, so an unsigned 65535 becomes -1, which is the same bit pattern in the
    // request.
    return static_cast<int16_t>(value & 0xFFFF);
}
} // namespace

int SendBlock(int start, std::vector<int16_t> words, const std::vector<bool>& listed,
              const CRegisterIndex& index, const QString& moduleSuffix, const TSend& send)
{
    const size_t size = words.size();
    std::vector<bool> known(size, false);
    for (size_t i = 0; i < size; ++i) {
        if (i < listed.size() && listed[i]) {
            known[i] = true;
            continue;
        }
        const std::optional<int16_t> word =
            KnownWord(static_cast<uint16_t>(start + static_cast<int>(i)), index, moduleSuffix);
        if (word) {
            words[i] = *word;
            known[i] = true;
        }
    }
    // With start 100 and the words known, known, unknown, known, this sends two words from 100 and
    // then one word from 103. A block without any known word sends nothing and returns 0.
    for (size_t first = 0; first < size;) {
        if (!known[first]) {
            ++first;
            continue;
        }
        size_t end = first;
        while (end < size && known[end]) {
            ++end;
        }
        const int result =
            send(start + static_cast<int>(first), static_cast<int>(end - first), words.data() + first);
        if (result != 0) {
            return result;
        }
        first = end;
    }
    return 0;
}
} // namespace WriteBlockFiller
