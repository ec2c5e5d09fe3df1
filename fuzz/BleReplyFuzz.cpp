// Feeds arbitrary notifications to the Bluetooth LE reply parser: it must never read outside the
// notification nor hand back more values than the waiting request asked for.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "comm/BleFrame.h"

namespace {
constexpr int kFunctions[] = {1, 2, 3, 16, 43, 70, 72};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size < 4) {
        return 0;
    }
    TBleRequestInfo request;
    request.sequence = bytes[0];
    request.function = kFunctions[bytes[1] % (sizeof(kFunctions) / sizeof(kFunctions[0]))];
    request.encapsulated = (bytes[2] & 1) != 0;
    request.expectedCount = static_cast<uint16_t>(bytes[3] % 126);
    const QByteArray reply(reinterpret_cast<const char*>(bytes + 4), static_cast<qsizetype>(size - 4));
    const TBleReply result = BleFrame::ParseReply(request, reply);
    // Plain coil and input reads hand back data bytes; encapsulated reads always hand back words.
    const bool bits = !request.encapsulated && (request.function == 1 || request.function == 2);
    const int allowed = bits ? (request.expectedCount + 7) / 8 : request.expectedCount;
    if (result.verdict == TBleReply::Verdict::Accept && result.values.size() > allowed) {
        std::abort();
    }
    return 0;
}
