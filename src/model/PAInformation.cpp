/*
 * Builds a variant record either empty, with real but empty lists, or from a full set of values
 * that are moved into place.
 */
#include "model/PAInformation.h"

#include <utility>

PAInformation::PAInformation()
    : m_hiddenRegisters(MakeSharedList<RegisterIdentification>())
    , m_screens(MakeSharedStringList())
{
}

// Nothing is checked or replaced here: a null list stays null, so a caller with no hidden
// registers or screens should pass empty lists.
PAInformation::PAInformation(QString identification, QString description, QString descriptionFull,
                             QString hardwareTypeAddress, QString hardwareTypeValue,
                             SharedList<RegisterIdentification> hiddenRegisters, SharedStringList screens,
                             int32_t deviceIdentifier)
    : m_identification(std::move(identification))
    , m_description(std::move(description))
    , m_descriptionFull(std::move(descriptionFull))
    , m_hardwareTypeAddress(std::move(hardwareTypeAddress))
    , m_hardwareTypeValue(std::move(hardwareTypeValue))
    , m_hiddenRegisters(std::move(hiddenRegisters))
    , m_screens(std::move(screens))
    , m_deviceIdentifier(deviceIdentifier)
{
}
