// Who a device description is (identification numbers, module texts) and how it is presented.
// Plain value records.
#pragma once

#include <cstdint>

#include <QtCore/QString>

class DeviceIdentification
{
public:
    DeviceIdentification() = default;
    /// An empty module text (type, site, size, channels, parameters) is stored as "0".
    DeviceIdentification(uint16_t deviceIdentifier, uint16_t version, uint16_t hardwareVersion,
                         uint16_t firmwareVersion, uint16_t urlId, const QString& specialFontName,
                         const QString& moduleType, const QString& moduleSite, const QString& moduleSize,
                         const QString& channels, const QString& parameters);

    uint16_t GetDeviceIdentifier() const { return m_deviceIdentifier; }
    uint16_t GetVersion() const { return m_version; }
    uint16_t GetHardwareVersion() const { return m_hardwareVersion; }
    uint16_t GetFirmwareVersion() const { return m_firmwareVersion; }
    uint16_t GetUrlId() const { return m_urlId; }
    QString GetSpecialFontName() const { return m_specialFontName; }
    /// The module type as a decimal number; a text that is not a decimal integer counts as no value
    /// and gives 0, so a damaged description never throws here.
    int32_t GetModuleType() const;
    /// Slots an expansion module occupies; a text that is not a decimal integer gives 0, as GetModuleType.
    int32_t GetModuleSize() const;

    /// Orders by DeviceIdentifier alone: identifications of one model with other versions are equivalent.
    bool operator<(const DeviceIdentification& other) const
    {
        return m_deviceIdentifier < other.m_deviceIdentifier;
    }

private:
    uint16_t m_deviceIdentifier = 0;
    uint16_t m_version = 0;
    uint16_t m_hardwareVersion = 0;
    uint16_t m_firmwareVersion = 0;
    uint16_t m_urlId = 0;
    QString m_specialFontName = QStringLiteral("LiquidCrystalKarvo");
    QString m_moduleType = QStringLiteral("0");
    QString m_moduleSite = QStringLiteral("0");
    QString m_moduleSize = QStringLiteral("0");
    QString m_channels;
    QString m_parameters;
};

class About
{
public:
    About() = default;
    About(const QString& productName, const QString& comercialName, const QString& description,
          const QString& group, const QString& imgColor, const QString& imgGray,
          const QString& serialNumberRegister, bool specialVersion, const QString& tagName);

    /// The model name that screens compare.
    QString GetProductName() const { return m_productName; }
    /// The name shown to the user.
    QString GetComercialName() const { return m_comercialName; }
    QString GetDescription() const { return m_description; }
    QString GetImgColor() const { return m_imgColor; }
    QString GetSerialNumberRegister() const { return m_serialNumberRegister; }
    bool GetSpecialVersion() const { return m_specialVersion; }
    QString GetTagName() const { return m_tagName; }

private:
    QString m_productName;
    QString m_comercialName;
    QString m_description;
    QString m_group;
    QString m_imgColor;
    QString m_imgGray;
    QString m_serialNumberRegister;
    bool m_specialVersion = false;
    QString m_tagName;
};
