/*
 * Sets up each logger model by passing its device id, bootloader id and block size to TLogger,
 * which does the update work. The bodies only switch on options whose defaults do not suit the
 * model, so an empty body means single bootloader entry and command register 1026.
 */
#include "firmware/TLoggerModels.h"

TQuendalBLE::TQuendalBLE(TDeviceContext context)
    : TLogger(std::move(context), 512, 0x0050, 240)
{
    SetRepeatedEntry(true);
}

TQuendalUSB::TQuendalUSB(TDeviceContext context)
    : TLogger(std::move(context), 528, 0x0070, 240)
{
    SetRepeatedEntry(true);
}

TQuendal3G::TQuendal3G(TDeviceContext context)
    : TLogger(std::move(context), 544, 0x0080, 240)
{
}

// Bootloader id 0x0080 is also that of TQuendal3G, so of these constants only the device id, 560
// against 544, tells the two apart.
TOstave::TOstave(TDeviceContext context)
    : TLogger(std::move(context), 560, 0x0080, 240)
{
}

TQuendalWiFi::TQuendalWiFi(TDeviceContext context)
    : TLogger(std::move(context), 577, 0x0121, 224)
{
    SetRepeatedEntry(true);
}

TQuendalWiFiPro::TQuendalWiFiPro(TDeviceContext context)
    : TLogger(std::move(context), 579, 0x0123, 224)
{
    SetRepeatedEntry(true);
}

TQuendalEthPro::TQuendalEthPro(TDeviceContext context)
    : TLogger(std::move(context), 580, 0x0124, 224)
{
    SetRepeatedEntry(true);
}

TQuendalRTU::TQuendalRTU(TDeviceContext context)
    : TLogger(std::move(context), 592, 0x0100, 240)
{
    SetRepeatedEntry(true);
}

TQuendalLTE::TQuendalLTE(TDeviceContext context)
    : TLogger(std::move(context), 608, 0x0090, 224)
{
    SetRepeatedEntry(true);
    // Replaces the default register 1026 with 1028.
    SetApplicationCommandRegister(kApplicationCommandRegisterLte);
}

TOstaveBoxLTE::TOstaveBoxLTE(TDeviceContext context)
    : TLogger(std::move(context), 609, 0x0091, 224)
{
    SetRepeatedEntry(true);
    SetApplicationCommandRegister(kApplicationCommandRegisterLte);
}
