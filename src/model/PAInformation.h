// One hardware variant of a model, or one model that a configuration can be converted to. Plain
// value type: copies share their lists; built on the loader thread, read-only afterwards.
#pragma once

#include <cstdint>

#include <QtCore/QString>

#include "model/RegisterIdentification.h"
#include "model/SharedList.h"

class PAInformation
{
public:
    PAInformation();
    PAInformation(QString identification, QString description, QString descriptionFull,
                  QString hardwareTypeAddress, QString hardwareTypeValue,
                  SharedList<RegisterIdentification> hiddenRegisters, SharedStringList screens,
                  int32_t deviceIdentifier);

    QString GetIdentification() const { return m_identification; }
    QString GetDescription() const { return m_description; }
    QString GetDescriptionFull() const { return m_descriptionFull; }
    /// Register that tells the hardware variant.
    QString GetHardwareTypeAddress() const { return m_hardwareTypeAddress; }
    /// Value of that register, as decimal text, that selects this variant.
    QString GetHardwareTypeValue() const { return m_hardwareTypeValue; }
    SharedList<RegisterIdentification> GetHiddenRegisters() const { return m_hiddenRegisters; }
    /// Unique identifiers of the pages that belong to this variant.
    SharedStringList GetScreens() const { return m_screens; }
    /// Device identifier of the target model of a conversion.
    int32_t GetDeviceIdentifier() const { return m_deviceIdentifier; }

private:
    QString m_identification;
    QString m_description;
    QString m_descriptionFull;
    QString m_hardwareTypeAddress;
    QString m_hardwareTypeValue;
    SharedList<RegisterIdentification> m_hiddenRegisters;
    SharedStringList m_screens;
    int32_t m_deviceIdentifier = 0;
};
