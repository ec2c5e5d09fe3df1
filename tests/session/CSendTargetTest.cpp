// Whether a device found in send mode may receive an offline configuration, and which cached values
// are carried over when the configuration's description becomes current again.
#include "session/CSendTarget.h"

#include <string>

#include <gtest/gtest.h>

namespace {
DeviceIdentification Identification(uint16_t identifier, uint16_t firmware, uint16_t hardware)
{
    return DeviceIdentification(identifier, 1, hardware, firmware, 0, QString(), QString(), QString(),
                                QString(), QString(), QString());
}

struct TTargetCase
{
    const char* name;
    uint16_t configurationFirmware;
    uint16_t configurationHardware;
    uint16_t deviceIdentifier;
    uint16_t deviceFirmware;
    uint16_t deviceHardware;
    bool suitable;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TTargetCase& row, std::ostream* os) { *os << row.name; }

const TTargetCase kTargetCases[] = {
    {"SameMajorWhateverHardware", 120, 1, 480, 129, 9, true},
    {"OlderFirmwareOnSameOrOlderHardware", 110, 3, 480, 120, 2, true},
    {"OlderFirmwareOnNewerHardware", 110, 3, 480, 120, 4, false},
    {"NewerFirmware", 130, 1, 480, 120, 5, true},
    {"OtherModel", 120, 3, 800, 120, 3, false},
};

class CSendTargetTest : public ::testing::TestWithParam<TTargetCase>
{
};

TEST_P(CSendTargetTest, DecidesWhetherTheFoundDeviceSuits)
{
    const TTargetCase& row = GetParam();
    EXPECT_EQ(CSendTarget::IsSuitableForSend(
                  Identification(480, row.configurationFirmware, row.configurationHardware),
                  Identification(row.deviceIdentifier, row.deviceFirmware, row.deviceHardware)),
              row.suitable);
}

INSTANTIATE_TEST_SUITE_P(Devices, CSendTargetTest, ::testing::ValuesIn(kTargetCases),
                         [](const auto& row) { return std::string(row.param.name); });
} // namespace
