// MQTT channels of a device page: the channel record, the encoding of its five registers, and the
// channel table's operations on the value cache (count, write, read, delete with shift). Widget-free;
// main thread (it reads and writes the value cache).
#pragma once

#include <cstdint>
#include <optional>

#include <QtCore/QString>

#include "model/CustomProperties.h"

struct MQTT_Channel
{
    QString Tag;
    int Source = 0;
    int Register = 0;
    int SendingType = 0;
    int InputFormat = 0;
    int OutputFormat = 0;
    int DefaultVariable = 0;
    int Decimals = 1;
    bool DecimalsAllowed = false;
};

namespace CMqttChannels {
inline constexpr int kHighestAddress = 65535;

/// The control register's value: (1 for sending type 0, else 2) × 256 + source.
int64_t EncodeControl(int sendingType, int source);
/// Source and sending type of a control value (a type byte other than 1 reads as sending type 1).
void DecodeControl(int64_t value, int& sendingType, int& source);
int64_t EncodeOutputFormat(int outputFormat, int decimals);
void DecodeOutputFormat(int64_t value, int& outputFormat, int& decimals);
/// The format name of an output format number; unknown numbers read "Int16".
QString OutputFormatName(int outputFormat);

/// Register of a field group of channel n (from 1) on module m: base, "_", n, "_EXT_MOD_", m.
QString ChannelRegister(const QString& base, int channel, int module);
/// The channel count register of the page's properties on module m.
QString CountRegister(const CustomProperties& properties, int module);

/// The key that reaches a channel tag: a-z, digits, "_", "-", copy, paste and backspace; else the bell.
QChar FilterTagKey(QChar key);
/// A typed register address: decimal digits 0 to 65535; anything else has none.
std::optional<int> ParseAddress(const QString& text);

/// The channels on the device: the unbroken run of non-empty tags from channel 1, at most MaxNumChannels.
int CountChannels(const CustomProperties& properties, int module);
/// Channel index i (from 0) as its registers hold it.
MQTT_Channel ReadChannel(const CustomProperties& properties, int module, int index);
/// Writes channel index i's five registers (default variable and permission are not stored).
void WriteChannel(const CustomProperties& properties, int module, int index, const MQTT_Channel& channel);
/// Empties channel index i: empty tag, the other four registers 0.
void ClearChannel(const CustomProperties& properties, int module, int index);
/// Deletes channel index i of count: the later channels move down by one, the last is emptied and the
/// count register gets count − 1.
void DeleteChannel(const CustomProperties& properties, int module, int index, int count);
void StoreCount(const CustomProperties& properties, int module, int count);
/// Whether the device register the channel carries may be written: a source other than 0, writing
/// information on the page, a register at the address, writable now.
bool AllowsWriting(const CustomProperties& properties, const MQTT_Channel& channel);
} // namespace CMqttChannels
