/*
 * Works out what must happen about a device's password and whether a country falls under the
 * password rules. CheckDevice reads the value from the device and passes it to Decide, which
 * weighs it against the rules, the device's default and the stored password. Decide does not look
 * at the country; that is a separate question. A country provider, once set, takes the place of
 * the system locale.
 */
#include "ui/main/CDevicePassword.h"

#include <QtCore/QLocale>

#include "comm/CCommunicationOperations.h"
#include "services/CConfigurationController.h"
#include "ui/main/PasswordRules.h"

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

// A text that cannot be formatted becomes empty and so cannot equal the device password, which
// Decide prints with at least four digits.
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

// The comparison is exact and case-sensitive: "FR" matches, "fr" does not, and the empty code
// UserCountry may return matches nothing.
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
    // Leading zeros are restored, so a register value of 7 becomes "0007".
    check.devicePassword = QString::asprintf("%.04d", static_cast<int>(devicePassword));
    check.defaultPassword = Formatted(device.GetDefaultPassword());
    const QString stored = Formatted(CConfigurationController::GetPassword());
    check.known = !check.defaultPassword.isEmpty() && check.defaultPassword == stored &&
                  check.defaultPassword == check.devicePassword;
    check.rule = PasswordRules::CheckPasswordRules(check.devicePassword);
    // The rules come first: a password that breaks them requires a change even when the stored one
    // matches it.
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

// The typed text is formatted before comparing, so devicePassword must be in the padded form of
// TCheck; a text that cannot be formatted is refused.
bool IsTypedPassword(const QString& typed, const QString& devicePassword)
{
    const std::optional<QString> formatted = PasswordRules::FormatPassword(typed);
    return formatted && *formatted == devicePassword;
}
} // namespace CDevicePassword
