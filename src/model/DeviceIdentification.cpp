/*
 * Builds the identification and presentation records, and reads two module texts as numbers on
 * request. An empty module text becomes "0" during construction, but any other text is kept
 * exactly as given. Parsing waits until a number getter is called, so a malformed text stays in
 * the record and turns into 0 only in the result.
 */
#include "model/DeviceIdentification.h"

namespace {
QString ZeroWhenEmpty(const QString& text) { return text.isEmpty() ? QStringLiteral("0") : text; }

// Base 10 is explicit, so "12" gives 12, while "0x10", "1.5" and a number too large for int give
// 0. The caller cannot tell these from a real "0".
int32_t DecimalOrZero(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}
} // namespace

// The leading numbers share one type, so a swapped pair still compiles; Device::SetIdentification
// lists firmware, hardware and version in a different order.
DeviceIdentification::DeviceIdentification(uint16_t deviceIdentifier, uint16_t version,
                                           uint16_t hardwareVersion, uint16_t firmwareVersion, uint16_t urlId,
                                           const QString& specialFontName, const QString& moduleType,
                                           const QString& moduleSite, const QString& moduleSize,
                                           const QString& channels, const QString& parameters)
    : m_deviceIdentifier(deviceIdentifier)
    , m_version(version)
    , m_hardwareVersion(hardwareVersion)
    , m_firmwareVersion(firmwareVersion)
    , m_urlId(urlId)
    , m_specialFontName(specialFontName)
    , m_moduleType(ZeroWhenEmpty(moduleType))
    , m_moduleSite(ZeroWhenEmpty(moduleSite))
    , m_moduleSize(ZeroWhenEmpty(moduleSize))
    , m_channels(ZeroWhenEmpty(channels))
    , m_parameters(ZeroWhenEmpty(parameters))
{
}

int32_t DeviceIdentification::GetModuleType() const { return DecimalOrZero(m_moduleType); }

int32_t DeviceIdentification::GetModuleSize() const { return DecimalOrZero(m_moduleSize); }

About::About(const QString& productName, const QString& comercialName, const QString& description,
             const QString& group, const QString& imgColor, const QString& imgGray,
             const QString& serialNumberRegister, bool specialVersion, const QString& tagName)
    : m_productName(productName)
    , m_comercialName(comercialName)
    , m_description(description)
    , m_group(group)
    , m_imgColor(imgColor)
    , m_imgGray(imgGray)
    , m_serialNumberRegister(serialNumberRegister)
    , m_specialVersion(specialVersion)
    , m_tagName(tagName)
{
}
