/*
 * Checks how UpdaterTexts reads one language out of an XML file in which each child of the root is
 * a key and holds one element per language. Most tests write a small file into a temporary
 * directory, load it, and compare the load result and the texts found by key. One test loads the
 * shipped file instead and measures it against the built-in keys. The last one checks the separate
 * choice of the wizard's own texts.
 */
#include "updater/UpdaterTexts.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// The name is fixed, so a second call with the same directory replaces the earlier file. The QFile
// closes on return, so the content is written out before the caller loads it.
QString WriteXml(const QTemporaryDir& dir, const QByteArray& text)
{
    const QString fileName = dir.filePath(QStringLiteral("texts.xml"));
    QFile file(fileName);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    return fileName;
}
} // namespace

TEST(UpdaterTextsTest, FirstTextOfAKeyStays)
{
    QTemporaryDir dir;
    const QString fileName =
        WriteXml(dir, "<any><button_close><EN>Close</EN><PTBR>Fechar</PTBR></button_close>"
                      "<button_close><EN>Second</EN></button_close><other><EN>x</EN></other></any>");
    UpdaterTexts texts;
    EXPECT_EQ(texts.Load(fileName, QStringLiteral("EN"), nullptr), UpdaterTexts::LoadResult::Loaded);
    EXPECT_EQ(texts.Text(QStringLiteral("button_close")), QStringLiteral("Close"));
    EXPECT_TRUE(texts.Text(QStringLiteral("window_title")).isEmpty()); // missing keys are empty, not English
}

TEST(UpdaterTextsTest, LanguageNamesAreExact)
{
    QTemporaryDir dir;
    // The lower-case element comes first, so a search that ignored case would return "lower".
    const QString fileName =
        WriteXml(dir, "<r><button_close><en>lower</en><EN>upper</EN></button_close></r>");
    UpdaterTexts texts;
    EXPECT_EQ(texts.Load(fileName, QStringLiteral("EN"), nullptr), UpdaterTexts::LoadResult::Loaded);
    EXPECT_EQ(texts.Text(QStringLiteral("button_close")), QStringLiteral("upper"));
}

TEST(UpdaterTextsTest, EntryWithoutTheLanguageOrACommentFailsTheLoad)
{
    QTemporaryDir dir;
    QString badKey;
    UpdaterTexts texts;
    // Entry a is good and b has no EN text. The load reports b, and a, although it was read first,
    // is not kept.
    EXPECT_EQ(texts.Load(WriteXml(dir, "<r><a><EN>x</EN></a><b><PTBR>y</PTBR></b></r>"), QStringLiteral("EN"),
                         &badKey),
              UpdaterTexts::LoadResult::MissingLanguage);
    EXPECT_EQ(badKey, QStringLiteral("b"));
    EXPECT_TRUE(texts.Text(QStringLiteral("a")).isEmpty()); // nothing half-loaded
    EXPECT_EQ(
        texts.Load(WriteXml(dir, "<r><!-- note --><a><EN>x</EN></a></r>"), QStringLiteral("EN"), &badKey),
        UpdaterTexts::LoadResult::MissingLanguage);
    // Broken XML gives the same result as a file that does not exist.
    EXPECT_EQ(texts.Load(WriteXml(dir, "<r><a>"), QStringLiteral("EN"), &badKey),
              UpdaterTexts::LoadResult::CannotOpen);
    EXPECT_EQ(texts.Load(dir.filePath(QStringLiteral("missing.xml")), QStringLiteral("EN"), &badKey),
              UpdaterTexts::LoadResult::CannotOpen);
}

TEST(UpdaterTextsTest, ShippedFileHasEveryKeyInEveryLanguage)
{
    const QString fileName =
        QStringLiteral(ORVALIS_FIXTURES_DIR "/../../src/updater/KarvoUpdaterLocalization.xml");
    for (const char* language : {"PTBR", "EN", "ES", "GE", "PL"}) {
        UpdaterTexts texts;
        // Without a loaded file every key below would fail as well, so the test stops here and
        // names the language.
        ASSERT_EQ(texts.Load(fileName, QString::fromLatin1(language), nullptr),
                  UpdaterTexts::LoadResult::Loaded)
            << language;
        // Only the keys of the built-in texts matter here: they are the set that each language has
        // to cover.
        for (const auto& [key, builtIn] : UpdaterTexts::BuiltInTexts()) {
            EXPECT_FALSE(texts.Text(key).isEmpty()) << language << " " << key.toStdString();
        }
    }
}

TEST(UpdaterTextsTest, WizardSpeaksPortugueseOnlyForPtbr)
{
    EXPECT_EQ(WizardTexts::ForLanguage(QStringLiteral("PTBR")).cancel, QStringLiteral("Cancelar"));
    // Spanish has texts in the shipped file, yet the wizard's own button stays English.
    EXPECT_EQ(WizardTexts::ForLanguage(QStringLiteral("ES")).cancel, QStringLiteral("Cancel"));
}
