/*
 * Maps a channel table onto cached registers and back. The page's properties supply base names,
 * from which the register names for a channel number and module are built; tags go through the
 * composed-text functions, and the other four fields are plain values, two of them packing a pair
 * of numbers. The number of channels is found by scanning tags, while the count register is a
 * separate value that only StoreCount writes. Deletion calls it, but writing or clearing a channel
 * does not, so after those the caller has to keep the count in step.
 */
#include "session/CMqttChannels.h"

#include "logic/CComposedRegisters.h"
#include "logic/CConstraintChecks.h"
#include "logic/CRegisterLookup.h"
#include "model/CRegisterValueCache.h"
#include "model/Register.h"
#include "model/RegisterInformation.h"

namespace CMqttChannels {
namespace {
constexpr int kByte = 256;

// Keeps the NoValue marker out of the decoders, which would otherwise split it into field values.
int64_t ValueOrZero(const QString& id)
{
    const int64_t value = CRegistersLogicController::GetValue(id);
    return value == CRegistersLogicController::NoValue ? 0 : value;
}

// A tag register that does not exist reads as empty, which also ends the scan in CountChannels.
QString TagOf(const QString& id)
{
    const std::shared_ptr<CRegister> reg = CRegistersLogicController::FindRegister(id);
    return reg ? CRegistersLogicController::GetComposedText(*reg, true) : QString();
}

void SetTag(const QString& id, const QString& tag)
{
    // A tag register the device does not have has nothing to compose into.
    (void)CRegistersLogicController::SetComposedText(id, tag);
}

struct TRegisters
{
    QString tag, control, address, formatIn, formatOut;
};

TRegisters RegistersOf(const CustomProperties& p, int module, int index)
{
    // Callers count channels from 0, register names from 1: index 0 on module 2 gives names ending
    // in "_1_EXT_MOD_2".
    const int n = index + 1;
    return {ChannelRegister(p.GetMQTTVarTags(), n, module), ChannelRegister(p.GetMQTTVarCtrl(), n, module),
            ChannelRegister(p.GetMQTTVarScr(), n, module), ChannelRegister(p.GetMQTTVarFormatIn(), n, module),
            ChannelRegister(p.GetMQTTVarFormatOut(), n, module)};
}
} // namespace

// Sending type 0 with source 3 gives 259, and type 1 with source 3 gives 515. The source has to
// lie within 0 to 255, or it spills into the type byte.
int64_t EncodeControl(int sendingType, int source) { return (sendingType == 0 ? 1 : 2) * kByte + source; }

// Reverses EncodeControl: 515 has low byte 3 and high part 2, so source 3 and sending type 1. A
// cleared register holds 0 and reads as source 0 with sending type 1, not 0.
void DecodeControl(int64_t value, int& sendingType, int& source)
{
    source = static_cast<int>(value & 0xFF);
    sendingType = (value >> 8) == 1 ? 0 : 1;
}

// The decimals go above the low byte, which holds the format: 2 decimals with format 2 give 514.
// The format has to fit in 0 to 255 to be read back unchanged.
int64_t EncodeOutputFormat(int outputFormat, int decimals) { return int64_t{decimals} * kByte + outputFormat; }

void DecodeOutputFormat(int64_t value, int& outputFormat, int& decimals)
{
    outputFormat = static_cast<int>(value & 0xFF);
    decimals = static_cast<int>(value >> 8);
}

QString OutputFormatName(int outputFormat)
{
    static const char* const kNames[] = {"Int16", "Uint16", "Float", "String", "Hex"};
    // The bound 5 has to match the number of names above, and a name's position is its format
    // number.
    return QString::fromLatin1(outputFormat >= 0 && outputFormat < 5 ? kNames[outputFormat] : kNames[0]);
}

QString ChannelRegister(const QString& base, int channel, int module)
{
    return base + QLatin1Char('_') + QString::number(channel) + QStringLiteral("_EXT_MOD_") +
           QString::number(module);
}

QString CountRegister(const CustomProperties& properties, int module)
{
    return properties.GetNumChannels() + QStringLiteral("_EXT_MOD_") + QString::number(module);
}

QChar FilterTagKey(QChar key)
{
    // Upper-case letters do not pass. The codes 3, 22 and 8 are the control characters for copy,
    // paste and backspace, let through so that editing still works.
    const char16_t c = key.unicode();
    const bool passes = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-' ||
                        c == 3 || c == 22 || c == 8;
    return passes ? key : QChar(7);
}

std::optional<int> ParseAddress(const QString& text)
{
    // Five characters are enough for 65535 and keep the conversion below far from overflow, with
    // 99999 as the largest possible result.
    if (text.isEmpty() || text.size() > 5) {
        return std::nullopt;
    }
    for (const QChar c : text) {
        // isDigit also accepts digits of other scripts, so the limit of 128 restricts them to
        // ASCII. Signs and spaces are refused too, while leading zeros pass: "00080" gives 80.
        if (!(c.isDigit() && c.unicode() < 128)) {
            return std::nullopt;
        }
    }
    const int value = text.toInt();
    if (value > kHighestAddress) {
        return std::nullopt;
    }
    return value;
}

int CountChannels(const CustomProperties& properties, int module)
{
    int count = 0;
    for (int n = 1; n <= properties.GetMaxNumChannels(); ++n) {
        // The first empty tag ends the count: with tags in channels 1, 2 and 4 the result is 2.
        if (TagOf(ChannelRegister(properties.GetMQTTVarTags(), n, module)).isEmpty()) {
            break;
        }
        ++count;
    }
    return count;
}

// Registers without a value read as 0. DefaultVariable has no register and keeps its initial
// value.
MQTT_Channel ReadChannel(const CustomProperties& properties, int module, int index)
{
    const TRegisters r = RegistersOf(properties, module, index);
    MQTT_Channel channel;
    channel.Tag = TagOf(r.tag);
    DecodeControl(ValueOrZero(r.control), channel.SendingType, channel.Source);
    channel.Register = static_cast<int>(ValueOrZero(r.address));
    channel.InputFormat = static_cast<int>(ValueOrZero(r.formatIn));
    int decimals = 0;
    DecodeOutputFormat(ValueOrZero(r.formatOut), channel.OutputFormat, decimals);
    channel.DecimalsAllowed = properties.GetMQTTVarDppoOut();
    // A page that does not allow decimals reports 0, whatever the register holds.
    channel.Decimals = channel.DecimalsAllowed ? decimals : 0;
    return channel;
}

// The numbers are stored as given, with no range check, so they have to fit the encodings already.
// Decimals are written even when DecimalsAllowed is false.
void WriteChannel(const CustomProperties& properties, int module, int index, const MQTT_Channel& channel)
{
    const TRegisters r = RegistersOf(properties, module, index);
    SetTag(r.tag, channel.Tag);
    CRegistersLogicController::SetValue(r.control, EncodeControl(channel.SendingType, channel.Source));
    CRegistersLogicController::SetValue(r.address, channel.Register);
    CRegistersLogicController::SetValue(r.formatIn, channel.InputFormat);
    CRegistersLogicController::SetValue(r.formatOut, EncodeOutputFormat(channel.OutputFormat, channel.Decimals));
}

void ClearChannel(const CustomProperties& properties, int module, int index)
{
    const TRegisters r = RegistersOf(properties, module, index);
    SetTag(r.tag, QString());
    for (const QString& id : {r.control, r.address, r.formatIn, r.formatOut}) {
        CRegistersLogicController::SetValue(id, 0);
    }
}

void DeleteChannel(const CustomProperties& properties, int module, int index, int count)
{
    // An index outside the table changes nothing, and this also covers a count of 0, which would
    // otherwise clear index -1.
    if (index < 0 || index >= count) {
        return;
    }
    // Runs upwards so that a channel is copied before it is overwritten. With count 4 and index 1,
    // channel index 2 moves to 1 and 3 to 2, then index 3 is cleared and the count becomes 3.
    for (int k = index; k + 1 < count; ++k) {
        const TRegisters to = RegistersOf(properties, module, k);
        const TRegisters from = RegistersOf(properties, module, k + 1);
        const std::shared_ptr<CRegister> tag = CRegistersLogicController::FindRegister(from.tag);
        // Read without the default text, so that nothing but the channel's own tag moves.
        SetTag(to.tag, tag ? CRegistersLogicController::GetComposedText(*tag, true) : QString());
        // The cached values move unchanged, including NoValue, which ReadChannel would have turned
        // into 0.
        CRegistersLogicController::SetValue(to.control, CRegistersLogicController::GetValue(from.control));
        CRegistersLogicController::SetValue(to.address, CRegistersLogicController::GetValue(from.address));
        CRegistersLogicController::SetValue(to.formatIn, CRegistersLogicController::GetValue(from.formatIn));
        CRegistersLogicController::SetValue(to.formatOut, CRegistersLogicController::GetValue(from.formatOut));
    }
    ClearChannel(properties, module, count - 1);
    // The device learns how many channels remain with the same send.
    StoreCount(properties, module, count - 1);
}

void StoreCount(const CustomProperties& properties, int module, int count)
{
    CRegistersLogicController::SetValue(CountRegister(properties, module), count);
}

bool AllowsWriting(const CustomProperties& properties, const MQTT_Channel& channel)
{
    if (channel.Source == 0 || !properties.GetWritingInfo()) {
        return false;
    }
    // The lookup is by address alone, so the channel's module plays no part. An address without a
    // register means no writing.
    const std::shared_ptr<CRegister> reg = CRegistersLogicController::FindRegisterByAddress(channel.Register);
    if (!reg || !reg->GetInformation()) {
        return false;
    }
    return CRegistersLogicController::IsWritable(reg->GetInformation()->GetUniqueIdentifier());
}
} // namespace CMqttChannels
