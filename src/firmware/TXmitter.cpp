/*
 * Fills in the per-model numbers for the USB HID update sequence, which itself runs in the base
 * class. The constructors set them, so a model is complete before any step runs. Two models take
 * over the transmitter values and pass only their ids, one adding a pause; the two loggers set
 * their own values directly on the base.
 */
#include "firmware/TXmitter.h"

namespace {
constexpr uint8_t kPirrowSlaveAddress = 7;
// The device table's start address of the USB HID loggers.
constexpr uint32_t kPirrowStartAddress = 0x2000;
constexpr uint32_t kClimateSettleMs = 3000;
} // namespace

TXmitter::TXmitter(TDeviceContext context, uint16_t deviceId, uint16_t bootloaderId)
    : TUsbHidModel(std::move(context), deviceId, bootloaderId)
{
    m_blockSize = 48;
    m_addressUnit = 2; // the device counts 16-bit words
    m_startAddress = 0x1C00;
    m_bootWaitMs = 3000;
    m_appWaitMs = 3000;
    m_commandFunction = kFunctionProtectedWrite;
    m_commandRegister = kCommandRegister;
}

TQP392::TQP392(TDeviceContext context)
    : TXmitter(std::move(context), 179, 0x0180)
{
}

THumvarClimate::THumvarClimate(TDeviceContext context)
    : TXmitter(std::move(context), 176, 0x0110)
{
    // Set in the body because the pause is off by default in the base class and the other
    // transmitter keeps it off.
    SetSettleAfterReturnMs(kClimateSettleMs);
}

TPirrowStick::TPirrowStick(TDeviceContext context)
    : TUsbHidModel(std::move(context), 129, 0x0021)
{
    m_blockSize = 32;
    m_addressUnit = 1;
    m_startAddress = kPirrowStartAddress;
    m_bootWaitMs = 15000;
    m_appWaitMs = 10000;
    SetSlaveAddress(kPirrowSlaveAddress);
    SetCompleteBeforeErase(true);
}

TPirrowUSB::TPirrowUSB(TDeviceContext context)
    : TUsbHidModel(std::move(context), 128, 0x0007)
{
    m_blockSize = 32;
    m_addressUnit = 1;
    m_startAddress = kPirrowStartAddress;
    m_bootWaitMs = 15000;
    m_appWaitMs = 15000;
    SetSlaveAddress(kPirrowSlaveAddress);
    SetCompleteBeforeErase(true);
}
