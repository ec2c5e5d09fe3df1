/*
 * Checks how the registry turns a colon-separated list of paths into numbered ports. The fixture
 * writes three paths in a temporary directory into the environment variable and resets the
 * registry; the tests then create or remove plain files to make ports appear and vanish. The last
 * test clears the variable and looks at the numbers given to system paths instead. Variable and
 * registry are shared by the whole process, so each test ends with a reset.
 */
#include "firmware/SerialPortRegistry.h"

#include <QtCore/QFile>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include "firmware/BremitDll.h"

namespace {
class SerialPortRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_first = m_dir.filePath("port1");
        m_second = m_dir.filePath("port2");
        m_third = m_dir.filePath("port3");
        // The double colon leaves the third entry empty, so the numbers are 1, 2 and 4 for the
        // three paths.
        qputenv(BREMIT_ENV_SERIAL_PORTS, (m_first + ':' + m_second + "::" + m_third).toLocal8Bit());
        SerialPortRegistry::Reset();
    }
    void TearDown() override
    {
        qunsetenv(BREMIT_ENV_SERIAL_PORTS);
        SerialPortRegistry::Reset();
    }
    static void Touch(const QString& path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QTemporaryDir m_dir;
    QString m_first;
    QString m_second;
    QString m_third;
};

TEST_F(SerialPortRegistryTest, NumbersListedPathsByPositionAndListsThosePresent)
{
    // The first path is not created: it drops out of the listing, yet the second one keeps number
    // 2.
    Touch(m_second);
    Touch(m_third);
    const QList<SerialPortRegistry::TPort> ports = SerialPortRegistry::ListPorts();
    ASSERT_EQ(ports.size(), 2);
    EXPECT_EQ(ports[0].number, 2);
    EXPECT_EQ(ports[0].path, m_second);
    EXPECT_EQ(ports[1].number, 4); // the empty entry keeps its place
    EXPECT_EQ(ports[1].path, m_third);
}

TEST_F(SerialPortRegistryTest, MapsNumbersAndPathsBothWays)
{
    EXPECT_EQ(SerialPortRegistry::PathOf(1), m_first);
    EXPECT_EQ(SerialPortRegistry::PathOf(4), m_third);
    // Numbers start at 1 and the list ends at 4, so both 5 and 0 give an empty path.
    EXPECT_TRUE(SerialPortRegistry::PathOf(5).isEmpty());
    EXPECT_TRUE(SerialPortRegistry::PathOf(0).isEmpty());
    EXPECT_EQ(SerialPortRegistry::NumberOf(m_second), 2);
    EXPECT_EQ(SerialPortRegistry::NumberOf(m_dir.filePath("other")), 0); // the list is closed
}

TEST_F(SerialPortRegistryTest, PortComingBackOnAnotherPathIsListed)
{
    Touch(m_first);
    ASSERT_EQ(SerialPortRegistry::ListPorts().size(), 1);
    // There is no reset between the two listings, so the second one has to look at the files
    // afresh.
    QFile::remove(m_first);
    Touch(m_second);
    const QList<SerialPortRegistry::TPort> ports = SerialPortRegistry::ListPorts();
    ASSERT_EQ(ports.size(), 1);
    EXPECT_EQ(ports[0].number, 2);
}

TEST(SerialPortRegistrySystemTest, SystemPathKeepsItsNumber)
{
    qunsetenv(BREMIT_ENV_SERIAL_PORTS);
    SerialPortRegistry::Reset();
    const auto reset = qScopeGuard([] { SerialPortRegistry::Reset(); });
    const int first = SerialPortRegistry::NumberOf(QStringLiteral("/dev/ttyTEST9"));
    const int second = SerialPortRegistry::NumberOf(QStringLiteral("/dev/ttyTEST3"));
    EXPECT_GT(first, 0);
    EXPECT_NE(first, second);
    // Asked again after another path got its number, the first path must still have its own.
    EXPECT_EQ(SerialPortRegistry::NumberOf(QStringLiteral("/dev/ttyTEST9")), first);
    EXPECT_EQ(SerialPortRegistry::PathOf(first), QStringLiteral("/dev/ttyTEST9"));
}
} // namespace
