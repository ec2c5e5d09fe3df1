#include "services/QtTranslations.h"

#include <memory>

#include <QtCore/QCoreApplication>
#include <QtCore/QLibraryInfo>
#include <QtCore/QLoggingCategory>
#include <QtCore/QTranslator>

#include "services/CTranslationController.h"

namespace {
Q_LOGGING_CATEGORY(lcQtTranslations, "orvalis.services.qttranslations")

constexpr int kEnglish = 1;

std::unique_ptr<QTranslator> s_translator;
} // namespace

namespace QtTranslations {
bool Install(int language)
{
    if (s_translator) {
        QCoreApplication::removeTranslator(s_translator.get());
        s_translator.reset();
    }
    if (language == kEnglish || language < 0 || language >= CTranslationController::kLanguageCount) {
        return true;
    }
    auto translator = std::make_unique<QTranslator>();
    // "qtbase" holds the texts of the widgets, dialogs and print support that the program uses.
    if (!translator->load(CTranslationController::LanguageLocale(language), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        qCDebug(lcQtTranslations) << "no Qt catalogue for language" << language;
        return false;
    }
    QCoreApplication::installTranslator(translator.get());
    s_translator = std::move(translator);
    return true;
}
} // namespace QtTranslations
