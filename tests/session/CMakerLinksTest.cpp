/*
 * Checks how manual, support and maker addresses are chosen from an index file, the language
 * number and a set of site settings. The fixture writes a small index into a temporary folder, and
 * the table test reads it back through IniFile to look up device and program manuals. The other
 * tests need no index: they build addresses from the default settings or load replacements from a
 * settings file. Much of what is checked is fallback behaviour, such as a missing section, too few
 * keys or an unknown language.
 */
#include "session/CMakerLinks.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include "services/IniFile.h"

namespace {
class CMakerLinksTest : public ::testing::Test
{
protected:
    // The sections differ on purpose: 4801 has two keys and 4802 has five with the second one
    // empty. The file object is local, so it is closed and its content written out when SetUp
    // returns, before a test opens the index.
    void SetUp() override
    {
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            "[Orvalis]\nPOR=orvalis-pt.pdf\nENG=orvalis-en.pdf\nESP=orvalis-es.pdf\nFRA=orvalis-fr.pdf\n"
            "[4801]\nPT=https://docs.example/kx-pt\nEN=https://docs.example/kx-en\n"
            "[4802]\nA=a.pdf\nB=\nC=c.pdf\nD=d.pdf\nE=e.pdf\n");
    }

    QString Path() const { return m_folder.filePath(QStringLiteral("manual.ini")); }

    QTemporaryDir m_folder;
    // Left at its defaults, which supply the home page and the site names expected in the tests
    // below.
    CMakerLinks::Settings m_settings;
};

struct TManualCase
{
    const char* name;
    uint16_t device;
    int language;
    const char* deviceManual;
    const char* programManual;
};

void PrintTo(const TManualCase& row, std::ostream* out) { *out << row.name; }

// The language number picks a key by position, not by name: for 4801, language 1 takes the second
// key, EN. Language 3 finds just two keys there and falls back to the home page. An empty value is
// different: 4802 with language 1 gives an empty address, not the home page. Language 4 takes the
// fifth key for the device manual, while the program manual falls back to English.
const TManualCase kManualCases[] = {
    {"NoDeviceGoesToTheHomePage", 0, 1, "www.karvo.example/site/default.asp", "orvalis-en.pdf"},
    {"KeyByPosition", 4801, 1, "https://docs.example/kx-en", "orvalis-en.pdf"},
    {"FewerKeysThanTheLanguage", 4801, 3, "www.karvo.example/site/default.asp", "orvalis-fr.pdf"},
    {"EmptyValueAtThePosition", 4802, 1, "", "orvalis-en.pdf"},
    {"LanguageOutsideTheFourTakesTheFifthKey", 4802, 4, "e.pdf", "orvalis-en.pdf"},
    {"DeviceWithoutSection", 9999, 0, "www.karvo.example/site/default.asp", "orvalis-pt.pdf"},
};

// The parameter comes through WithParamInterface because CMakerLinksTest already derives from
// Test. TestWithParam would bring in a second Test base.
class CMakerLinksManualTest : public CMakerLinksTest, public ::testing::WithParamInterface<TManualCase>
{
};

TEST_P(CMakerLinksManualTest, ManualsComeFromTheIndex)
{
    const IniFile index(Path());
    EXPECT_EQ(CMakerLinks::DeviceManual(index, GetParam().device, GetParam().language, m_settings),
              QLatin1String(GetParam().deviceManual));
    EXPECT_EQ(CMakerLinks::ProgramManual(index, GetParam().language),
              QLatin1String(GetParam().programManual));
}

INSTANTIATE_TEST_SUITE_P(Index, CMakerLinksManualTest, ::testing::ValuesIn(kManualCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(CMakerLinksTest, SupportPageAndMakerLinkFollowTheLanguage)
{
    // Language 0 uses the national site and the others tested here the international one. Language
    // 4 is outside the four known ones and gets the English page.
    EXPECT_EQ(CMakerLinks::SupportPage(0, m_settings), QStringLiteral("www.karvo.example/pt/suporte"));
    EXPECT_EQ(CMakerLinks::SupportPage(2, m_settings),
              QStringLiteral("international.karvo.example/es/soporte"));
    EXPECT_EQ(CMakerLinks::SupportPage(3, m_settings),
              QStringLiteral("international.karvo.example/fr/support"));
    EXPECT_EQ(CMakerLinks::SupportPage(4, m_settings),
              QStringLiteral("international.karvo.example/en/support"));
    // The number in the link is not the program's language number: 1 stays 1, but 3 becomes 33 and
    // 4 becomes 55.
    EXPECT_EQ(CMakerLinks::MakerLink(QStringLiteral("m.example"), 1),
              QStringLiteral("m.example/site/setidioma.asp?Idioma=1"));
    EXPECT_EQ(CMakerLinks::MakerLink(QStringLiteral("m.example"), 3),
              QStringLiteral("m.example/site/setidioma.asp?Idioma=33"));
    EXPECT_EQ(CMakerLinks::MakerLink(QStringLiteral("m.example"), 4),
              QStringLiteral("m.example/site/setidioma.asp?Idioma=55"));
    EXPECT_EQ(CMakerLinks::WebAddress(QStringLiteral("m.example/x")), QStringLiteral("https://m.example/x"));
    EXPECT_EQ(CMakerLinks::WebAddress(QStringLiteral("http://m.example")),
              QStringLiteral("http://m.example"));
}

TEST_F(CMakerLinksTest, AddressesAreSettings)
{
    const QString settingsFile = m_folder.filePath(QStringLiteral("orvalis-settings.ini"));
    QFile file(settingsFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[LINKS]\nHOME=home.example\nLINK=link.example\n");
    // Closing writes out the buffered text. LoadSettings opens the file by its name and could
    // otherwise find it empty.
    file.close();
    const CMakerLinks::Settings settings = CMakerLinks::LoadSettings(settingsFile);
    EXPECT_EQ(settings.homePage, QStringLiteral("home.example"));
    EXPECT_EQ(settings.linkTarget, QStringLiteral("link.example"));
    // The file has no entry for this site, so the default must remain. A missing key does not
    // blank a setting.
    EXPECT_EQ(settings.internationalSite, CMakerLinks::Settings().internationalSite);
}
} // namespace
