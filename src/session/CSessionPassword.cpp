#include "session/CSessionPassword.h"

#include <algorithm>

#include "model/Device.h"
#include "model/RegisterIdentification.h"
#include "services/CConfigurationController.h"

CSessionPassword::CSessionPassword(const QString& accepted)
    : m_stored(CConfigurationController::GetPassword())
    , m_passwordRegister(CConfigurationController::GetCurrentDevice()
                             .GetDeviceRegisters()
                             .GetProtectionRegisters()
                             .GetPersonalization())
{
    if (!accepted.isEmpty()) {
        CConfigurationController::SetPassword(accepted);
    }
    m_session = CConfigurationController::GetPassword();
}

void CSessionPassword::KeepDevicePassword(const SharedList<RegisterIdentification>& sent)
{
    bool storedNumeric = false;
    bool sessionNumeric = false;
    const qlonglong stored = m_stored.trimmed().toLongLong(&storedNumeric);
    const qlonglong session = m_session.trimmed().toLongLong(&sessionNumeric);
    const bool listed = std::any_of(sent->cbegin(), sent->cend(), [this](const auto& entry) {
        return entry->GetUniqueIdentifier() == m_passwordRegister;
    });
    if (storedNumeric && sessionNumeric && stored != session && listed && !m_passwordRegister.isEmpty() &&
        CRegistersLogicController::GetValue(m_passwordRegister) == stored) {
        m_restoreValue = stored;
        CRegistersLogicController::SetValue(m_passwordRegister, session);
    }
}

CSessionPassword::~CSessionPassword()
{
    // A password change sent with the configuration stored the device's new password: it stays.
    if (CConfigurationController::GetPassword() == m_session) {
        CConfigurationController::SetPassword(m_stored);
    }
    if (m_restoreValue != CRegistersLogicController::NoValue) {
        CRegistersLogicController::SetValue(m_passwordRegister, m_restoreValue);
    }
}
