#include "model/legacy/LegacyDeviceReaders.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include "LegacyTestSupport.h"
#include "model/readers/CDeviceDescriptionController.h"

namespace {
using CDeviceDescriptionController::kReadOk;
using CDeviceDescriptionController::kReadRejected;

class LegacyDeviceReadersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The version-1 password is the one the program hands the loader.
        CDeviceDescriptionController::SetDefaultDevicePassword(QStringLiteral("9053"));
        LegacyDeviceReaders::RegisterLegacyDeviceReaders();
    }

    void TearDown() override
    {
        CDeviceDescriptionController::SetLogSink({});
        CDeviceDescriptionController::SetDescriptorsFolder({});
        CDeviceDescriptionController::SetDefaultDevicePassword({});
    }

    static int Read(const QString& fixture, Device& device, QString* error = nullptr)
    {
        return CDeviceDescriptionController::ReadDeviceDescriptionFile(
            TestSupport::FixturePath(QStringLiteral("legacy/") + fixture), device, error);
    }
};

TEST_F(LegacyDeviceReadersTest, SameDeviceReadsAlikeInEveryVersion)
{
    Device current;
    QString error;
    ASSERT_EQ(Read(QStringLiteral("same-device-v7.kdd"), current, &error), kReadOk) << error.toStdString();
    const QString expected = LegacyTest::Digest(current).join(QLatin1Char('\n'));
    for (const char* fixture : {"same-device-v6.kdd", "same-device-v5.kdd", "same-device-v1.kdd"}) {
        Device legacy;
        ASSERT_EQ(Read(QString::fromLatin1(fixture), legacy, &error), kReadOk)
            << fixture << ": " << error.toStdString();
        EXPECT_EQ(LegacyTest::Digest(legacy).join(QLatin1Char('\n')).toStdString(), expected.toStdString())
            << fixture;
    }
}

TEST_F(LegacyDeviceReadersTest, LoaderHandsEachVersionToItsReader)
{
    // Each layout leaves its own mark: version 6 reads the font, version 5 ignores it, version 1 takes the
    // password setting.
    Device device;
    ASSERT_EQ(Read(QStringLiteral("v6-full.kdd"), device), kReadOk);
    EXPECT_EQ(device.GetIdentification().GetSpecialFontName(), QStringLiteral("DigitalSeven"));
    ASSERT_EQ(Read(QStringLiteral("v5-full.kdd"), device), kReadOk);
    EXPECT_EQ(device.GetIdentification().GetSpecialFontName(), QStringLiteral("LiquidCrystalKarvo"));
    ASSERT_EQ(Read(QStringLiteral("v1-full.kdd"), device), kReadOk);
    EXPECT_EQ(device.GetDefaultPassword(), QStringLiteral("9053"));
}

TEST_F(LegacyDeviceReadersTest, LoadingLogsRejectedFilesAndLeftOutRegisters)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const char* name : {"reject-v6-empty-default-password.kdd", "v1-full.kdd", "v6-minimal.kdd"}) {
        ASSERT_TRUE(QFile::copy(TestSupport::FixturePath(QStringLiteral("legacy/") + QLatin1String(name)),
                                folder.filePath(QLatin1String(name))));
    }
    CDeviceDescriptionController::SetDescriptorsFolder(folder.path());
    QStringList lines;
    CDeviceDescriptionController::SetLogSink([&lines](const QString& line) { lines.append(line); });

    const SharedList<Device> devices = CDeviceDescriptionController::LoadDeviceDescriptions(1, {});

    ASSERT_EQ(devices->size(), 2);
    const QString all = lines.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("reject-v6-empty-default-password.kdd left out")))
        << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("DefaultPassword"))) << all.toStdString();
    // v1-full.kdd holds a register whose Address is "abc", and a Displayable written as plain text.
    EXPECT_TRUE(all.contains(QStringLiteral("v1-full.kdd: "))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Register[5] left out"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("register 'HR_SP2'"))) << all.toStdString();
}

// Each reading keeps its registers in its own context, so files read side by side on several threads
// resolve their base registers exactly as when read one after the other.
TEST_F(LegacyDeviceReadersTest, ParallelLoadingGivesTheSameDescriptions)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const char* fixtures[] = {"v6-inheritance.kdd", "v5-inheritance.kdd", "v6-full.kdd",       "v5-full.kdd",
                              "v1-full.kdd",        "same-device-v1.kdd", "same-device-v6.kdd"};
    for (int copy = 0; copy < 4; ++copy) {
        for (const char* name : fixtures) {
            ASSERT_TRUE(
                QFile::copy(TestSupport::FixturePath(QStringLiteral("legacy/") + QLatin1String(name)),
                            folder.filePath(QStringLiteral("%1-%2").arg(copy).arg(QLatin1String(name)))));
        }
    }
    CDeviceDescriptionController::SetDescriptorsFolder(folder.path());
    const SharedList<Device> serial = CDeviceDescriptionController::LoadDeviceDescriptions(1, {});
    const SharedList<Device> parallel = CDeviceDescriptionController::LoadDeviceDescriptions(4, {});
    ASSERT_EQ(serial->size(), 28);
    ASSERT_EQ(parallel->size(), serial->size());
    for (qsizetype i = 0; i < serial->size(); ++i) {
        EXPECT_EQ(LegacyTest::Digest(*parallel->at(i)), LegacyTest::Digest(*serial->at(i))) << i;
    }
}

struct TRejectCase
{
    const char* file;
    const char* where; // a part of the reason the loader logs
};

void PrintTo(const TRejectCase& row, std::ostream* os) { *os << row.file; }

class LegacyRejectionTest : public LegacyDeviceReadersTest, public ::testing::WithParamInterface<TRejectCase>
{
};

TEST_P(LegacyRejectionTest, FileIsLeftOutWithItsReason)
{
    Device device;
    QString error;
    EXPECT_EQ(Read(QString::fromLatin1(GetParam().file), device, &error), kReadRejected);
    EXPECT_TRUE(error.contains(QLatin1String(GetParam().where))) << error.toStdString();
}

const TRejectCase kRejectCases[] = {
    // version 6: document, protection, communication
    {"reject-v6-no-firmware-version.kdd", "FirmwareVersion"},
    {"reject-v6-version-not-integer.kdd", "Version"},
    {"reject-v6-no-device-identifier.kdd", "DeviceIdentifier"},
    {"reject-v6-empty-hardware-version.kdd", "HardwareVersion"},
    {"reject-v6-url-id-not-integer.kdd", "UrlId"},
    {"reject-v6-special-version-word.kdd", "SpecialVersion"},
    {"reject-v6-product-name-holds-element.kdd", "ProductName"},
    {"reject-v6-no-default-password.kdd", "DefaultPassword"},
    {"reject-v6-empty-default-password.kdd", "DefaultPassword"},
    {"reject-v6-no-autentication.kdd", "Autentication"},
    {"reject-v6-empty-personalization.kdd", "Personalization"},
    {"reject-v6-minimum-characters-letter.kdd", "MinimumCharacters"},
    {"reject-v6-no-supported-protocols.kdd", "AllowsMultipleWrite"},
    {"reject-v6-allows-multiple-read-word.kdd", "AllowsMultipleRead"},
    {"reject-v6-no-default-read-command.kdd", "DefaultReadCommand"},
    {"reject-v6-empty-baud-rate.kdd", "BaudRate"},
    {"reject-v6-data-bits-word.kdd", "DataBits"},
    {"reject-v6-empty-parity.kdd", "Parity"},
    {"reject-v6-supported-command-word.kdd", "SupportedCommands"},
    // version 6: register elements, statements and rules
    {"reject-v6-signed-without-child.kdd", "Signed"},
    {"reject-v6-empty-concatenation-item.kdd", "Concatenation"},
    {"reject-v6-range-without-upper-limit.kdd", "Range lacks the element UpperLimit"},
    {"reject-v6-if-without-else.kdd", "If lacks the element Else"},
    {"reject-v6-switch-without-default-case.kdd", "Switch lacks the element DefaultCase"},
    {"reject-v6-switch-without-selector.kdd", "Switch lacks the element Selector"},
    {"reject-v6-case-without-statement.kdd", "C lacks the element Statement"},
    {"reject-v6-case-lower-case-statement.kdd", "C lacks the element Statement"},
    {"reject-v6-case-empty-value.kdd", "Value"},
    {"reject-v6-value-transformation-without-reverse.kdd", "lacks the element ReverseFormulae"},
    {"reject-v6-conditional-without-child.kdd", "Conditional"},
    {"reject-v6-empty-condition.kdd", "Condition"},
    {"reject-v6-empty-expression.kdd", "Expression"},
    {"reject-v6-clear-cached-without-child.kdd", "ClearCachedRegisterValues"},
    {"reject-v6-after-write-without-modification.kdd", "lacks the element ModificationDependency"},
    {"reject-v6-registers-list-empty-item.kdd", "RegistersList"},
    {"reject-v6-address-interval-word.kdd", "FirstAddress"},
    // version 5
    {"reject-v5-address-word.kdd", "Address"},
    {"reject-v5-empty-address.kdd", "Address"},
    {"reject-v5-direct-access-word.kdd", "DirectAccess"},
    {"reject-v5-no-physical-information.kdd", "lacks the element PhysicalInformation"},
    {"reject-v5-no-autentication.kdd", "Autentication"},
    {"reject-v5-no-supported-protocols.kdd", "AllowsMultipleWrite"},
    {"reject-v5-empty-default-password.kdd", "DefaultPassword"},
    // version 1
    {"reject-v1-identification-without-version.kdd", "Identification"},
    {"reject-v1-about-without-version.kdd", "About"},
    {"reject-v1-registers-version-word.kdd", "Registers"},
    {"reject-v1-no-communication.kdd", "/Device lacks the element Communication"},
    {"reject-v1-supported-configuration-without-version.kdd", "SupportedConfiguration"},
    {"reject-v1-supported-protocols-without-version.kdd", "SupportedProtocols"},
    {"reject-v1-supported-commands-without-version.kdd", "SupportedCommands"},
    {"reject-v1-empty-baud-rate.kdd", "BaudRate"},
    {"reject-v1-stop-bits-word.kdd", "StopBits"},
    {"reject-v1-empty-parity.kdd", "Parity"},
    {"reject-v1-tag-name-holds-element.kdd", "TagName"},
    {"reject-v1-register-without-version.kdd", "RegistersDescriptions/R"},
    {"reject-v1-information-without-version.kdd", "Information"},
    {"reject-v1-no-constraints.kdd", "lacks the element Constraints"},
    {"reject-v1-no-access.kdd", "lacks the element Access"},
    {"reject-v1-range-without-version.kdd", "Range"},
    {"reject-v1-range-without-upper-limit.kdd", "Range lacks the element UpperLimit"},
    {"reject-v1-lower-limit-without-version.kdd", "LowerLimit"},
    {"reject-v1-after-write-rules-without-version.kdd", "AfterWriteRules"},
    {"reject-v1-clear-cached-without-version.kdd", "ClearCachedRegisterValues"},
    {"reject-v1-direct-access-holds-element.kdd", "DirectAccess"},
    {"reject-v1-visual-formatting-without-version.kdd", "VisualFormatting"},
    {"reject-v1-value-transformation-without-version.kdd", "ValueTransformation"},
    {"reject-v1-reverse-formulae-without-version.kdd", "ReverseFormulae"},
    {"reject-v1-type-conversion-without-version.kdd", "TypeConversion"},
    {"reject-v1-complex-representation-without-version.kdd", "ComplexRepresentation"},
    {"reject-v1-enumeration-without-version.kdd", "Enumeration"},
    {"reject-v1-decimal-formatting-without-version.kdd", "DecimalFormatting"},
    {"reject-v1-simple-potentiation-without-version.kdd", "SimplePotentiation"},
    {"reject-v1-exponent-holds-element.kdd", "Exponent"},
    {"reject-v1-affix-append-without-version.kdd", "AffixAppend"},
    {"reject-v1-string-enumeration-item-without-version.kdd", "Enumeration/I"},
    {"reject-v1-virtual-transformation-without-version.kdd", "VirtualTransformation"},
    {"reject-v1-concatenation-without-version.kdd", "Concatenation"},
    {"reject-v1-concatenation-item-without-version.kdd", "Concatenation/C"},
    {"reject-v1-empty-concatenation-item.kdd", "Concatenation/C"},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, LegacyRejectionTest, ::testing::ValuesIn(kRejectCases),
                         [](const auto& row) {
                             std::string name = row.param.file;
                             std::string out;
                             bool upper = true;
                             for (const char c : name.substr(0, name.size() - 4)) {
                                 if (c == '-') {
                                     upper = true;
                                     continue;
                                 }
                                 out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                                              : c;
                                 upper = false;
                             }
                             return out;
                         });
} // namespace
