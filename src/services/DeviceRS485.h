// One known serial device or one saved serial network, as the scan and connection screens keep it.
// A plain record copied by value; settings stay texts until a screen builds connection parameters.
#pragma once

#include <QtCore/QString>

#include "model/Device.h"
#include "services/ParametersCommunication.h"

struct DeviceRS485
{
    QString DeviceID;
    QString ConnectionName;
    QString COM;
    QString ModbusAddress;
    QString Baudrate;
    QString DataBits;
    QString Parity;
    QString StopBits;
    QString Group;
    ::Device Device;
    bool Found = false;
    bool IsConnection = false;
    QString DeviceName;
    QString ConnectionType;
    QString Timeout;
    ParametersCommunication Parameters;
};
