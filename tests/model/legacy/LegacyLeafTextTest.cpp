// The readers of descriptions of versions 1, 5 and 6 build the same model whether the DOM keeps an
// element's first text in a node of its own or in the element itself.
#include <string>

#include <gtest/gtest.h>

#include "model/legacy/CDeviceDescriptionV1Parser.h"
#include "model/legacy/CDeviceDescriptionV5Parser.h"
#include "model/legacy/CDeviceDescriptionV6Parser.h"
#include "model/readers/LeafTextVariants.h"
#include "support/TestSupport.h"

namespace {
struct TLegacyFile
{
    const char* name;
    const char* fixture;
    LeafTextVariants::TReadDevice read;
};

void PrintTo(const TLegacyFile& row, std::ostream* os) { *os << row.name; }

int ReadV1(const pugi::xml_node& root, Device& device, QString* error, QStringList* warnings)
{
    return CDeviceDescriptionV1Parser::ReadDevice(root, device, error, warnings);
}
int ReadV5(const pugi::xml_node& root, Device& device, QString* error, QStringList* warnings)
{
    return CDeviceDescriptionV5Parser::ReadDevice(root, device, error, warnings);
}
int ReadV6(const pugi::xml_node& root, Device& device, QString* error, QStringList* warnings)
{
    return CDeviceDescriptionV6Parser::ReadDevice(root, device, error, warnings);
}

const TLegacyFile kLegacyFiles[] = {
    {"V1Full", "legacy/v1-full.kdd", &ReadV1},
    {"V5Full", "legacy/v5-full.kdd", &ReadV5},
    {"V5Inheritance", "legacy/v5-inheritance.kdd", &ReadV5},
    {"V6Full", "legacy/v6-full.kdd", &ReadV6},
    {"V6Inheritance", "legacy/v6-inheritance.kdd", &ReadV6},
};

class LegacyLeafTextTest : public ::testing::TestWithParam<TLegacyFile>
{
};

TEST_P(LegacyLeafTextTest, BuildsTheSameModelInBothForms)
{
    LeafTextVariants::ExpectBothFormsReadAlike(GetParam().read,
                                               TestSupport::FixturePath(QString::fromUtf8(GetParam().fixture)));
}

INSTANTIATE_TEST_SUITE_P(Descriptions, LegacyLeafTextTest, ::testing::ValuesIn(kLegacyFiles),
                         [](const auto& row) { return std::string(row.param.name); });
} // namespace
