#include "session/CDevicePassword.h"

#include <QtCore/QLocale>

#include "comm/CCommunicationOperations.h"
#include "services/CConfigurationController.h"
#include "session/PasswordRules.h"

namespace CDevicePassword {
namespace {
constexpr int kReadAttempts = 3;

// The countries where the maker applies the device password rules.
const char* const kRuleCountries[] = {"AL", "AD", "AM", "AT", "AZ", "BY", "BE", "BA", "BG", "HR", "CY", "CZ",
                                      "DK", "EE", "FI", "FR", "GE", "DE", "GR", "HU", "IS", "IE", "IT", "KZ",
                                      "XK", "LV", "LI", "LT", "LU", "MT", "MD", "MC", "ME", "NL", "MK", "NO",
                                      "PL", "PT", "RO", "RU", "SM", "RS", "SK", "SI", "ES", "SE", "CH", "TR",
                                      "UA", "GB", "VA", "GI", "AX", "FO", "GG", "IM", "JE"};

TCountryProvider s_countryProvider;

QString Formatted(const QString& text) { return PasswordRules::FormatPassword(text).value_or(QString()); }
} // namespace

void SetCountryProvider(TCountryProvider provider) { s_countryProvider = std::move(provider); }

QString UserCountry()
{
    if (s_countryProvider) {
        return s_countryProvider();
    }
    const QLocale::Territory territory = QLocale::system().territory();
    return territory == QLocale::AnyTerritory ? QString() : QLocale::territoryToCode(territory);
}

bool IsPasswordRuleCountry(const QString& countryCode)
{
    const QByteArray code = countryCode.toLatin1();
    return std::any_of(std::begin(kRuleCountries), std::end(kRuleCountries),
                       [&code](const char* rule) { return code == rule; });
}

bool IsPasswordRuleCountry() { return IsPasswordRuleCountry(UserCountry()); }

TCheck Decide(int16_t devicePassword, const Device& device)
{
    TCheck check;
    check.devicePassword = QString::asprintf("%.04d", static_cast<int>(devicePassword));
    check.defaultPassword = Formatted(device.GetDefaultPassword());
    const QString stored = Formatted(CConfigurationController::GetPassword());
    check.known = !check.defaultPassword.isEmpty() && check.defaultPassword == stored &&
                  check.defaultPassword == check.devicePassword;
    check.rule = PasswordRules::CheckPasswordRules(check.devicePassword);
    if (check.rule != PasswordRules::kRulesMet) {
        check.step = TStep::ChangeRequired;
    } else if (CConfigurationController::GetPassword() == check.devicePassword) {
        check.step = TStep::Accepted;
    } else {
        check.step = TStep::Ask;
    }
    return check;
}

TCheck CheckDevice(const Device& device)
{
    int16_t value = 0;
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        if (CCommunicationController::ReadPasswordRegister(&value) == 1) {
            return Decide(value, device);
        }
    }
    // Without the device's password nothing can be decided; four zeros would only send the user to
    // change a password nobody knows.
    return TCheck{};
}

int WriteNewPassword(const Device& device, const QString& currentPassword, int newPassword)
{
    // The personalization register holds the password, and only its write changes it on the device;
    // writing the authentication register alone merely presents a session password.
    const QString passwordRegister =
        device.GetDeviceRegisters().GetProtectionRegisters().GetPersonalization();
    if (passwordRegister.isEmpty()) {
        return CCommunicationController::kWriteError;
    }
    const QString sessionRegister =
        device.GetDeviceRegisters().GetOpenSessionRegisters().GetUniqueIdentifier();
    const auto write = [](const QString& identifier, int64_t value) {
        TRegisterList list = MakeSharedList<RegisterIdentification>();
        list->append(std::make_shared<RegisterIdentification>(identifier));
        return CCommunicationController::WriteRegistersWithSession(list, {value}, false);
    };
    // The change authenticates with the stored password; the user has just shown the device's own, which
    // the stored one (another device's, or the default) need not be.
    const QString stored = CConfigurationController::GetPassword();
    CConfigurationController::SetPassword(currentPassword);
    const bool withSession = !sessionRegister.isEmpty();
    int result = withSession ? write(sessionRegister, currentPassword.toLongLong())
                             : CCommunicationController::kResultOk;
    const bool sessionOpened = result == CCommunicationController::kResultOk;
    if (sessionOpened) {
        result = write(passwordRegister, newPassword);
    }
    // The change stores the new password as soon as the device confirmed it, even when the register's
    // own write after it failed: the device has the new password then. Only its low 16 bits travel.
    bool numeric = false;
    const int storedNow = CConfigurationController::GetPassword().trimmed().toInt(&numeric, 10);
    const bool changed = numeric && static_cast<uint16_t>(storedNow) == static_cast<uint16_t>(newPassword);
    if (withSession && sessionOpened) {
        (void)write(sessionRegister, changed ? newPassword : currentPassword.toLongLong());
    }
    if (changed) {
        return CCommunicationController::kResultOk;
    }
    CConfigurationController::SetPassword(stored);
    return result == CCommunicationController::kResultOk ? CCommunicationController::kWriteError : result;
}

bool IsTypedPassword(const QString& typed, const QString& devicePassword)
{
    const std::optional<QString> formatted = PasswordRules::FormatPassword(typed);
    return formatted && *formatted == devicePassword;
}
} // namespace CDevicePassword
