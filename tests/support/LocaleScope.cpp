#include "support/LocaleScope.h"

#include "services/CConfigurationController.h"
#include "services/QtTranslations.h"
#include "services/UserLocale.h"

namespace TestSupport {
namespace {
constexpr int kEnglish = 1;
}

LocaleScope::LocaleScope(const QLocale& userLocale, int programLanguage)
    : m_savedLanguage(CConfigurationController::GetLanguage())
{
    UserLocale::SetForTesting(userLocale);
    CConfigurationController::SetLanguage(programLanguage);
    (void)QtTranslations::Install(programLanguage);
}

LocaleScope::~LocaleScope()
{
    // Qt's English texts need no catalogue: later cases start without one, as a test program does.
    (void)QtTranslations::Install(kEnglish);
    QLocale::setDefault(m_savedDefault);
    CConfigurationController::SetLanguage(m_savedLanguage);
    UserLocale::ResetForTesting();
}
} // namespace TestSupport
