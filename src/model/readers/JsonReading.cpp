/*
 * Turns the bytes of a JSON description into a root object, and its values into text and numbers.
 * LoadDocument hands the file's bytes to LoadDocumentFromBytes, which decodes them to UTF-8,
 * parses them, removes repeated keys with the help of RepeatedKeyScanner and gives out the root.
 * Trouble with the file or its syntax comes back as false with a reason, while the required
 * lookups and strict conversions throw JsonReadError through Fail. Numbers are read in two steps,
 * value to text by ValueText and text to integer, so 16 and "16" read alike.
 */
#include "model/readers/JsonReading.h"

#include <cmath>
#include <limits>

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonParseError>
#include <QtCore/QLocale>
#include <QtCore/QPair>
#include <QtCore/QSet>
#include <QtCore/QStringDecoder>

#include "model/readers/XmlReading.h"

namespace JsonReading {
namespace {
// Windows-1252 differs from Latin-1 only in 0x80..0x9F; its five unassigned bytes keep their C1 code.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Outside 0x80..0x9F a byte equals its Unicode code point: 0x80 gives U+20AC by the table, 0xE9
// stays U+00E9. The byte goes through unsigned char first, since a signed char would be negative
// and miss the range test.
QString FromCp1252(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        text.append(code >= 0x80 && code <= 0x9F ? QChar(kCp1252High[code - 0x80]) : QChar(code));
    }
    return text;
}

// Decoding runs when the result of decode() is turned into a QString, so the unused text must be
// built before hasError() is asked. Stateless makes a sequence cut off at the end an error instead
// of holding it back for a further call.
bool IsValidUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString ignored = decoder.decode(bytes);
    return !decoder.hasError();
}

QString NumberText(double number)
{
    if (!std::isfinite(number)) {
        return QString::number(number);
    }
    if (number == std::floor(number)) {
        // Below 9.0e18 the value fits qint64, so the cast is defined; larger integral numbers are
        // printed with 'f' to keep an exponent out of the text. 16.0 becomes "16", which the
        // integer conversions accept.
        if (std::fabs(number) < 9.0e18) {
            return QString::number(static_cast<qint64>(number));
        }
        return QString::number(number, 'f', 0);
    }
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

// 0..15 for a decimal or hexadecimal digit, -1 for anything else.
int DigitValue(QChar character)
{
    const char16_t code = character.unicode();
    if (code >= u'0' && code <= u'9') {
        return code - u'0';
    }
    if (code >= u'a' && code <= u'f') {
        return code - u'a' + 10;
    }
    if (code >= u'A' && code <= u'F') {
        return code - u'A' + 10;
    }
    return -1;
}

// Finds the members whose key repeats an earlier key of the same object, in a text the parser has
// already accepted. The parser keeps the last of equal keys; the formats take the first.
class RepeatedKeyScanner
{
public:
    explicit RepeatedKeyScanner(const QByteArray& text)
        : m_text(text)
    {
    }

    // Byte ranges [from, to) to drop: a repeated member with the comma before it.
    QList<QPair<qsizetype, qsizetype>> Scan()
    {
        m_pos = 0;
        SkipBlanks();
        Value();
        return m_ranges;
    }

private:
    void SkipBlanks()
    {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' ||
                                         m_text[m_pos] == '\n' || m_text[m_pos] == '\r')) {
            ++m_pos;
        }
    }

    // Expects m_pos on the opening quote and leaves it behind the closing one. Value() calls it
    // only to step over a string and ignores the result.
    QByteArray String()
    {
        const qsizetype start = m_pos;
        ++m_pos;
        bool escaped = false;
        while (m_pos < m_text.size() && m_text[m_pos] != '"') {
            escaped = escaped || m_text[m_pos] == '\\';
            // A backslash takes the next character with it, so an escaped quote does not end the
            // string.
            m_pos += m_text[m_pos] == '\\' ? 2 : 1;
        }
        ++m_pos;
        const QByteArray raw = m_text.mid(start, m_pos - start);
        if (!escaped) {
            return raw.mid(1, raw.size() - 2);
        }
        // Escapes have several spellings of one key; compare the decoded text.
        const QJsonDocument decoded = QJsonDocument::fromJson("[" + raw + "]");
        return decoded.array().at(0).toString().toUtf8();
    }

    void Value()
    {
        if (m_pos >= m_text.size()) {
            return;
        }
        const char first = m_text[m_pos];
        if (first == '{') {
            Object();
        } else if (first == '[') {
            Array();
        } else if (first == '"') {
            String();
        } else {
            while (m_pos < m_text.size() && m_text[m_pos] != ',' && m_text[m_pos] != ']' &&
                   m_text[m_pos] != '}' && m_text[m_pos] != ' ' && m_text[m_pos] != '\n' &&
                   m_text[m_pos] != '\r' && m_text[m_pos] != '\t') {
                ++m_pos;
            }
        }
    }

    void Array()
    {
        ++m_pos;
        SkipBlanks();
        while (m_pos < m_text.size() && m_text[m_pos] != ']') {
            Value();
            SkipBlanks();
            if (m_pos < m_text.size() && m_text[m_pos] == ',') {
                ++m_pos;
                SkipBlanks();
            }
        }
        ++m_pos;
    }

    // An object has its own key set, so the same key in a nested object is no repeat. memberStart
    // is the comma before the current member; for the first member it is still -1, but the set is
    // empty then, so -1 never enters the ranges.
    void Object()
    {
        QSet<QByteArray> keys;
        ++m_pos;
        SkipBlanks();
        qsizetype memberStart = -1;
        while (m_pos < m_text.size() && m_text[m_pos] != '}') {
            const QByteArray key = String();
            SkipBlanks();
            ++m_pos; // the colon
            SkipBlanks();
            Value();
            // In {"a":1,"a":2} the second member is noted as [6, 12), from its comma up to the
            // closing brace, which leaves {"a":1}.
            if (keys.contains(key)) {
                m_ranges.append({memberStart, m_pos});
            }
            keys.insert(key);
            SkipBlanks();
            if (m_pos < m_text.size() && m_text[m_pos] == ',') {
                memberStart = m_pos;
                ++m_pos;
                SkipBlanks();
            }
        }
        ++m_pos;
    }

    const QByteArray& m_text;
    qsizetype m_pos = 0;
    QList<QPair<qsizetype, qsizetype>> m_ranges;
};

QByteArray DropRepeatedKeys(const QByteArray& text)
{
    const QList<QPair<qsizetype, qsizetype>> ranges = RepeatedKeyScanner(text).Scan();
    if (ranges.isEmpty()) {
        return text;
    }
    QByteArray kept;
    kept.reserve(text.size());
    qsizetype from = 0;
    for (const auto& range : ranges) {
        kept.append(text.mid(from, range.first - from));
        from = range.second;
    }
    kept.append(text.mid(from));
    return kept;
}

QString MissingKey(const char* key)
{
    return QStringLiteral("the required key \"%1\" is missing").arg(QLatin1String(key));
}
} // namespace

// The text is stored twice: for what() of the base class and as a QString, from which Within
// builds the prefixed message without converting back.
JsonReadError::JsonReadError(const QString& message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

void Fail(const QString& what) { throw JsonReadError(what); }

// The marks are tested first: 0xFF and 0xFE never occur in valid UTF-8, so a marked UTF-16 file
// would otherwise be taken for Windows-1252.
QByteArray DecodeDescriptionBytes(const QByteArray& raw)
{
    if (raw.startsWith("\xEF\xBB\xBF")) {
        return raw.mid(3);
    }
    if (raw.startsWith("\xFF\xFE")) {
        return QStringDecoder(QStringDecoder::Utf16LE).decode(raw.mid(2)).operator QString().toUtf8();
    }
    if (raw.startsWith("\xFE\xFF")) {
        return QStringDecoder(QStringDecoder::Utf16BE).decode(raw.mid(2)).operator QString().toUtf8();
    }
    if (IsValidUtf8(raw)) {
        return raw;
    }
    return FromCp1252(raw).toUtf8();
}

bool LoadDocumentFromBytes(const QByteArray& raw, QJsonObject* root, QString* reason)
{
    const QByteArray text = DecodeDescriptionBytes(raw);
    QJsonParseError parseError{};
    QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    // The offset in the message counts in the decoded UTF-8 text, so for a UTF-16 file or behind a
    // dropped mark it differs from the position in the file.
    if (parseError.error != QJsonParseError::NoError) {
        *reason =
            QStringLiteral("not JSON: %1 at offset %2").arg(parseError.errorString()).arg(parseError.offset);
        return false;
    }
    // Must follow the successful parse, because the scanner steps over quotes, colons and brackets
    // without checking them. A different size tells that members were dropped, and only then is
    // the text parsed again.
    const QByteArray firstKeysOnly = DropRepeatedKeys(text);
    if (firstKeysOnly.size() != text.size()) {
        document = QJsonDocument::fromJson(firstKeysOnly);
    }
    if (!document.isObject()) {
        *reason = QStringLiteral("the root value is not an object");
        return false;
    }
    *root = document.object();
    return true;
}

bool LoadDocument(const QString& path, QJsonObject* root, QString* reason)
{
    if (!XmlReading::IsOrdinaryFileOrMissing(path)) {
        *reason = QStringLiteral("it is not an ordinary file");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = QStringLiteral("cannot be read: %1").arg(file.errorString());
        return false;
    }
    return LoadDocumentFromBytes(file.readAll(), root, reason);
}

QString ValueText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return NumberText(value.toDouble());
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null:
        return QStringLiteral("null");
    default:
        // Undefined, which QJsonObject::value() returns for an absent key, ends here as well.
        return {};
    }
}

bool IsScalar(const QJsonValue& value) { return value.isString() || value.isDouble() || value.isBool(); }

QJsonValue RequiredValue(const QJsonObject& object, const char* key)
{
    const auto it = object.constFind(QLatin1String(key));
    if (it == object.constEnd()) {
        Fail(MissingKey(key));
    }
    return it.value();
}

// Only absence fails: null passes as the text "null", and an object or array as the empty text.
QString Required(const QJsonObject& object, const char* key) { return ValueText(RequiredValue(object, key)); }

QJsonObject RequiredObject(const QJsonObject& object, const char* key)
{
    const auto it = object.constFind(QLatin1String(key));
    if (it == object.constEnd()) {
        Fail(MissingKey(key));
    }
    if (!it.value().isObject()) {
        Fail(QStringLiteral("\"%1\" is not an object").arg(QLatin1String(key)));
    }
    return it.value().toObject();
}

QJsonArray RequiredArray(const QJsonObject& object, const char* key)
{
    const auto it = object.constFind(QLatin1String(key));
    if (it == object.constEnd()) {
        Fail(MissingKey(key));
    }
    if (!it.value().isArray()) {
        Fail(QStringLiteral("\"%1\" is not an array").arg(QLatin1String(key)));
    }
    return it.value().toArray();
}

QString OptionalText(const QJsonObject& object, const char* key, const QString& fallback)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // Null is tested before the fallback comes into play: with fallback "1", an explicit null
    // gives the empty text and a missing key gives "1".
    if (value.isNull()) {
        return {};
    }
    return IsScalar(value) ? ValueText(value) : fallback;
}

bool TryStrictInt(const QString& text, int32_t* value)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace()) {
        ++start;
    }
    return XmlReading::TryStrictInt(text.mid(start), value);
}

int32_t StrictInt(const QString& text, const QString& what)
{
    int32_t value = 0;
    if (!TryStrictInt(text, &value)) {
        Fail(QStringLiteral("%1 '%2' is not a valid integer").arg(what, text));
    }
    return value;
}

int32_t StrictIntOr(const QString& text, int32_t emptyValue, const QString& what)
{
    return text.isEmpty() ? emptyValue : StrictInt(text, what);
}

int64_t LenientInt(const QString& text)
{
    int32_t strict = 0;
    if (TryStrictInt(text, &strict)) {
        return strict;
    }
    // Reached for text that is no 32-bit integer. "12ab" gives 12, "-5x" gives 5 and "abc" gives
    // 0, while a plain "-5" has already returned as -5.
    qsizetype pos = 0;
    while (pos < text.size() && text.at(pos).isSpace()) {
        ++pos;
    }
    if (pos < text.size() && (text.at(pos) == QLatin1Char('-') || text.at(pos) == QLatin1Char('+'))) {
        ++pos;
    }
    int base = 10;
    if (pos + 1 < text.size() && text.at(pos) == QLatin1Char('0') &&
        (text.at(pos + 1) == QLatin1Char('x') || text.at(pos + 1) == QLatin1Char('X'))) {
        base = 16;
        pos += 2;
    } else if (pos < text.size() && (text.at(pos) == QLatin1Char('$') || text.at(pos) == QLatin1Char('x') ||
                                     text.at(pos) == QLatin1Char('X'))) {
        base = 16;
        pos += 1;
    }
    // Below this limit one more digit fits in either base; from there on the next digit sets the
    // maximum, which then stays however many digits follow.
    constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / 16;
    int64_t result = 0;
    for (; pos < text.size(); ++pos) {
        const int digit = DigitValue(text.at(pos));
        if (digit < 0 || digit >= base) {
            break;
        }
        result = result < kLimit ? result * base + digit : std::numeric_limits<int64_t>::max();
    }
    return result;
}

bool IsTrueText(const QString& text) { return text.toLower() == QLatin1String("true"); }

// A JSON number 1 that went through ValueText matches too; the boolean true, which becomes "true",
// does not.
bool IsFlagOne(const QString& text) { return text == QLatin1String("1"); }
} // namespace JsonReading
