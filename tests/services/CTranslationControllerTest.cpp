/*
 * Checks how .ksl files become numbered texts per language and how those are found by number or by
 * wording. A test writes files into a temporary folder, calls Load and then queries the static
 * controller, whose texts outlast a test and are therefore cleared before and after it. A text's
 * number is its position among the counted elements of its file, starting at 1, and equal numbers
 * link the languages. The current language comes from CConfigurationController, so a test can
 * switch it between lookups without loading again.
 */
#include "services/CTranslationController.h"

#include <sys/stat.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include "services/CConfigurationController.h"
#include "services/CLogController.h"

namespace {
class CTranslationControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTranslationController::ClearTranslations();
        CConfigurationController::SetLanguage(0);
        // Collects log lines so that a test can tell a file skipped silently from one that was
        // reported. The sink captures this fixture and has to be removed in TearDown.
        CLogController::SetLogSink([this](const QString& line) { m_log << line; });
    }
    void TearDown() override
    {
        CLogController::SetLogSink({});
        CTranslationController::ClearTranslations();
        CConfigurationController::SetLanguage(0);
    }

    // The file is flushed and closed when the local QFile goes out of scope, so the content is
    // complete on disk before Load reads it.
    void Write(const QString& name, const QByteArray& content)
    {
        QFile file(m_folder.path() + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // A file of the language whose children are the given elements, one text each.
    void WriteTexts(const QString& name, int language, const QStringList& texts)
    {
        // Texts are inserted without XML escaping, so a caller must not pass an ampersand or a
        // less-than sign. The language number may be one the controller does not know.
        QByteArray content = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Strings language=\"" +
                             QByteArray::number(language) + "\">\n";
        for (const QString& text : texts) {
            content += "  <s>" + text.toUtf8() + "</s>\n";
        }
        content += "</Strings>\n";
        Write(name, content);
    }

    void Load() { CTranslationController::LoadTranslationsFrom(m_folder.path()); }

    QTemporaryDir m_folder;
    QStringList m_log;
};

TEST_F(CTranslationControllerTest, OnlyElementsOfOneTextNodeAreNumbered)
{
    // Only a and j count. Comments, processing instructions, empty elements, CDATA, mixed content,
    // nested elements and pure white space take no number, so j becomes text 2 and not 10. Its
    // entities are resolved: "R&amp;D &#65;" reads "R&D A".
    Write("pt.ksl", "<?xml version=\"1.0\"?>\n<!DOCTYPE Strings>\n<Strings language=\"0\">\n"
                    "  <a>first</a>\n  <!-- a comment -->\n  <b/>\n  <c></c>\n  <?pi data?>\n"
                    "  <d><![CDATA[cdata]]></d>\n  <e>x<i>y</i></e>\n  <f><g>nested</g></f>\n"
                    "  <h>  </h>\n  <j id=\"7\">R&amp;D &#65;</j>\n</Strings>\n");
    Load();
    EXPECT_EQ(CTranslationController::GetTextInLanguage(1, 0), QStringLiteral("first"));
    EXPECT_EQ(CTranslationController::GetTextInLanguage(2, 0), QStringLiteral("R&D A"));
    EXPECT_EQ(CTranslationController::GetTextInLanguage(3, 0), QString());
}

TEST_F(CTranslationControllerTest, LaterFileOfALanguageReplacesTheEarlierWhole)
{
    // The file names set the loading order, a before b. The second file replaces the list instead
    // of merging into it: text 2 is empty, not "two", and "three" can no longer be found.
    WriteTexts("a-en.ksl", 1, {"one", "two", "three"});
    WriteTexts("b-en.ksl", 1, {"uno"});
    Load();
    EXPECT_EQ(CTranslationController::GetTextInLanguage(1, 1), QStringLiteral("uno"));
    EXPECT_EQ(CTranslationController::GetTextInLanguage(2, 1), QString());
    EXPECT_EQ(CTranslationController::FindTextNumber(QStringLiteral("three")), 0);
}

TEST_F(CTranslationControllerTest, FilesThatCannotCountAreLeftOut)
{
    WriteTexts("a.ksl", 0, {"base"});
    WriteTexts("b.ksl", 4, {"other"});                                // no such language
    Write("c.ksl", "<Strings language=\"0\"><s>broken</s>");          // not well-formed
    Write("d.ksl", "<strings language=\"0\"><s>lower</s></strings>"); // root name is exact
    Write("e.txt", "<Strings language=\"0\"><s>wrong extension</s></Strings>");
    // A pipe would hold the program's start until a writer comes.
    ASSERT_EQ(::mkfifo(QFile::encodeName(m_folder.filePath(QStringLiteral("f.ksl"))).constData(), 0600), 0);
    // Must return although a pipe matches the extension: opening one for reading would normally
    // block until a writer opens it too.
    Load();
    EXPECT_EQ(CTranslationController::GetTextInLanguage(1, 0), QStringLiteral("base"));
    EXPECT_EQ(CTranslationController::FindTextNumber(QStringLiteral("other")), 0);
    // None of these files is worth a log line, in contrast to a language attribute that is no
    // number.
    EXPECT_TRUE(m_log.isEmpty());
}

TEST_F(CTranslationControllerTest, LanguageThatIsNoNumberLeavesOnlyThatFileOutWithALogLine)
{
    WriteTexts("a.ksl", 0, {"base"});
    Write("b.ksl", "<Strings language=\"abc\"><s>bad</s></Strings>");
    Write("c.ksl", "<Strings><s>no language</s></Strings>");
    WriteTexts("d.ksl", 1, {"english"});
    Load();
    EXPECT_EQ(CTranslationController::GetTextInLanguage(1, 0), QStringLiteral("base"));
    EXPECT_EQ(CTranslationController::GetTextInLanguage(1, 1), QStringLiteral("english"));
    // A missing attribute is reported just like "abc". The two lines come in file name order, and
    // d.ksl after them is still loaded.
    ASSERT_EQ(m_log.size(), 2);
    EXPECT_TRUE(m_log.at(0).contains(QStringLiteral("b.ksl")));
    EXPECT_TRUE(m_log.at(1).contains(QStringLiteral("c.ksl")));
}

TEST_F(CTranslationControllerTest, LookupByNumberFollowsTheCurrentLanguage)
{
    WriteTexts("pt.ksl", 0, {"Sim", "Não"});
    WriteTexts("en.ksl", 1, {"Yes", "No"});
    Load();
    EXPECT_EQ(CTranslationController::GetText(2), QStringLiteral("Não"));
    CConfigurationController::SetLanguage(1);
    EXPECT_EQ(CTranslationController::GetText(2), QStringLiteral("No"));
    // Numbers run from 1 to 2 here, so 0 and 3 both give an empty text instead of an error.
    EXPECT_EQ(CTranslationController::GetText(0), QString());
    EXPECT_EQ(CTranslationController::GetText(3), QString());
    // A language without texts gives an empty result; there is no fallback to the base language.
    CConfigurationController::SetLanguage(5);
    EXPECT_EQ(CTranslationController::GetText(1), QString());
}

// One search: the texts of each language, the wording looked for and the number expected, where 0
// means not found.
struct TNumberCase
{
    const char* name;
    // The index is the language number, with 0 as the base language. An empty list means that no
    // file is written for it.
    QStringList languages[4];
    const char* searched;
    int number;
};

void PrintTo(const TNumberCase& row, std::ostream* os) { *os << row.name; }

// The rows fix which match wins when a word occurs more than once. Number 12 in language 2 beats
// number 7 in language 0; within the base language the first of 5 and 9 wins, within another
// language the last. The remaining rows cover case, including accented letters, and a word that is
// nowhere.
const TNumberCase kNumberCases[] = {
    {"LaterLanguageWins",
     {{"a", "b", "c", "d", "e", "f", "word"},
      {},
      {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "word"},
      {}},
     "word",
     12},
    {"FirstOfBaseLanguage", {{"1", "2", "3", "4", "word", "6", "7", "8", "word"}, {}, {}, {}}, "word", 5},
    {"LastOfOtherLanguage", {{}, {"1", "2", "3", "4", "word", "6", "7", "8", "word"}, {}, {}}, "word", 9},
    {"CaseIsIgnored", {{"Temperatura"}, {}, {}, {}}, "TEMPERATURA", 1},
    {"FullCaseMapping", {{"ação"}, {}, {}, {}}, "AÇÃO", 1},
    {"Unknown", {{"a"}, {"b"}, {"c"}, {"d"}}, "e", 0},
};

class CTranslationNumberTest : public CTranslationControllerTest,
                               public ::testing::WithParamInterface<TNumberCase>
{
};

TEST_P(CTranslationNumberTest, FindsTheNumberOfAText)
{
    for (int language = 0; language < 4; ++language) {
        if (!GetParam().languages[language].isEmpty()) {
            WriteTexts(QStringLiteral("l%1.ksl").arg(language), language, GetParam().languages[language]);
        }
    }
    Load();
    // The search word is stored as UTF-8 bytes and must be decoded as such, or the accented row
    // could not match.
    EXPECT_EQ(CTranslationController::FindTextNumber(QString::fromUtf8(GetParam().searched)),
              GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(Texts, CTranslationNumberTest, ::testing::ValuesIn(kNumberCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(CTranslationControllerTest, TranslatesByTextIntoTheCurrentLanguage)
{
    WriteTexts("pt.ksl", 0, {"Ligado", "Desligado", "Só base"});
    WriteTexts("en.ksl", 1, {"On", "Off"});
    Load();
    CConfigurationController::SetLanguage(1);
    // The lower-case word matches text 2 of the base language, and text 2 in English is "Off". An
    // unknown word comes back as it was given.
    EXPECT_EQ(CTranslationController::Translate(QStringLiteral("desligado")), QStringLiteral("Off"));
    EXPECT_EQ(CTranslationController::Translate(QStringLiteral("Unknown")), QStringLiteral("Unknown"));
    // Known only in the base language, missing in the current one: empty.
    EXPECT_EQ(CTranslationController::Translate(QStringLiteral("Só base")), QString());
    // The way back works by number too: "ON" matches English text 1, whose base text is "Ligado".
    EXPECT_EQ(CTranslationController::TranslateToBaseLanguage(QStringLiteral("ON")),
              QStringLiteral("Ligado"));
    EXPECT_EQ(CTranslationController::TranslateToBaseLanguage(QStringLiteral("nada")),
              QStringLiteral("nada"));
}

TEST_F(CTranslationControllerTest, OffIsLookedUpAsItsOwnSpelling)
{
    WriteTexts("pt.ksl", 0, {"Ligado"});
    Load();
    // Neither spelling is in the loaded file, so the word searched for comes back. Exactly "off"
    // is changed to "oFF" before the search and returns in that form, while "Off" stays as it is.
    EXPECT_EQ(CTranslationController::Translate(QStringLiteral("off")), QStringLiteral("oFF"));
    EXPECT_EQ(CTranslationController::Translate(QStringLiteral("Off")), QStringLiteral("Off"));
}

TEST_F(CTranslationControllerTest, NothingLoadedGivesEmptyTextsAndUnchangedWords)
{
    // The two lookups differ without any texts: a number has nothing to show and gives an empty
    // string, while a word can still stand for itself.
    EXPECT_EQ(CTranslationController::GetText(1), QString());
    EXPECT_EQ(CTranslationController::Translate(QStringLiteral("abc")), QStringLiteral("abc"));
}
} // namespace
