// The transmitter family and the data loggers updated over a USB HID bootloader: each model only sets
// its constants over the USB HID sequence.
#pragma once

#include "firmware/TUsbHidModel.h"

class TXmitter : public TUsbHidModel
{
public:
    static constexpr uint16_t kCommandRegister = 4059;
    TXmitter(TDeviceContext context, uint16_t deviceId, uint16_t bootloaderId);
};

class TQP392 : public TXmitter
{
public:
    explicit TQP392(TDeviceContext context);
};

class THumvarClimate : public TXmitter
{
public:
    explicit THumvarClimate(TDeviceContext context);
};

/// The USB HID data loggers: slave address 7, 32-byte reports, byte addresses from 0x2000.
class TPirrowStick : public TUsbHidModel
{
public:
    explicit TPirrowStick(TDeviceContext context);
};

class TPirrowUSB : public TUsbHidModel
{
public:
    explicit TPirrowUSB(TDeviceContext context);
};
