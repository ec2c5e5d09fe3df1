#include "services/QtTranslations.h"

#include <memory>

#include <QtCore/QCoreApplication>
#include <QtCore/QLibraryInfo>
#include <QtCore/QLocale>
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
    // Qt's dialogs and editors word file types, month and day names by the default locale. Numbers and
    // the log's stamps follow the user's regional settings instead and never read it (UserLocale), as
    // do the sizes and dates of Qt's file dialog, which Qt writes by the system's locale.
    QLocale::setDefault(CTranslationController::LanguageLocale(language));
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
