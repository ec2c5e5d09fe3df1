/*
 * Pulls digits out of texts, with GetNumber converting what GetDigits returns, and translates
 * product codes through a fixed table.
 */
#include "services/CUtil.h"

QByteArray CUtil::GetDigits(const QByteArray& text)
{
    QByteArray digits;
    for (const char c : text) {
        // Full stops are skipped, and other characters end the run only once it has begun:
        // "A1.2b3" gives "12".
        if (c >= '0' && c <= '9') {
            digits += c;
        } else if (c != '.' && !digits.isEmpty()) {
            break;
        }
    }
    return digits;
}

int32_t CUtil::GetNumber(const QByteArray& text)
{
    bool ok = false;
    // A minus sign is lost in GetDigits, so "-5" gives 5.
    const int32_t number = GetDigits(text).toInt(&ok, 10);
    return ok ? number : 0;
}

// Not reversible: 4 and 9 both give 69.
uint16_t CUtil::MapDeviceTypeCode(uint16_t productCode)
{
    switch (productCode) {
    case 4:
    case 9:
        return 69;
    case 5:
        return 70;
    case 6:
        return 32;
    case 8:
    case 11:
        return 65;
    case 10:
        return 48;
    case 13:
        return 1;
    case 14:
        return 6;
    case 18:
    case 27:
        return 2;
    case 19:
        return 5;
    case 20:
    case 28:
        return 17;
    case 22:
        return 66;
    case 23:
    case 34:
        return 68;
    case 24:
        return 72;
    case 170:
        return 208;
    case 400:
        return 78;
    case 401:
        return 77;
    default:
        return 0;
    }
}
