/*
 * Parses the typed list in one pass: characters gather in an item, and a ";" or a digit at the
 * very end of the text hands it to CloseItem. CloseItem turns the item into one address or an
 * ascending run through Number. One refused item refuses the whole text, so a caller never gets
 * part of a list.
 */
#include "session/CBatchAddresses.h"

namespace CBatchAddresses {
namespace {
// Keeps a number at 999 or less before the 255 check; a fourth digit is refused even when the
// value is small, as in "0007".
constexpr int kMaxDigitsInARow = 3;

std::optional<int> Number(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    // toInt also takes a sign and blanks: an item is digits only.
    if (!ok || text.isEmpty() ||
        !std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); })) {
        return std::nullopt;
    }
    return value;
}

bool CloseItem(const QString& item, QList<int>& addresses)
{
    // Only the first "-" splits the item: "1-2-3" gives "1" and "2-3", and Number refuses the
    // second part.
    const qsizetype dash = item.indexOf(QLatin1Char('-'));
    if (dash < 0) {
        const std::optional<int> value = Number(item);
        if (!value || *value > kMaxAddress) {
            return false;
        }
        addresses.append(*value);
        return true;
    }
    const std::optional<int> first = Number(item.left(dash));
    const std::optional<int> last = Number(item.mid(dash + 1));
    if (!first || !last || *first > kMaxAddress || *last > kMaxAddress || *first > *last) {
        return false;
    }
    for (int address = *first; address <= *last; ++address) {
        addresses.append(address);
    }
    return true;
}
} // namespace

std::optional<QList<int>> ParseAddressList(const QString& text)
{
    if (text.isEmpty() || text.size() > kMaxTextLength) {
        return std::nullopt;
    }
    QList<int> addresses;
    QString item;
    int digits = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isDigit()) {
            if (digits == kMaxDigitsInARow) {
                return std::nullopt;
            }
            item += c;
            ++digits;
            // No ";" has to follow the last number. "7;" is closed by its ";" instead and gives
            // the same list as "7".
            if (i == text.size() - 1) {
                if (!CloseItem(item, addresses)) {
                    return std::nullopt;
                }
                item.clear();
            }
        } else if (c == QLatin1Char(';')) {
            digits = 0;
            if (!CloseItem(item, addresses)) {
                return std::nullopt;
            }
            item.clear();
        } else {
            digits = 0;
            item += c;
        }
    }
    // An unfinished last item ("7-") is refused rather than left out of the send.
    if (!item.isEmpty()) {
        return std::nullopt;
    }
    return addresses;
}
} // namespace CBatchAddresses
