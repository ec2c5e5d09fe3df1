// The nesting bound of the statement readers of versions 1, 5 and 6 (see StatementNesting).
#include <ostream>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include "LegacyTestSupport.h"
#include "model/legacy/LegacyDeviceReaders.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "model/readers/StatementNesting.h"

namespace {
using StatementNesting::kMaxDepth;

QByteArray Version1(int levels)
{
    const QString v = QStringLiteral(" version=\"1\"");
    return LegacyTest::Wrap1(LegacyTest::Register1(
        QStringLiteral("HR_A"),
        QStringLiteral("<Constraints%1><Access%1><Writable>%2</Writable></Access></Constraints>")
            .arg(v, ReaderTest::NestedStatementXml(levels, v))));
}

QByteArray Version56(int version, int levels)
{
    return LegacyTest::Wrap56(
        version, LegacyTest::Physical56(QStringLiteral("HR_A"), QStringLiteral("<Address>1</Address>"),
                                        QStringLiteral("<Constraints><Access><Writable>%1</Writable></Access>"
                                                       "</Constraints>")
                                            .arg(ReaderTest::NestedStatementXml(levels))));
}

QByteArray Version5(int levels) { return Version56(5, levels); }
QByteArray Version6(int levels) { return Version56(6, levels); }

struct TFormat
{
    const char* name;
    QByteArray (*describe)(int levels);
};

const TFormat kFormats[] = {
    {"Version1", &Version1},
    {"Version5", &Version5},
    {"Version6", &Version6},
};

void PrintTo(const TFormat& format, std::ostream* out) { *out << format.name; }

class LegacyStatementNestingTest : public ::testing::TestWithParam<TFormat>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        LegacyDeviceReaders::RegisterLegacyDeviceReaders();
        CDeviceDescriptionController::SetDescriptorsFolder(m_folder.path());
    }

    void TearDown() override
    {
        CDeviceDescriptionController::SetDescriptorsFolder({});
        CDeviceDescriptionController::SetLogSink({});
    }

    QString Write(const QString& name, const QByteArray& bytes) const
    {
        const QString path = QDir(m_folder.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir m_folder;
};

TEST_P(LegacyStatementNestingTest, TheDeepestAllowedTreeLoads)
{
    Device device;
    QString error;
    const QString path = Write(QStringLiteral("limit.kdd"), GetParam().describe(kMaxDepth));
    ASSERT_EQ(CDeviceDescriptionController::ReadDeviceDescriptionFile(path, device, &error),
              CDeviceDescriptionController::kReadOk)
        << error.toStdString();
    EXPECT_TRUE(ReaderTest::HoldsNestedWritable(device, kMaxDepth));
}

TEST_P(LegacyStatementNestingTest, OneLevelMoreRefusesTheFile)
{
    Device device;
    QString error;
    const QString path = Write(QStringLiteral("over.kdd"), GetParam().describe(kMaxDepth + 1));
    EXPECT_EQ(CDeviceDescriptionController::ReadDeviceDescriptionFile(path, device, &error),
              CDeviceDescriptionController::kReadRejected);
    EXPECT_TRUE(error.contains(QStringLiteral("nest more than 64 levels"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("/Access/Writable"))) << error.toStdString();
}

// A file nested this deep overflowed the stack of the reader and ended the program.
TEST_P(LegacyStatementNestingTest, ADeeplyNestedFileIsLeftOutAndLoadingGoesOn)
{
    Write(QStringLiteral("a-deep.kdd"), GetParam().describe(50000));
    Write(QStringLiteral("b-good.kdd"), GetParam().describe(2));
    QStringList lines;

    const SharedList<Device> devices = ReaderTest::LoadDescriptionsLogging(lines);

    ASSERT_EQ(devices->size(), 1);
    const QString all = lines.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("a-deep.kdd left out: statements nest more than")))
        << all.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Versions, LegacyStatementNestingTest, ::testing::ValuesIn(kFormats),
                         [](const auto& row) { return std::string(row.param.name); });
} // namespace
