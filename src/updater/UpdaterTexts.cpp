/*
 * Fills a map of display texts from an XML file or from a fixed English list, and separately picks
 * one of two fixed sets of wizard texts. Both ways into the map go through Insert, where the first
 * text of a key wins, so the order of calls decides which source shows. Load gathers the whole
 * file before it touches the map, so a failed load leaves the map as it was and InsertBuiltIn can
 * still fill it. The wizard texts share no state with the map.
 */
#include "updater/UpdaterTexts.h"

#include <pugixml.hpp>

void UpdaterTexts::Insert(const QString& key, const QString& text)
{
    // QMap::insert replaces the value of an existing key, so this test is what keeps the first
    // text. It also decides a key that occurs twice in one file: the earlier entry stays.
    if (!m_texts.contains(key)) {
        m_texts.insert(key, text);
    }
}

QList<std::pair<QString, QString>> UpdaterTexts::BuiltInTexts()
{
    return {
        {QStringLiteral("application"), QStringLiteral("application")},
        {QStringLiteral("box_check_automatically"), QStringLiteral("Search updates automatically")},
        {QStringLiteral("button_check_updates"), QStringLiteral("Check Updates")},
        {QStringLiteral("button_close"), QStringLiteral("Close")},
        {QStringLiteral("new_exe_available"),
         QStringLiteral("There is a new application update. The updater will foward you to the KARVO website "
                        "for the manual update.")},
        {QStringLiteral("new_update_available"),
         QStringLiteral(
             "New update available. Do you wish to be taken to the updater? Your modifications will "
             "be lost. You can deactivate the automatic updates from there and from the menu item "
             "\"about\" in the main application.")},
        {QStringLiteral("no_download_page"),
         QStringLiteral("No download page is set, so the updater cannot open it. Please install the new "
                        "version with the application's installer.")},
        {QStringLiteral("remove_readonly_error1"),
         QStringLiteral(
             "There is an invalid file in the installation folders. It is recommended to perform the "
             "update through the application installer. The updater may misbehave.")},
        {QStringLiteral("remove_readonly_error2"),
         QStringLiteral(
             "It was not possible to do alterations in one of the files from the installation. It is "
             "recommended to perform the update through the application installer. The updater may "
             "misbehave.")},
        {QStringLiteral("remove_readonly_error3"),
         QStringLiteral("Unexpected end of folder. It is recommended to perform the update through the "
                        "application installer. The updater may misbehave.")},
        {QStringLiteral("terminate_process_fail"),
         QStringLiteral("Could not terminate all the application processes.")},
        {QStringLiteral("update_success"),
         QStringLiteral("Update terminated successfully. The application will be restarted.")},
        {QStringLiteral("wrong_parameters"), QStringLiteral("Wrong parameters")},
        {QStringLiteral("window_title"), QStringLiteral("KARVO Updater")},
    };
}

void UpdaterTexts::InsertBuiltIn()
{
    // After a successful Load this adds just the keys the file lacks; called before Load, the
    // English texts would stay in place for every key listed here.
    for (const auto& [key, text] : BuiltInTexts()) {
        Insert(key, text);
    }
}

// Reads in two passes, first collecting and checking all entries, then inserting them. badKey may
// be null and is written only for MissingLanguage; CannotOpen leaves it untouched.
UpdaterTexts::LoadResult UpdaterTexts::Load(const QString& fileName, const QString& language, QString* badKey)
{
    pugi::xml_document document;
    // The default parse mode drops comments; parse_comments keeps them as nodes, so a comment
    // directly under the root reaches the loop below and fails the load.
    if (!document.load_file(fileName.toLocal8Bit().constData(), pugi::parse_default | pugi::parse_comments)) {
        return LoadResult::CannotOpen;
    }
    // With comments kept, the first node of the document may be a comment; document_element()
    // passes over it to the root element.
    const pugi::xml_node root = document.document_element();
    if (!root) {
        return LoadResult::CannotOpen;
    }
    // Held in a variable because the loop uses its constData() for every entry; the bytes have to
    // outlive each lookup.
    const QByteArray languageName = language.toUtf8();
    // Staged here and not inserted at once: if the third entry lacks the language, the first two
    // must not already be in the map.
    QList<std::pair<QString, QString>> entries;
    for (const pugi::xml_node entry : root.children()) {
        // The name has to match exactly, case included. A comment node has no children, so it
        // fails here too. An element that is present but empty passes and gives an empty text.
        const pugi::xml_node text = entry.child(languageName.constData());
        if (!text) {
            // A comment or an entry without this language: the texts cannot be trusted to be complete.
            if (badKey != nullptr) {
                *badKey = entry.type() == pugi::node_element ? QString::fromUtf8(entry.name())
                                                             : QStringLiteral("(not an entry)");
            }
            return LoadResult::MissingLanguage;
        }
        entries.append({QString::fromUtf8(entry.name()), QString::fromUtf8(text.text().get())});
    }
    // Reached only when every entry had the language. Keys already in the map keep their earlier
    // text.
    for (const auto& [key, value] : entries) {
        Insert(key, value);
    }
    return LoadResult::Loaded;
}

// The comparison is case-sensitive: "PTBR" gives Portuguese, while "ptbr", the default from
// ParseUpdaterArguments, would give English unless it is upper-cased first.
WizardTexts WizardTexts::ForLanguage(const QString& language)
{
    if (language == QLatin1String("PTBR")) {
        // The strings fill the members of WizardTexts by position. All are QString, so two swapped
        // lines or one left out still compile and show the wrong text; a new member needs its
        // string at the same place in both lists.
        return {
            QStringLiteral("Atualização"),
            QStringLiteral(
                "Este assistente procura e instala as atualizações de %1.\n\nClique em Avançar para "
                "procurar atualizações."),
            QStringLiteral("Procurando atualizações..."),
            QStringLiteral("Não há atualização nova."),
            QStringLiteral("Não foi possível procurar atualizações:\n%1"),
            QStringLiteral("Novidades"),
            QStringLiteral("A versão %1 está disponível."),
            QStringLiteral("Instalação"),
            QStringLiteral("Baixando %1..."),
            QStringLiteral("Instalando..."),
            QStringLiteral("A atualização falhou e nada foi alterado:\n%1"),
            QStringLiteral("Atualização instalada."),
            QStringLiteral("Concluído"),
            QStringLiteral("A atualização foi instalada. Clique em Reiniciar para iniciar %1 novamente."),
            QStringLiteral("Reiniciar"),
            QStringLiteral("Avançar >"),
            QStringLiteral("< Voltar"),
            QStringLiteral("Cancelar"),
            QStringLiteral("Arquivos que serão atualizados:"),
            QStringLiteral("Aguardando o fim de %1: ele termina antes um envio em andamento a um "
                           "equipamento (até %2 s)..."),
        };
    }
    // Same order and same placeholders as the Portuguese list, since the code that fills in %1 and
    // %2 cannot tell which language it received.
    return {
        QStringLiteral("Update"),
        QStringLiteral(
            "This wizard looks for and installs the updates of %1.\n\nClick Next to look for updates."),
        QStringLiteral("Looking for updates..."),
        QStringLiteral("There is no new update."),
        QStringLiteral("Could not look for updates:\n%1"),
        QStringLiteral("What's new"),
        QStringLiteral("Version %1 is available."),
        QStringLiteral("Installation"),
        QStringLiteral("Downloading %1..."),
        QStringLiteral("Installing..."),
        QStringLiteral("The update failed and nothing was changed:\n%1"),
        QStringLiteral("Update installed."),
        QStringLiteral("Done"),
        QStringLiteral("The update has been installed. Click Restart to start %1 again."),
        QStringLiteral("Restart"),
        QStringLiteral("Next >"),
        QStringLiteral("< Back"),
        QStringLiteral("Cancel"),
        QStringLiteral("Files to be updated:"),
        QStringLiteral("Waiting for %1 to end: it first finishes a send to a device that is under way "
                       "(up to %2 s)..."),
    };
}
