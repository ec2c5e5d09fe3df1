// Feeds arbitrary description texts to both expression evaluators: neither may crash, hang or raise
// anything but its own evaluation error.
#include <cstddef>
#include <cstdint>
#include <optional>

#include <QtCore/QHashFunctions>
#include <QtCore/QString>

#include "logic/CEvaluationError.h"
#include "logic/CExpressionParser.h"
#include "logic/CTextExpressionEvaluator.h"

// Byte 0 picks the evaluator and the callbacks' behaviour, byte 1 the value, and the rest is the
// UTF-8 text, which may be empty.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    const uint8_t mode = data[0];
    // The signed byte gives values of both signs: 0xFF becomes -1000003, 0x80 becomes -128000384.
    const int64_t value = static_cast<int8_t>(data[1]) * 1000003LL;
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2));

    const TTextEvaluationContext context{
        [](const QString& id) -> int64_t {
            // An empty id yields the largest int64_t, to reach overflow edges; others fall in
            // -50000 to 49999, with a fixed seed so that an input replays alike.
            return id.isEmpty() ? INT64_MAX : static_cast<int64_t>(qHash(id, 0) % 100000) - 50000;
        },
        [mode](bool lower) -> std::optional<QString> {
            // This bit is independent of mode % 4: 0x11 runs Evaluate with a bound lookup that
            // throws.
            if (mode & 0x10) {
                throw CEvaluationError(QStringLiteral("List index out of bounds (0)"));
            }
            if (lower) {
                return CTextExpressionEvaluator::ChannelBoundText(QStringLiteral("VALUE >= NEG10"));
            }
            return std::nullopt;
        }};

    // Only CEvaluationError is caught, so any other exception escapes and ends the run as a
    // failure.
    try {
        switch (mode % 4) {
        case 0: {
            const auto result =
                CExpressionParser(text).Evaluate([value](const QString& name, long double& v) {
                    // Names of different lengths get different values; a name starting with Q
                    // returns false although v is already set.
                    v = static_cast<long double>(value) + name.size();
                    return !name.startsWith(u'Q');
                });
            (void)result;
            break;
        }
        case 1:
            (void)CTextExpressionEvaluator::Evaluate(text, value, context);
            break;
        case 2:
            (void)CTextExpressionEvaluator::ComputeSetValue(text, value, context);
            break;
        default:
            (void)CTextExpressionEvaluator::LimitBound(text, context);
            break;
        }
    } catch (const CEvaluationError&) {
        // The evaluators' defined failure.
    }
    return 0;
}
