/*
 * Checks the password stores: one that keeps secrets in memory, one that falls back from a keyring
 * to memory, and one that talks to the machine's own keyring. Each call returns a status code, and
 * Load hands the secret back through a pointer. The fallback tests script a mock keyring, whose
 * codes decide the path: a Save it accepts stays there, while one it answers with kUnavailable
 * goes to memory, which then serves later loads.
 */
#include "services/PasswordStore.h"

#include <memory>

#include <QtCore/QScopeGuard>
#include <QtCore/QUuid>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "services/FallbackPasswordStore.h"
#include "services/KeychainPasswordStore.h"
#include "services/MemoryPasswordStore.h"

namespace {
using ::testing::_;
using ::testing::Return;

// gmock checks the expectations when the mock is destroyed, so a scripted call that never came
// fails the test at that point. A call with no expectation would return 0, the default for int,
// which is why the tests script the calls they depend on.
class MockPasswordStore : public PasswordStore
{
public:
    MOCK_METHOD(int, Load, (const QString& key, QString* secret), (override));
    MOCK_METHOD(int, Save, (const QString& key, const QString& secret), (override));
    MOCK_METHOD(int, Remove, (const QString& key), (override));
};

TEST(MemoryPasswordStoreTest, KeepsOneSecretPerKey)
{
    MemoryPasswordStore store;
    // The preset text shows that a Load that finds nothing leaves the caller's string alone.
    QString secret = QStringLiteral("untouched");
    EXPECT_EQ(store.Load(QStringLiteral("A"), &secret), PasswordStore::kNotFound);
    EXPECT_EQ(secret, QStringLiteral("untouched"));
    ASSERT_EQ(store.Save(QStringLiteral("A"), QStringLiteral("1")), PasswordStore::kOk);
    ASSERT_EQ(store.Save(QStringLiteral("A"), QStringLiteral("2")), PasswordStore::kOk);
    // Keys are case-sensitive: "a" is a separate entry and must not replace the "2" stored under
    // "A".
    ASSERT_EQ(store.Save(QStringLiteral("a"), QStringLiteral("3")), PasswordStore::kOk);
    ASSERT_EQ(store.Load(QStringLiteral("A"), &secret), PasswordStore::kOk);
    EXPECT_EQ(secret, QStringLiteral("2"));
    EXPECT_EQ(store.Remove(QStringLiteral("A")), PasswordStore::kOk);
    EXPECT_EQ(store.Load(QStringLiteral("A"), &secret), PasswordStore::kNotFound);
    // Removing a key that is already gone still counts as success.
    EXPECT_EQ(store.Remove(QStringLiteral("A")), PasswordStore::kOk);
}

TEST(FallbackPasswordStoreTest, UnavailableKeyringKeepsTheSecretInMemory)
{
    auto keyring = std::make_shared<MockPasswordStore>();
    // WillRepeatedly accepts any number of calls, so the test does not fix how often the store
    // tries the keyring.
    EXPECT_CALL(*keyring, Save(_, _)).WillRepeatedly(Return(PasswordStore::kUnavailable));
    EXPECT_CALL(*keyring, Load(_, _)).WillRepeatedly(Return(PasswordStore::kUnavailable));
    FallbackPasswordStore store(keyring);

    QString secret;
    // Nothing is in memory yet, so the caller learns that the keyring is unavailable and not
    // merely that the key is missing.
    EXPECT_EQ(store.Load(QStringLiteral("PASSWORD"), &secret), PasswordStore::kUnavailable);
    ASSERT_EQ(store.Save(QStringLiteral("PASSWORD"), QStringLiteral("1234")), PasswordStore::kOk);
    ASSERT_EQ(store.Load(QStringLiteral("PASSWORD"), &secret), PasswordStore::kOk);
    EXPECT_EQ(secret, QStringLiteral("1234"));
}

TEST(FallbackPasswordStoreTest, SaysItKeepsSecretsForTheRunOnlyOnceTheKeyringFailed)
{
    auto keyring = std::make_shared<MockPasswordStore>();
    // The two answers are used up in this order, and a third Load would fail the test.
    EXPECT_CALL(*keyring, Load(_, _))
        .WillOnce(Return(PasswordStore::kNotFound))
        .WillOnce(Return(PasswordStore::kUnavailable));
    FallbackPasswordStore store(keyring);
    QString secret;
    (void)store.Load(QStringLiteral("PASSWORD"), &secret);
    // kNotFound is the answer of a working keyring, so it does not count as a failure.
    EXPECT_FALSE(store.KeepsSecretsForRunOnly());
    (void)store.Load(QStringLiteral("PASSWORD"), &secret);
    // A failed Load is enough to change the answer; no Save has to fail first.
    EXPECT_TRUE(store.KeepsSecretsForRunOnly());
    // With no keyring at all, this is true from the start.
    EXPECT_TRUE(FallbackPasswordStore(nullptr).KeepsSecretsForRunOnly());
}

TEST(FallbackPasswordStoreTest, WorkingKeyringHoldsTheSecretAndMemoryStaysEmpty)
{
    auto keyring = std::make_shared<MockPasswordStore>();
    EXPECT_CALL(*keyring, Save(QStringLiteral("PASSWORD"), QStringLiteral("1234")))
        .WillOnce(Return(PasswordStore::kOk));
    // Return could supply only the status, so a lambda also fills the output string. Its text
    // differs from the saved "1234", which proves that the secret came from the keyring and not
    // from a copy in memory.
    EXPECT_CALL(*keyring, Load(QStringLiteral("PASSWORD"), _)).WillOnce([](const QString&, QString* secret) {
        *secret = QStringLiteral("from keyring");
        return PasswordStore::kOk;
    });
    FallbackPasswordStore store(keyring);
    ASSERT_EQ(store.Save(QStringLiteral("PASSWORD"), QStringLiteral("1234")), PasswordStore::kOk);
    QString secret;
    ASSERT_EQ(store.Load(QStringLiteral("PASSWORD"), &secret), PasswordStore::kOk);
    EXPECT_EQ(secret, QStringLiteral("from keyring"));
}

TEST(FallbackPasswordStoreTest, SecretKeptInMemoryWinsOverAnOlderKeyringEntry)
{
    auto keyring = std::make_shared<MockPasswordStore>();
    EXPECT_CALL(*keyring, Save(_, _)).WillOnce(Return(PasswordStore::kUnavailable));
    // Memory must answer alone: a keyring that refused the new secret may still hold an older one.
    EXPECT_CALL(*keyring, Load(_, _)).Times(0);
    // Remove has to reach the keyring even though the secret is in memory, or an older entry there
    // could come back later. Its kNotFound does not spoil the overall kOk.
    EXPECT_CALL(*keyring, Remove(_)).WillOnce(Return(PasswordStore::kNotFound));
    FallbackPasswordStore store(keyring);
    ASSERT_EQ(store.Save(QStringLiteral("PASSWORD"), QStringLiteral("new")), PasswordStore::kOk);
    QString secret;
    ASSERT_EQ(store.Load(QStringLiteral("PASSWORD"), &secret), PasswordStore::kOk);
    EXPECT_EQ(secret, QStringLiteral("new"));
    EXPECT_EQ(store.Remove(QStringLiteral("PASSWORD")), PasswordStore::kOk);
}

// Against whatever keyring this machine has: usually none (no secret service on the bus), where every
// call must come back within the time-out as unavailable; with a keyring, the secret must round-trip.
TEST(KeychainPasswordStoreTest, AnswersWithinTimeOutAndFallsBackToMemory)
{
    // A fresh service name for each run means a working keyring cannot already hold an entry, so
    // kNotFound is its expected first answer.
    const QString service =
        QStringLiteral("orvalis-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    auto keyring = std::make_shared<KeychainPasswordStore>(service, 3000);
    QString secret;
    const int loaded = keyring->Load(QStringLiteral("PASSWORD"), &secret);
    EXPECT_TRUE(loaded == PasswordStore::kNotFound || loaded == PasswordStore::kUnavailable) << loaded;

    FallbackPasswordStore store(keyring);
    ASSERT_EQ(store.Save(QStringLiteral("PASSWORD"), QStringLiteral("9876")), PasswordStore::kOk);
    ASSERT_EQ(store.Load(QStringLiteral("PASSWORD"), &secret), PasswordStore::kOk);
    EXPECT_EQ(secret, QStringLiteral("9876"));
    // The first direct Load showed whether this machine has a usable keyring, and the fallback
    // store must have come to the same conclusion.
    EXPECT_EQ(store.KeepsSecretsForRunOnly(), loaded == PasswordStore::kUnavailable);
    (void)store.Remove(QStringLiteral("PASSWORD")); // leave no test entry in a real keyring
}

// A machine without a keyring is the usual case: the stores trace nothing on the console for it unless
// a developer turns their categories on.
TEST(KeychainPasswordStoreTest, AMissingKeyringWritesNothingToTheConsole)
{
    // Qt takes the handler as a plain function pointer, so the lambda cannot capture and the list
    // has to be static. It is cleared because it would otherwise keep messages when the test is
    // repeated in one process.
    static QStringList s_messages;
    s_messages.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& message) {
            // Only the stores' own categories count; messages from Qt or other code are dropped
            // while this handler is installed.
            if (context.category != nullptr && QByteArray(context.category).startsWith("orvalis.services")) {
                s_messages << message;
            }
        });
    // The handler is global to the process, so it is put back even if the ASSERT below returns
    // early.
    const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
    const QString service =
        QStringLiteral("orvalis-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Load, Save and Remove are all run, since each of them could meet the missing keyring and
    // trace it.
    FallbackPasswordStore store(std::make_shared<KeychainPasswordStore>(service, 3000));
    QString secret;
    (void)store.Load(QStringLiteral("PASSWORD"), &secret);
    ASSERT_EQ(store.Save(QStringLiteral("PASSWORD"), QStringLiteral("9876")), PasswordStore::kOk);
    (void)store.Remove(QStringLiteral("PASSWORD"));
    EXPECT_TRUE(s_messages.isEmpty()) << s_messages.join(QLatin1Char('|')).toStdString();
}
} // namespace
