/*
 * Translates between a composed virtual register and its components, through the value cache in
 * both directions. GetComposedText and SetComposedText find the components with ComponentsOf and
 * the format with GetVirtualFormat, then branch on the format. Byte order depends on it: an IPV4
 * word holds its first part in the high byte, a UTF8 or plain text its first character in the low
 * byte. ComposeValue and ComposeValueUnsigned instead join decimal digits in Compose and cache the
 * resulting number. ComposedTextFits stores nothing, so it can be asked before SetComposedText.
 */
#include "logic/CComposedRegisters.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <QtCore/QByteArray>
#include <QtCore/QStringList>

#include "logic/CConversionResult.h"
#include "logic/CEvaluationError.h"
#include "logic/CNumberText.h"
#include "logic/CRegisterLookup.h"
#include "model/CRegisterValueCache.h"
#include "services/CTranslationController.h"

namespace CRegistersLogicController {
namespace {
constexpr qsizetype kTextBufferBytes = kComposedTextMaxBytes;
constexpr int kTextNoByteCode = 3718; // %1 register, %2 text, %3 the characters without a byte code
const QString kDefaultNetworkName = QStringLiteral("Q40M12");

// GetCompositionRegisters works on a list, so the name goes in as a list of one. The order it
// returns is the order in which the texts are read from and spread over the components.
QStringList ComponentsOf(const QString& name)
{
    auto single = MakeSharedList<RegisterIdentification>();
    single->append(std::make_shared<RegisterIdentification>(name));
    const SharedList<RegisterIdentification> found = GetCompositionRegisters(single);
    QStringList components;
    for (const auto& component : std::as_const(*found)) {
        components.append(component->GetUniqueIdentifier());
    }
    return components;
}

bool HasText(int64_t value) { return value > 0 && value != NoValue; }

QString TwoHexDigits(int64_t byte)
{
    return QStringLiteral("%1").arg(static_cast<uint>(byte & 0xFF), 2, 16, QLatin1Char('0')).toUpper();
}

QString Ipv4Text(const QStringList& components)
{
    QString text;
    bool allZero = true;
    for (const QString& component : components) {
        if (!text.isEmpty()) {
            text += u'.';
        }
        // The cast drops a sign extension: a cached -16216 becomes 49320 (0xC0A8) and reads
        // "192.168".
        const auto word = static_cast<uint16_t>(GetValue(component));
        allZero = allZero && word == 0;
        text += QString::number(word >> 8) + u'.' + QString::number(word & 0xFF);
    }
    // This matters for a register without components, whose joined text would be empty.
    return allZero ? QStringLiteral("0.0.0.0") : text;
}

QString InvertedText(const QStringList& components)
{
    QString text;
    for (const QString& component : components) {
        const int64_t value = GetValue(component);
        if (HasText(value)) {
            // Pads to four decimal digits, so components 12 and 3456 join as "00123456" and leave
            // the function reversed as "65432100". A value above 9999 keeps its five digits; one
            // without text adds nothing, not even zeros.
            text += QString::number(value).rightJustified(4, u'0');
        }
    }
    if (text.isEmpty()) {
        return QStringLiteral("00000000");
    }
    std::reverse(text.begin(), text.end());
    return text;
}

QString MacText(const QStringList& components)
{
    QString text;
    bool allZero = true;
    for (const QString& component : components) {
        if (!text.isEmpty()) {
            text += u':';
        }
        const int64_t value = GetValue(component);
        allZero = allZero && value == 0;
        // TwoHexDigits masks its argument to one byte, so the whole value can be passed for the
        // low half: 0x1A2B gives "1A:2B".
        text += TwoHexDigits(value >> 8) + u':' + TwoHexDigits(value);
    }
    return allZero ? QStringLiteral("00:00:00:00:00:00") : text;
}

QString Utf8Text(const QStringList& components, bool& allZero)
{
    QByteArray buffer(kTextBufferBytes, '\0');
    qsizetype at = 0;
    for (const QString& component : components) {
        const auto word = static_cast<uint32_t>(GetValue(component));
        // Looks at the components behind the end of the text too, so an empty text followed by
        // leftover data does not count as all zero.
        allZero = allZero && word == 0;
        // A zero component is written too: it ends the text.
        for (int shift = 0; shift <= 8 && at < kTextBufferBytes; shift += 8) {
            // Low byte first: a word of 0x4241 puts "A" before "B".
            buffer[at++] = static_cast<char>((word >> shift) & 0xFF);
        }
    }
    // The buffer starts zero-filled, so an end is found even when the components fill less than
    // all of it. A text of the full 40 bytes has no zero, and the whole buffer is taken.
    const qsizetype end = buffer.indexOf('\0');
    return QString::fromUtf8(buffer.constData(), end < 0 ? kTextBufferBytes : end);
}

QString PlainText(const QStringList& components, bool& allZero)
{
    // One byte, one character (Latin-1). A zero byte ends the text, as it does on the device: the
    // component after an odd-length text holds its last character and a zero.
    QString text;
    for (const QString& component : components) {
        const int64_t value = GetValue(component);
        if (value == 0) {
            break;
        }
        // A negative value or NoValue is passed over without ending the text. It leaves allZero
        // untouched too, so components that hold no value count like zero ones for the default
        // name.
        if (!HasText(value)) {
            continue;
        }
        allZero = false;
        for (const int shift : {0, 8}) {
            const auto byte = static_cast<char16_t>((value >> shift) & 0xFF);
            if (byte == 0) {
                return text;
            }
            text += QChar(byte);
        }
    }
    return text;
}

/// The UTF-8 form cut to `limit` bytes without splitting a character.
QByteArray Utf8Limited(const QString& text, qsizetype limit)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() > limit) {
        qsizetype end = limit;
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back to the byte
        // that starts one. With a limit of 4, "abc" and a two-byte character make 5 bytes; the
        // byte at 4 is a continuation, and the cut lands at 3, leaving "abc".
        while (end > 0 && (static_cast<uint8_t>(bytes.at(end)) & 0xC0) == 0x80) {
            --end;
        }
        bytes.truncate(end);
    }
    return bytes;
}

bool Ipv4Values(const QString& text, std::vector<uint32_t>& values, QString* errorMessage)
{
    // An empty text clears the address: values stays empty and SetComposedText fills the
    // components with 0. Splitting it would give one empty part to convert instead.
    if (text.isEmpty()) {
        return true;
    }
    const QStringList parts = text.split(u'.');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        int32_t part = 0;
        if (!CNumberText::TryReadInt32(parts.at(i), part)) {
            if (errorMessage) {
                *errorMessage = CEvaluationError::NotAnInteger(parts.at(i)).Message();
            }
            return false;
        }
        // No range test, as the devices' own editors: a part above 255 overlaps the upper byte.
        if (i % 2 == 0) {
            values.push_back(static_cast<uint32_t>(part));
        } else {
            values.back() = (values.back() << 8) | static_cast<uint32_t>(part);
        }
    }
    return true;
}

// Walks the concatenations from last to first and parses the joined digits as one number. valueOf
// turns a cached value into digits, which is where the signed and unsigned callers differ.
template <class ValueOf> void Compose(const QString& name, qsizetype maxDigits, ValueOf valueOf)
{
    const auto reg = std::dynamic_pointer_cast<VirtualRegister>(FindRegister(name));
    const SharedList<Concatenation> concatenations =
        reg ? reg->GetComposition().GetConcatenations() : nullptr;
    if (!concatenations || concatenations->isEmpty()) {
        return;
    }
    QString text;
    for (qsizetype i = concatenations->size() - 1; i >= 0; --i) {
        const QString component = concatenations->at(i) ? concatenations->at(i)->GetRegister() : QString();
        const QString digits = valueOf(GetValue(component));
        const int width = FindRegister(component)->GetInformation()->GetSizeConcatenation();
        // Pads to the component's own width: with a width of 4, a last component of 12 and a first
        // of 34 join as "00120034", cached as 120034. Digits beyond the width are not cut.
        text += KeepDigitsAndPad(digits, u'0', width - static_cast<int>(digits.size()));
    }
    // The length includes padding zeros, so three components padded to 4 digits make 12 and store
    // 0, however small their values are.
    SetValue(name, text.size() > maxDigits ? 0 : text.toLongLong());
}
} // namespace

QString GetComposedText(const CRegister& reg, bool noDefaultText)
{
    const std::shared_ptr<RegisterInformation> information = reg.GetInformation();
    const QString name = information ? information->GetUniqueIdentifier() : QString();
    const QStringList components = ComponentsOf(name);
    const QString format = GetVirtualFormat(name);
    if (format == QLatin1String("IPV4")) {
        return Ipv4Text(components);
    }
    if (format == QLatin1String("INVERTED")) {
        return InvertedText(components);
    }
    if (format == QLatin1String("MAC")) {
        return MacText(components);
    }
    // Starts true and is cleared by component values alone, so a text register without components
    // can show the default name as well.
    bool allZero = true;
    const QString text =
        format == QLatin1String("UTF8") ? Utf8Text(components, allZero) : PlainText(components, allZero);
    return allZero && !noDefaultText ? kDefaultNetworkName : text;
}

int SetComposedText(const QString& name, const QString& text, QString* errorMessage)
{
    const QStringList components = ComponentsOf(name);
    const QString format = GetVirtualFormat(name);
    std::vector<uint32_t> values;
    if (format == QLatin1String("IPV4")) {
        // The whole address is converted before the first SetValue below; storing part by part
        // would leave half an address behind on a bad part.
        if (!Ipv4Values(text, values, errorMessage)) {
            return kConversionError;
        }
    } else {
        // What the components hold: a text cut to the buffer alone would lose its last character to the
        // components it does not reach, or keep half of it.
        const qsizetype limit = std::min(kTextBufferBytes, 2 * components.size());
        // Latin-1 has one byte a character, so a plain cut cannot split one; UTF-8 needs
        // Utf8Limited for that.
        const QByteArray bytes =
            format == QLatin1String("UTF8") ? Utf8Limited(text, limit) : text.toLatin1().left(limit);
        // Two bytes a component: "ABC" gives 0x4241 and 0x0043. The zero high byte after an odd
        // length ends the text when it is read back.
        for (qsizetype i = 0; i < bytes.size(); i += 2) {
            // Going through uint8_t keeps a byte such as 0xE9 from being sign-extended into the
            // upper bits where char is signed.
            uint32_t value = static_cast<uint8_t>(bytes.at(i));
            if (i + 1 < bytes.size()) {
                value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes.at(i + 1))) << 8;
            }
            values.push_back(value);
        }
    }
    // Components the text does not reach are cleared, so no part of an older text stays behind.
    for (qsizetype i = 0; i < components.size(); ++i) {
        // Words beyond the last component are dropped. This can happen with an IPV4 text alone, as
        // the other formats are cut to the limit above.
        const uint32_t value = i < static_cast<qsizetype>(values.size()) ? values[static_cast<size_t>(i)] : 0;
        SetValue(components.at(i), static_cast<int32_t>(value));
    }
    return kConversionOk;
}

bool ComposedTextFits(const QString& name, const QString& text, QString* errorMessage)
{
    const QString format = GetVirtualFormat(name);
    // UTF-8 has every character, and the rows take no more bytes than the components hold; addresses
    // and numbers are their formats' to read.
    if (format == QLatin1String("UTF8") || format == QLatin1String("IPV4") ||
        format == QLatin1String("MAC") || format == QLatin1String("INVERTED")) {
        return true;
    }
    QString without;
    for (const QChar c : text) {
        // A character that occurs several times is listed once, in the order of first appearance.
        if (c.unicode() > 0xFF && !without.contains(c)) {
            without += c;
        }
    }
    if (without.isEmpty()) {
        return true;
    }
    if (errorMessage != nullptr) {
        *errorMessage =
            CTranslationController::GetText(kTextNoByteCode).arg(ParameterText(name), text, without);
    }
    return false;
}

void ComposeValue(const QString& name)
{
    // Nine digits are the longest run that fits a signed 32-bit number whatever the digits are.
    Compose(name, 9, [](int64_t value) { return QString::number(value); });
}

void ComposeValueUnsigned(const QString& name)
{
    // The cast reads the low 32 bits as unsigned, so a cached -1 enters as 4294967295, which alone
    // uses up the ten digits.
    Compose(name, 10, [](int64_t value) { return QString::number(static_cast<uint32_t>(value)); });
}

QString GetVirtualFormat(const QString& name)
{
    const auto information =
        std::dynamic_pointer_cast<VirtualInformation>(FindRegister(name)->GetInformation());
    // Both text functions treat an empty format as plain text, so a register without
    // VirtualInformation takes that path.
    return information ? information->GetFormat() : QString();
}

QString KeepDigitsAndPad(const QString& text, QChar padCharacter, int count)
{
    QString result = count > 0 ? QString(count, padCharacter) : QString();
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            result += c;
        }
    }
    return result;
}
} // namespace CRegistersLogicController
