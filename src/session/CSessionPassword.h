// The password a write's configuration session opens with: the one a send's password check accepted
// stands in for the stored one while the guard lives; the preference is back as it was afterwards.
// Main thread, around the writes of one device.
#pragma once

#include <cstdint>

#include <QtCore/QString>

#include "model/CRegisterValueCache.h"
#include "model/SharedList.h"

class RegisterIdentification;

class CSessionPassword
{
public:
    /// `accepted`: the password the check accepted; empty keeps the stored one.
    explicit CSessionPassword(const QString& accepted);
    ~CSessionPassword();
    CSessionPassword(const CSessionPassword&) = delete;
    CSessionPassword& operator=(const CSessionPassword&) = delete;

    /// The password register holds the stored password when the description was made current: sent
    /// so, it would give the device the preference's password in place of the one just accepted. A
    /// configuration made without a device (`offline`) whose password register still holds the
    /// description's default was given no password: the device keeps the one just accepted too.
    void KeepDevicePassword(const SharedList<RegisterIdentification>& sent, bool offline);

private:
    bool IsDescriptionDefault(int64_t value) const;

    QString m_stored;
    QString m_session;
    QString m_passwordRegister;
    int64_t m_restoreValue = CRegistersLogicController::NoValue;
};
