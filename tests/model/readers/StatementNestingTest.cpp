/*
 * Checks the limit on how deeply statements may nest in a device description, running the same
 * three tests for the XML and the JSON format. Each format brings a function that builds a
 * description of a given depth, whose bytes are written to a temporary folder and loaded through
 * CDeviceDescriptionController. The tests cover the deepest tree allowed, one level more, and a
 * huge depth beside a good file. The JSON reader, descriptors folder and log sink are set by
 * static calls, so the fixture clears them after each test.
 */
#include "model/readers/StatementNesting.h"

#include <ostream>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include "JsonTestHelpers.h"
#include "ReaderTestHelpers.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "model/readers/JsonDeviceDescriptionParser.h"

namespace {
using StatementNesting::kMaxDepth;

// The JSON likeness of ReaderTest::NestedStatementXml.
QString NestedJson(int levels)
{
    // Three levels give two open conditionals, HR_A=1 and HR_A=2, around the expression "1", then
    // two Else tails. Each opening leaves three braces open, and the tail closes its own Else
    // object and those three. One level or less gives the bare expression.
    QString text;
    for (int level = 1; level < levels; ++level) {
        text += QStringLiteral(R"({"Conditional":{"If":{"Condition":{"Expression":"HR_A=%1"},"Then":)")
                    .arg(level);
    }
    text += QStringLiteral(R"({"Expression":"1"})");
    for (int level = 1; level < levels; ++level) {
        text += QStringLiteral(R"(,"Else":{"Expression":"0"}}}})");
    }
    return text;
}

QByteArray V7Description(int levels)
{
    return ReaderTest::Wrap(
        QStringLiteral("<PhysicalRegisters>%1</PhysicalRegisters>")
            .arg(ReaderTest::Physical(
                QStringLiteral("HR_A"), QStringLiteral("<Address>1</Address>"),
                QStringLiteral("<Constraints><Access><Writable>%1</Writable></Access></Constraints>")
                    .arg(ReaderTest::NestedStatementXml(levels)))));
}

QByteArray JsonDescription(int levels)
{
    return JsonTest::Doc(QStringLiteral("[%1]").arg(JsonTest::Physical(
        QStringLiteral("HR_A"), QStringLiteral("1"),
        QStringLiteral(R"(, "Constraints": { "Access": { "Writable": %1 } })").arg(NestedJson(levels)))));
}

struct TFormat
{
    const char* name;
    const char* fileName; // as the loader lists it
    QByteArray (*describe)(int levels);
    // Must lie above kMaxDepth, or the file would load. For JSON, 300 levels are 299 conditionals
    // of three containers, 897 in all, which leaves room below 1024 for the document around them.
    int hugeDepth; // a nesting that ends the process when nothing bounds it
};

// Qt's JSON parser refuses documents nested more than 1024 containers deep by itself; three of them
// make one statement level, so the JSON reader is taken just under that.
const TFormat kFormats[] = {
    {"XmlVersion7", "deep.kdd", &V7Description, 50000},
    {"Json", "deep_KDD.json", &JsonDescription, 300},
};

void PrintTo(const TFormat& format, std::ostream* out) { *out << format.name; }

int ReadBytes(const TFormat& format, const QByteArray& bytes, Device& device, QString* error)
{
    // The folder and the file in it are deleted when this function returns, so the read has to be
    // finished by then.
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QLatin1String(format.fileName));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        return -1;
    }
    // Writes out what QFile still buffers; without it the reader could find a shortened file.
    file.close();
    return CDeviceDescriptionController::ReadDeviceDescriptionFile(path, device, error);
}

class StatementNestingTest : public ::testing::TestWithParam<TFormat>
{
protected:
    void SetUp() override { JsonDeviceDescriptionParser::RegisterJsonDeviceReader(); }
    // Runs even when a test stops at a failed ASSERT, so nothing set here reaches the next test.
    void TearDown() override
    {
        CDeviceDescriptionController::SetJsonDeviceReader({});
        CDeviceDescriptionController::SetDescriptorsFolder({});
        CDeviceDescriptionController::SetLogSink({});
    }
};

TEST_P(StatementNestingTest, TheDeepestAllowedTreeLoads)
{
    Device device;
    QString error;
    ASSERT_EQ(ReadBytes(GetParam(), GetParam().describe(kMaxDepth), device, &error),
              CDeviceDescriptionController::kReadOk)
        << error.toStdString();
    EXPECT_TRUE(ReaderTest::HoldsNestedWritable(device, kMaxDepth));
}

TEST_P(StatementNestingTest, OneLevelMoreRefusesTheFile)
{
    Device device;
    QString error;
    EXPECT_EQ(ReadBytes(GetParam(), GetParam().describe(kMaxDepth + 1), device, &error),
              CDeviceDescriptionController::kReadRejected);
    // The number is spelled out, so a changed limit has to be changed here as well.
    EXPECT_TRUE(error.contains(QStringLiteral("nest more than 64 levels"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("Constraints"))) << error.toStdString();
}

// A file nested this deep overflowed the stack of the reader and ended the program.
TEST_P(StatementNestingTest, ADeeplyNestedFileIsLeftOutAndLoadingGoesOn)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile deep(QDir(folder.path()).filePath(QLatin1String(GetParam().fileName)));
    ASSERT_TRUE(deep.open(QIODevice::WriteOnly));
    deep.write(GetParam().describe(GetParam().hugeDepth));
    deep.close();
    QFile good(QDir(folder.path()).filePath(QStringLiteral("good.kdd")));
    ASSERT_TRUE(good.open(QIODevice::WriteOnly));
    good.write(V7Description(2));
    good.close();
    CDeviceDescriptionController::SetDescriptorsFolder(folder.path());
    QStringList lines;

    const SharedList<Device> devices = ReaderTest::LoadDescriptionsLogging(lines);

    // Both sizes are asserted first because the checks below take the first log line, which an
    // empty list does not have.
    ASSERT_EQ(devices->size(), 1);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().contains(QLatin1String(GetParam().fileName) + QStringLiteral(" left out")))
        << lines.first().toStdString();
    EXPECT_TRUE(lines.first().contains(QStringLiteral("nest more than"))) << lines.first().toStdString();
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Formats, StatementNestingTest, ::testing::ValuesIn(kFormats),
                         [](const auto& row) { return std::string(row.param.name); });
} // namespace
