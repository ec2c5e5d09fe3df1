// Small helpers for identification texts and port names. No state; any thread.
#pragma once

#include <cstdint>

#include <QtCore/QByteArray>

class CUtil
{
public:
    /// The first run of digits, full stops inside it passed over: "V1.05" gives "105", "COM12" "12".
    static QByteArray GetDigits(const QByteArray& text);
    /// GetDigits as a decimal number; 0 without digits and for digits beyond the 32-bit range.
    static int32_t GetNumber(const QByteArray& text);
    /// The device type code of an older product code; 0 for a code not in the table.
    static uint16_t MapDeviceTypeCode(uint16_t productCode);
};
