// The data-logger models updated over the serial bootloader. Each class only sets its model's constants;
// they share one file because that is all they hold.
#pragma once

#include "firmware/TLogger.h"

class TQuendalBLE : public TLogger
{
public:
    explicit TQuendalBLE(TDeviceContext context);
};

class TQuendalUSB : public TLogger
{
public:
    explicit TQuendalUSB(TDeviceContext context);
};

class TQuendal3G : public TLogger
{
public:
    explicit TQuendal3G(TDeviceContext context);
};

class TOstave : public TLogger
{
public:
    explicit TOstave(TDeviceContext context);
};

class TQuendalWiFi : public TLogger
{
public:
    explicit TQuendalWiFi(TDeviceContext context);
};

class TQuendalWiFiPro : public TLogger
{
public:
    explicit TQuendalWiFiPro(TDeviceContext context);
};

class TQuendalEthPro : public TLogger
{
public:
    explicit TQuendalEthPro(TDeviceContext context);
};

class TQuendalRTU : public TLogger
{
public:
    explicit TQuendalRTU(TDeviceContext context);
};

class TQuendalLTE : public TLogger
{
public:
    explicit TQuendalLTE(TDeviceContext context);
};

class TOstaveBoxLTE : public TLogger
{
public:
    explicit TOstaveBoxLTE(TDeviceContext context);
};
