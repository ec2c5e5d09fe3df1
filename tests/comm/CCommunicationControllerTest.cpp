/*
 * Checks the helpers around the transports: number to text, result code to text and name, the
 * protocol type, the scan mode and the shared transport objects. No device is started and no
 * register is read. The configuration and the scan mode outlive a single test, so a test that
 * changes one sets it again before it ends.
 */
#include "comm/CCommunicationController.h"

#include <gtest/gtest.h>

#include "comm/CModBus.h"
#include "comm/CModBusTCP.h"
#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"

namespace {
TEST(CCommunicationControllerTest, NumberToAnsiGivesDecimalDigits)
{
    EXPECT_EQ(CCommunicationController::NumberToAnsi(502), "502");
    EXPECT_EQ(CCommunicationController::NumberToAnsi(0), "0");
}

TEST(CCommunicationControllerTest, ResultTextAndNames)
{
    EXPECT_EQ(CCommunicationController::ResultText(0), CTranslationController::GetText(1410));
    EXPECT_EQ(CCommunicationController::ResultText(-1), CTranslationController::GetText(1411));
    // The text only tells success from failure: -1 and 4 share one text, and it takes ResultName
    // to tell failures apart.
    EXPECT_EQ(CCommunicationController::ResultText(4), CTranslationController::GetText(1411));
    EXPECT_EQ(CCommunicationController::ResultName(2), "OPEN_COMM_ERROR");
    EXPECT_EQ(CCommunicationController::ResultName(3), "CLOSE_COMM_ERROR");
    EXPECT_EQ(CCommunicationController::ResultName(4), "SINGLE_READ_ERROR");
    EXPECT_EQ(CCommunicationController::ResultName(7), "MULTIPLE_READ_ERROR");
    // A code without a name gives an empty string.
    EXPECT_TRUE(CCommunicationController::ResultName(5).isEmpty());
}

TEST(CCommunicationControllerTest, ProtocolTypeComesFromCurrentParameters)
{
    ParametersCommunication parameters = CConfigurationController::GetCommunicationParameters();
    // Copied before the change below, so that the last line can restore it.
    const ParametersCommunication saved = parameters;
    parameters.ProtocolType = 1;
    CConfigurationController::SetCommunicationParameters(parameters);
    EXPECT_EQ(CCommunicationController::GetProtocolType(), 1);
    EXPECT_EQ(CCommunicationController::CloseTcp(), -1); // nothing was open
    CConfigurationController::SetCommunicationParameters(saved);
}

TEST(CCommunicationControllerTest, TransportsAreSingletons)
{
    // Comparing addresses shows that both calls return the same object and not equal copies.
    EXPECT_EQ(&CCommunicationController::GetModBus(), &CCommunicationController::GetModBus());
    EXPECT_EQ(&CCommunicationController::GetModBusTCP(), &CCommunicationController::GetModBusTCP());
    CCommunicationController::SetScanMode(true);
    EXPECT_TRUE(CCommunicationController::GetScanMode());
    CCommunicationController::SetScanMode(false);
}
} // namespace
