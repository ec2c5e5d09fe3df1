// What the device reader builds, held against a dump of the model written when the reader was last
// known right: the shipped descriptions and generated ones with block arrays. Any change to a
// register's identity, information, constraints, formatting or statements shows as a differing line.
// To rewrite the fixture after a deliberate change: ORVALIS_WRITE_MODEL_DUMP=<path> on this test.
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include "DescriptionGenerator.h"
#include "ModelDump.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "model/readers/JsonDeviceDescriptionParser.h"
#include "support/TestSupport.h"

namespace {
const QString kDescriptorsFolder = QStringLiteral(ORVALIS_DATA_DIR "/descriptors");
const QString kFixture = QStringLiteral("reading/model-dump.txt");

QStringList CurrentDump()
{
    ModelDump::TDumper dumper;
    ModelDump::DumpFolder(dumper, kDescriptorsFolder);
    // Generated descriptions of several sizes: block arrays of channels and of external modules.
    QTemporaryDir generated;
    for (const int registers : {40, 160, 400}) {
        QFile file(QDir(generated.path()).filePath(QStringLiteral("gen-%1.kdd").arg(registers, 4, 10, QLatin1Char('0'))));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(DescriptionGenerator::GenerateDescription(registers, registers));
    }
    ModelDump::DumpFolder(dumper, generated.path());
    // The reader tests' own files, those it refuses included (their messages are dumped).
    ModelDump::DumpFolder(dumper, TestSupport::FixturePath(QStringLiteral("reading")));
    ModelDump::DumpFolder(dumper, TestSupport::FixturePath(QStringLiteral("xml7")));
    return dumper.Lines;
}

TEST(DescriptionModelDumpTest, ReaderBuildsTheModelOfTheFixtureLineForLine)
{
    JsonDeviceDescriptionParser::RegisterJsonDeviceReader();
    const QStringList current = CurrentDump();
    CDeviceDescriptionController::SetJsonDeviceReader({});
    ModelDump::ExpectFixtureLines(current, kFixture, "ORVALIS_WRITE_MODEL_DUMP", 1001);
}
} // namespace
