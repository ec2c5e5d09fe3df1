// The device password check of opening a device: where the rules apply (the user's country), reading
// the device's password and deciding whether it must be changed, is already known or must be asked.
// The dialogs belong to the main window. The check runs on the caller's thread (the main window's
// device worker).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QtCore/QString>

#include "model/Device.h"

namespace CDevicePassword {
/// The user's country as a two-letter ISO code ("PT"); empty when unknown.
using TCountryProvider = std::function<QString()>;

/// Replaces where the user's country comes from (tests); an empty function restores the system's.
void SetCountryProvider(TCountryProvider provider);
/// The user's country: the provider's, else the system locale's territory.
QString UserCountry();
/// Whether the password rules apply in that country (exact two-letter code).
bool IsPasswordRuleCountry(const QString& countryCode);
/// The same for the user's country.
bool IsPasswordRuleCountry();

/// What opening the device asks of the user.
enum class TStep
{
    ReadFailed,     ///< the password register could not be read: the device is not opened
    ChangeRequired, ///< the password breaks a rule: it must be changed in the password change dialog
    Accepted,       ///< it is the stored password
    Ask,            ///< the user must type it
};

struct TCheck
{
    TStep step = TStep::ReadFailed;
    QString devicePassword;  ///< "%.04d"
    QString defaultPassword; ///< "%.04d" of the description's default; empty when not a number
    bool known = false;      ///< default, stored and device password are one
    int rule = 0;            ///< the rule the device password breaks (ChangeRequired)
};

/// Reads the device's password register (up to three attempts) and decides.
TCheck CheckDevice(const Device& device);
/// Decides for a password already read.
TCheck Decide(int16_t devicePassword, const Device& device);
/// Whether a typed entry is the device password ("%.04d" of it; an entry that is no number is not).
bool IsTypedPassword(const QString& typed, const QString& devicePassword);

/// Gives the connected device a new password: opens its configuration session with the password it
/// holds now (when the description names a session register), writes the new password to its password
/// register, which changes it on the device, and closes the session. 0 once the device has the new
/// password (it is then the stored password); otherwise the write's result, and the stored password is
/// what it was before.
int WriteNewPassword(const Device& device, const QString& currentPassword, int newPassword);
} // namespace CDevicePassword
