// Feeds arbitrary files to the translation reader (".ksl" files of the strings folder) and looks texts
// up in every language.
#include <cstddef>
#include <cstdint>

#include "FuzzInputFile.h"
#include "services/CTranslationController.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzInputFile input(QStringLiteral("strings.ksl"));
    input.Write(data, size);
    CTranslationController::ClearTranslations();
    CTranslationController::LoadTranslationsFrom(input.Folder());
    for (int language = 0; language < CTranslationController::kLanguageCount; ++language) {
        for (int number = 0; number < 4; ++number) {
            (void)CTranslationController::GetTextInLanguage(number, language);
        }
    }
    (void)CTranslationController::FindTextNumber(QStringLiteral("OFF"));
    return 0;
}
