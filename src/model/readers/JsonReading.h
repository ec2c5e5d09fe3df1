// Reading conventions shared by the JSON description readers: how a file's bytes become a JSON object,
// the text of a value, the required and optional lookups and the number and truth-value conversions
// the JSON formats rely on. Stateless; safe on any thread.
#pragma once

#include <cstdint>
#include <stdexcept>

#include <QtCore/QByteArray>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QString>

namespace JsonReading {
/// Raised when a description breaks a required form. The readers catch it at their public function
/// and turn it into a result code; it never leaves the readers.
class JsonReadError : public std::runtime_error
{
public:
    explicit JsonReadError(const QString& message);
    QString Message() const { return m_message; }

private:
    QString m_message;
};

[[noreturn]] void Fail(const QString& what);

/// Runs read() and prefixes the message of a failure inside it with where ("Registers: ..."), so a
/// rejection names its place in the file.
template <class Read> auto Within(const QString& where, Read read) -> decltype(read())
{
    try {
        return read();
    } catch (const JsonReadError& error) {
        throw JsonReadError(where + QStringLiteral(": ") + error.Message());
    }
}

/// The UTF-8 bytes the parser takes: a byte-order mark selects UTF-8, UTF-16 LE or UTF-16 BE (the
/// mark is dropped); without one, valid UTF-8 passes unchanged and anything else is read as
/// Windows-1252, the code page such files were written in.
QByteArray DecodeDescriptionBytes(const QByteArray& raw);

/// Reads and parses a description; the root must be an object. False (with a reason) otherwise. Of
/// equal keys in one object the first counts.
bool LoadDocument(const QString& path, QJsonObject* root, QString* reason);
bool LoadDocumentFromBytes(const QByteArray& raw, QJsonObject* root, QString* reason);

/// A string its content; a number its decimal text (integral numbers plain digits); true/false;
/// null "null"; an object or an array the empty text.
QString ValueText(const QJsonValue& value);
/// A string, a number or a boolean.
bool IsScalar(const QJsonValue& value);

inline bool Present(const QJsonObject& object, const char* key)
{
    return object.contains(QLatin1String(key));
}
inline bool HasObject(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).isObject();
}
inline bool HasArray(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).isArray();
}

/// The key's value, whatever its JSON type; a missing key is an error.
QJsonValue RequiredValue(const QJsonObject& object, const char* key);
/// The key's text; a missing key is an error.
QString Required(const QJsonObject& object, const char* key);
/// The key's value as object (array); a missing key or another JSON type is an error.
QJsonObject RequiredObject(const QJsonObject& object, const char* key);
QJsonArray RequiredArray(const QJsonObject& object, const char* key);
/// The text of a string, number or boolean; the empty text for null; fallback when the key is absent
/// or holds an object or an array.
QString OptionalText(const QJsonObject& object, const char* key, const QString& fallback = {});

/// Strict integer: optional leading blanks and sign, then decimal digits, or hexadecimal digits after
/// "$", "x", "X", "0x" or "0X"; nothing may follow. The value must fit 32 bits.
bool TryStrictInt(const QString& text, int32_t* value);
/// As TryStrictInt; any other text (the empty text included) is an error naming what.
int32_t StrictInt(const QString& text, const QString& what);
/// Empty gives emptyValue; any other text as StrictInt.
int32_t StrictIntOr(const QString& text, int32_t emptyValue, const QString& what);
/// Never fails: a strict integer gives its value; otherwise the leading digits (decimal, or
/// hexadecimal after a prefix) without their sign; 0 when there are none. Saturates far out of range.
int64_t LenientInt(const QString& text);
/// True when the text in lower case is "true".
bool IsTrueText(const QString& text);
/// True when the text is exactly "1".
bool IsFlagOne(const QString& text);
} // namespace JsonReading
