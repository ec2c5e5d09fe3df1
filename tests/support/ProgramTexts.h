// The program's text tables in one language for the length of a scope (a test case that reads the
// program's messages); the language before and empty tables come back at its end.
#pragma once

#include <QtCore/QString>

#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"

namespace TestSupport {
class ProgramTexts
{
public:
    static constexpr int kEnglish = 1;

    explicit ProgramTexts(int language = kEnglish)
        : m_language(CConfigurationController::GetLanguage())
    {
        CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
        CConfigurationController::SetLanguage(language);
    }
    ~ProgramTexts()
    {
        CTranslationController::ClearTranslations();
        CConfigurationController::SetLanguage(m_language);
    }
    ProgramTexts(const ProgramTexts&) = delete;
    ProgramTexts& operator=(const ProgramTexts&) = delete;

private:
    int m_language;
};
} // namespace TestSupport
