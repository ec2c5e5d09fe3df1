/*
 * Swaps the stored password for an accepted one for the lifetime of the object and puts the old
 * state back in the destructor. The constructor remembers the stored password and the current
 * device's password register; KeepDevicePassword may then also replace that register's cached
 * value. The device must stay the current one until destruction, because the register is looked up
 * again by its identifier.
 */
#include "session/CSessionPassword.h"

#include <algorithm>

#include "logic/CRegisterLookup.h"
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
    // Read back after the change, so that it holds the password in force even when accepted is
    // empty; the destructor compares against it.
    m_session = CConfigurationController::GetPassword();
}

void CSessionPassword::KeepDevicePassword(const SharedList<RegisterIdentification>& sent, bool offline)
{
    bool storedNumeric = false;
    bool sessionNumeric = false;
    const qlonglong stored = m_stored.trimmed().toLongLong(&storedNumeric);
    const qlonglong session = m_session.trimmed().toLongLong(&sessionNumeric);
    const bool listed = std::any_of(sent->cbegin(), sent->cend(), [this](const auto& entry) {
        return entry->GetUniqueIdentifier() == m_passwordRegister;
    });
    if (!listed || m_passwordRegister.isEmpty() || !sessionNumeric) {
        return;
    }
    const int64_t held = CRegistersLogicController::GetValue(m_passwordRegister);
    // With 5 stored, 7 in the session and 5 held, the register becomes 7 and 5 is remembered. A
    // repeated call finds 7 held and leaves the remembered value alone.
    const bool storedOne = storedNumeric && stored != session && held == stored;
    if (storedOne || (offline && held != session && IsDescriptionDefault(held))) {
        m_restoreValue = held;
        CRegistersLogicController::SetValue(m_passwordRegister, session);
    }
}

bool CSessionPassword::IsDescriptionDefault(int64_t value) const
{
    const auto reg = CRegistersLogicController::FindRegister(m_passwordRegister);
    if (!reg || !reg->GetInformation()) {
        return false;
    }
    bool numeric = false;
    const qlonglong defaultValue = reg->GetInformation()->GetDefaultValue().trimmed().toLongLong(&numeric);
    // A default that is no number matches nothing, so the register keeps its value.
    return numeric && value == defaultValue;
}

CSessionPassword::~CSessionPassword()
{
    // A password change sent with the configuration stored the device's new password: it stays.
    if (CConfigurationController::GetPassword() == m_session) {
        CConfigurationController::SetPassword(m_stored);
    }
    // NoValue marks that KeepDevicePassword replaced nothing.
    if (m_restoreValue != CRegistersLogicController::NoValue) {
        CRegistersLogicController::SetValue(m_passwordRegister, m_restoreValue);
    }
}
