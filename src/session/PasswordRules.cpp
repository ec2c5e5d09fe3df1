/*
 * Normalises password entries, checks candidate passwords and words the length tip. The functions
 * are independent: CheckPasswordRules takes the text as it is and does not call FormatPassword
 * first.
 */
#include "session/PasswordRules.h"

#include "services/CTranslationController.h"

namespace PasswordRules {
namespace {
constexpr int kTextDigitRange = 2016;
constexpr int kTextExactLength = 2085;

bool IsBlankOrControl(QChar c) { return c.unicode() <= 0x20; }
} // namespace

std::optional<QString> FormatPassword(const QString& entry)
{
    bool ok = false;
    const int value = entry.trimmed().toInt(&ok, 10);
    if (!ok) {
        return std::nullopt;
    }
    // The precision pads with zeros but never shortens: 12345 stays as it is, and -7 gives "-0007"
    // because the sign is not counted.
    return QString::asprintf("%.04d", value);
}

int CheckPasswordRules(const QString& password)
{
    // The trimmed bounds serve only the test for emptiness. The later rules see the whole text, so
    // " 12 " counts as four characters.
    qsizetype first = 0;
    qsizetype last = password.size();
    while (first < last && IsBlankOrControl(password.at(first))) {
        ++first;
    }
    while (last > first && IsBlankOrControl(password.at(last - 1))) {
        --last;
    }
    if (first == last) {
        return kRuleEmpty;
    }
    if (password.size() < 4) {
        return kRuleTooShort;
    }
    // Each window of three neighbours is tested from the left and the first hit decides. "1224"
    // passes (122, 224), while "9123" is ascending at its second window. Character codes are
    // compared, so "abc" is ascending too.
    for (qsizetype i = 0; i + 2 < password.size(); ++i) {
        const int c1 = password.at(i).unicode();
        const int c2 = password.at(i + 1).unicode();
        const int c3 = password.at(i + 2).unicode();
        if (c1 == c2 && c2 == c3) {
            return kRuleRepeated;
        }
        if (c2 == c1 + 1 && c3 == c2 + 1) {
            return kRuleAscending;
        }
        if (c2 == c1 - 1 && c3 == c2 - 1) {
            return kRuleDescending;
        }
    }
    return kRulesMet;
}

QString LengthRuleText(int minimum, int maximum)
{
    if (minimum == maximum) {
        return CTranslationController::GetText(kTextExactLength).arg(minimum);
    }
    return CTranslationController::GetText(kTextDigitRange).arg(minimum).arg(maximum);
}
} // namespace PasswordRules
