// The updater's texts table: key to display text, from the localisation file in the updater's folder
// or from the built-in English texts; and the update wizard's own texts, Portuguese or English.
#pragma once

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>

class UpdaterTexts
{
public:
    enum class LoadResult
    {
        Loaded,
        CannotOpen,     // missing or malformed file
        MissingLanguage // an entry has no text in the language
    };

    /// Keeps the first text of a key inserted twice.
    void Insert(const QString& key, const QString& text);
    /// The text of key; empty for a key the table lacks.
    QString Text(const QString& key) const { return m_texts.value(key); }
    bool Contains(const QString& key) const { return m_texts.contains(key); }

    void InsertBuiltIn();
    /// Every child of the root is an entry named by its key, holding one element per upper-case
    /// language code. On MissingLanguage, badKey names the entry.
    LoadResult Load(const QString& fileName, const QString& language, QString* badKey);

    static QList<std::pair<QString, QString>> BuiltInTexts();

private:
    QMap<QString, QString> m_texts;
};

/// The update wizard's texts: the Portuguese set for "PTBR", the English set for every other code.
struct WizardTexts
{
    QString welcomeTitle;
    QString welcomeText; // %1: application name
    QString checking;
    QString noUpdate;
    QString checkFailed; // %1: reason
    QString whatsNewTitle;
    QString whatsNewText; // %1: version
    QString installTitle;
    QString downloading; // %1: file
    QString installing;
    QString installFailed; // %1: reason; nothing was changed
    QString installDone;
    QString finishTitle;
    QString finishText; // %1: application name
    QString restart;    // the finish button
    QString next;
    QString back;
    QString cancel;
    QString filesToUpdate;         // above the list of files, below the published text
    QString waitingForApplication; // %1: application name, %2: the longest wait in seconds

    static WizardTexts ForLanguage(const QString& language);
};
