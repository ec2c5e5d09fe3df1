// The connection parameters of one device: a plain record copied by value by every communication
// operation before it talks to a device.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

struct ParametersCommunication
{
    QByteArray Port;         // serial device path (/dev/ttyUSB0, /dev/serial/by-id/…), UTF-8, kept whole
    int BaudRateIndex = 0;   // 0 to 8 into 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 256000
    int DataBits = 0;        // carried and saved unchanged
    int Parity = 0;          // 0 even, 1 odd, 2 none, 3 mark, any other value space
    int StopBits = 0;        // 0 one stop bit, any other value two
    int Timeout = 0;         // reply time-out, ms
    int Address = 0;         // Modbus slave address
    QString IpUrl;           // IP address or host name of a TCP device
    int ProtocolType = 0;    // 0 Modbus RTU on a serial line, 1 TCP, 2 Bluetooth LE
    int TcpProtocolType = 0; // 0 Modbus TCP, 1 Modbus RTU over TCP
    int TcpPort = 0;
    QByteArray IpUrlAnsi; // the IP address or host name in the 8-bit form the TCP connection takes

    bool operator==(const ParametersCommunication&) const = default;
};
