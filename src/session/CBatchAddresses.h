// The address list of a batch send as the user types it: items "n" or "a-b" (numbers 0 to 255)
// separated by ";", at most 10 characters. A pure function of the text.
#pragma once

#include <optional>

#include <QtCore/QList>
#include <QtCore/QString>

namespace CBatchAddresses {
inline constexpr int kMaxTextLength = 10;
inline constexpr int kMaxAddress = 255;

/// The addresses of the text in order, repeats kept, a range ascending; nullopt when the text is
/// refused: empty, too long, an item that is no number or range (empty, "-" alone, two "-", letters),
/// a number above 255 or of four digits, a range running backwards, or an unfinished last item ("7-").
std::optional<QList<int>> ParseAddressList(const QString& text);
} // namespace CBatchAddresses
