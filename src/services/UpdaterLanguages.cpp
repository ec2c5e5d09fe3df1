/*
 * Translates between language numbers and command-line codes through one array whose index is the
 * number, so changing the order of its entries changes the meaning of both directions.
 */
#include "services/UpdaterLanguages.h"

#include <array>

namespace UpdaterLanguages {
namespace {
constexpr std::array<const char*, 5> kCodes = {"ptbr", "en", "es", "ge", "pl"};
}

QString CodeForLanguage(int language)
{
    if (language < 0 || language >= static_cast<int>(kCodes.size())) {
        return {};
    }
    return QString::fromLatin1(kCodes[static_cast<size_t>(language)]);
}

int LanguageForCode(const QString& code)
{
    for (size_t i = 0; i < kCodes.size(); ++i) {
        if (code.compare(QLatin1String(kCodes[i]), Qt::CaseInsensitive) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace UpdaterLanguages
