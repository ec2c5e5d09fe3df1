/*
 * Drives CUpdateCheck against a test server whose answers each test puts in place first. The
 * fixture makes a key pair, hands the public half to the settings and signs what it publishes with
 * the secret half, so a test can break one link at a time: signature, key, address or content.
 * Each such break has to come out as NotConnected, not as NoNewVersion. The remaining tests cover
 * how the what's-new text is cut into lines and how an INI file becomes settings and addresses.
 */
#include "services/CUpdateCheck.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include "UpdatePublisher.h"
#include "services/IniFile.h"
#include "services/UpdateInformation.h"
#include "support/UpdateServer.h"

class CUpdateCheckTest : public ::testing::Test
{
protected:
    // Runs before each test on a new fixture object, so neither keys nor served files carry over
    // from one test to the next.
    void SetUp() override
    {
        UpdatePublisher::GenerateKeyPair(&m_publicKey, &m_secretKey);
        m_settings.server = m_server.BaseUrl();
        m_settings.publicKey = m_publicKey;
        m_settings.timeoutMs = 5000;
    }
    // Serves a check file and its signature as a pair. The signature covers the exact bytes of the
    // text, so both must come from the same Format result; a test that replaces one of them alone
    // gets a mismatch.
    void Publish(const QString& version)
    {
        const QByteArray text = UpdateInformation::Format(
            {version, {}, QStringLiteral("orvalis"), UpdateInformation::Role::Check});
        m_server.Put(QStringLiteral("003/HasUpdate.INF"), text);
        m_server.Put(QStringLiteral("003/HasUpdate.INF.sig"), UpdatePublisher::Sign(text, m_secretKey));
    }

    UpdateServer m_server;
    QByteArray m_publicKey;
    QByteArray m_secretKey;
    CUpdateCheck::Settings m_settings;
};

TEST_F(CUpdateCheckTest, NewVersionOnlyWhenThePublishedOneIsNewer)
{
    Publish(QStringLiteral("2.1.6.01"));
    EXPECT_EQ(CUpdateCheck::CheckForNewVersion(m_settings, QStringLiteral("2.1.5.12")),
              CUpdateCheck::Result::NewVersion);
    EXPECT_EQ(CUpdateCheck::CheckForNewVersion(m_settings, QStringLiteral("2.1.6.01")),
              CUpdateCheck::Result::NoNewVersion);
    EXPECT_EQ(CUpdateCheck::CheckForNewVersion(m_settings, QStringLiteral("2.2.0.00")),
              CUpdateCheck::Result::NoNewVersion);
}

TEST_F(CUpdateCheckTest, UntrustedOrMissingAnswersCountAsNoConnection)
{
    QString reason;
    EXPECT_EQ(CUpdateCheck::CheckForNewVersion(m_settings, QStringLiteral("1"), &reason),
              CUpdateCheck::Result::NotConnected); // nothing published
    Publish(QStringLiteral("9"));
    // Replaces only the text: the signature on the server still belongs to version 9, so version
    // 10 must be refused although it is newer than 1.
    m_server.Put(QStringLiteral("003/HasUpdate.INF"),
                 UpdateInformation::Format(
                     {QStringLiteral("10"), {}, QStringLiteral("orvalis"), UpdateInformation::Role::Check}));
    EXPECT_EQ(CUpdateCheck::CheckForNewVersion(m_settings, QStringLiteral("1"), &reason),
              CUpdateCheck::Result::NotConnected);
    EXPECT_TRUE(reason.contains(QLatin1String("not signed"))) << reason.toStdString();

    // Restores a matching pair, so that the two checks below can fail only for the missing key and
    // the missing server address.
    Publish(QStringLiteral("9"));
    CUpdateCheck::Settings noKey = m_settings;
    noKey.publicKey.clear();
    EXPECT_EQ(CUpdateCheck::CheckForNewVersion(noKey, QStringLiteral("1"), &reason),
              CUpdateCheck::Result::NotConnected);
    CUpdateCheck::Settings noServer = m_settings;
    noServer.server.clear();
    EXPECT_EQ(CUpdateCheck::CheckForNewVersion(noServer, QStringLiteral("1"), &reason),
              CUpdateCheck::Result::NotConnected);
}

// Signed with the same key, the updater's information of this program or another program's check file
// is no check file of this program.
TEST_F(CUpdateCheckTest, OnlyThisProgramsCheckFileCounts)
{
    struct Served
    {
        const char* application;
        UpdateInformation::Role role;
        const char* reason;
    };
    // Both files carry a valid signature and a version newer than 1, so only the role or the
    // application name can cause the refusal. The reason has to tell which one it was.
    for (const Served& served :
         {Served{"orvalis", UpdateInformation::Role::Update, "update information was served"},
          Served{"tessant", UpdateInformation::Role::Check, "\"tessant\""}}) {
        const QByteArray text = UpdateInformation::Format(
            {QStringLiteral("9.0.0"), {}, QLatin1String(served.application), served.role});
        m_server.Put(QStringLiteral("003/HasUpdate.INF"), text);
        m_server.Put(QStringLiteral("003/HasUpdate.INF.sig"), UpdatePublisher::Sign(text, m_secretKey));
        QString reason;
        EXPECT_EQ(CUpdateCheck::CheckForNewVersion(m_settings, QStringLiteral("1"), &reason),
                  CUpdateCheck::Result::NotConnected)
            << served.application;
        EXPECT_TRUE(reason.contains(QLatin1String(served.reason))) << reason.toStdString();
    }
}

TEST_F(CUpdateCheckTest, WhatsNewIsTheBlankLineAndTheLinesOfTheLanguage)
{
    // The text is served in Latin-1, one byte for each accented letter, and mixes CRLF with bare
    // LF. The expected lines have neither line end left, and the accents are decoded.
    m_server.Put(QStringLiteral("003/WhatsnewFR.txt"), "Ligne 1\r\nD\xe9j\xe0 2\nLigne 3\n");
    const QStringList lines = CUpdateCheck::LoadWhatsNew(m_settings, 3);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("\n"), QStringLiteral("Ligne 1"),
                                  QString::fromUtf8("Déjà 2"), QStringLiteral("Ligne 3")}));
    // The result alone does not show which file was asked for; the last request proves that
    // language 3 leads to the FR text.
    EXPECT_EQ(m_server.Requests().last(), QStringLiteral("003/WhatsnewFR.txt"));
    // A failed download, or a language without a text, leaves the blank line alone.
    EXPECT_EQ(CUpdateCheck::LoadWhatsNew(m_settings, 0), QStringList{QStringLiteral("\n")});
    EXPECT_EQ(CUpdateCheck::LoadWhatsNew(m_settings, 7), QStringList{QStringLiteral("\n")});
}

// Long lines come in pieces that end at a blank where there is one; nothing is left out.
TEST_F(CUpdateCheckTest, WhatsNewLinesLongerThanTheBoxCanLayOutAreBroken)
{
    QByteArray words;
    // Seven characters a turn until 2500 is reached: 358 turns give 2506 characters.
    while (words.size() < 2500) {
        words += "change ";
    }
    // A single word without any blank, so it has to be cut inside the word.
    const QByteArray word(2100, 'x');
    m_server.Put(QStringLiteral("003/WhatsnewEN.txt"), words + "\n" + word + "\nEnd\n");
    const QStringList lines = CUpdateCheck::LoadWhatsNew(m_settings, 1);
    // One blank line, three pieces of the 2506 characters, three of the 2100 and the line End make
    // 8. It is an assertion because the code below indexes into the list.
    ASSERT_EQ(lines.size(), 1 + 3 + 3 + 1) << lines.join(QLatin1Char('|')).toStdString();
    for (const QString& line : lines) {
        EXPECT_LE(line.size(), CUpdateCheck::kMaxWhatsNewLineChars);
    }
    // Index 0 is the blank line, so 1 and 2 are the pieces of the first text that were cut off
    // before its end.
    for (int i = 1; i <= 2; ++i) {
        EXPECT_TRUE(lines[i].endsWith(QLatin1String("change "))) << i;
    }
    // Joining without a separator gives back the original only if the blank at each cut stays with
    // its piece.
    EXPECT_EQ(lines.mid(1, 3).join(QString()), QString::fromLatin1(words));
    EXPECT_EQ(lines.mid(4, 3).join(QString()), QString::fromLatin1(word));
    EXPECT_EQ(lines.last(), QStringLiteral("End"));
}

TEST_F(CUpdateCheckTest, SettingsAndAddresses)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("orvalis-settings.ini"));
    IniFile ini(file);
    ini.WriteString(QStringLiteral("UPDATE"), QStringLiteral("SERVER"),
                    QStringLiteral("http://updates.example:81"));
    ini.WriteString(QStringLiteral("UPDATE"), QStringLiteral("PUBLICKEY"),
                    QString::fromLatin1(m_publicKey.toHex()));
    // LoadSettings takes a file name, not this object, so the values must be written out before it
    // is called.
    ASSERT_TRUE(ini.UpdateFile());
    const CUpdateCheck::Settings settings = CUpdateCheck::LoadSettings(file);
    // The address was stored without a closing slash. Loading adds it, which lets paths such as
    // 003/orvalissetup.exe be appended directly.
    EXPECT_EQ(settings.server, QStringLiteral("http://updates.example:81/"));
    EXPECT_EQ(settings.publicKey, m_publicKey);
    EXPECT_EQ(CUpdateCheck::SetupDownloadUrl(settings).toString(),
              QStringLiteral("http://updates.example:81/003/orvalissetup.exe"));
    EXPECT_EQ(CUpdateCheck::WhatsNewPath(1), QStringLiteral("003/WhatsnewEN.txt"));
    EXPECT_TRUE(CUpdateCheck::LoadSettings(dir.filePath(QStringLiteral("missing.ini"))).server.isEmpty());
}
