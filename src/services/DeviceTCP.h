// One known TCP device or one saved TCP network, as the scan and connection screens keep it.
// A plain record copied by value; settings stay texts until a screen builds connection parameters.
#pragma once

#include <QtCore/QString>

#include "model/Device.h"
#include "services/ParametersCommunication.h"

struct DeviceTCP
{
    QString DeviceID;
    QString ConnectionName;
    QString Protocol; // 0 Modbus TCP, 1 Modbus RTU over TCP
    QString IpUrl;
    QString Port;
    QString ModbusAddress;
    QString Group;
    ::Device Device;
    bool Found = false;
    bool IsConnection = false;
    QString DeviceName;
    QString ConnectionType;
    QString Timeout;
    ParametersCommunication Parameters;
};
