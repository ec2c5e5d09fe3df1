/*
 * Tests the JsonReading helpers that lie between raw bytes and typed values. The first tests cover
 * loading: decoding several encodings, refusing what is not an object, and settling duplicate
 * keys. The later ones take values from small objects and check their conversion to text, the
 * difference between optional and required lookups, and the strict and lenient readings of
 * integers. The strict functions report failure by a return value or a JsonReadError, while the
 * lenient one returns whatever number it could read.
 */
#include "model/readers/JsonReading.h"

#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

namespace {
// raw is a QByteArray because UTF-16 text contains zero bytes. Those rows pass the length 20: a
// mark and nine characters of two bytes each; without it the text would end at the first zero. In
// the Cp1252 row the byte E1 followed by x is not valid UTF-8, so the loader has to fall back, and
// 0x80 is the euro sign in Windows-1252 but not in Latin-1.
struct TDecodeCase
{
    const char* name;
    QByteArray raw;
    QString expectedName;
};

void PrintTo(const TDecodeCase& row, std::ostream* os) { *os << row.name; }

// Each file holds {"n":"<name>"} in another encoding; the parsed name must come out the same.
const TDecodeCase kDecodeCases[] = {
    {"PlainAscii", QByteArray("{\"n\":\"abc\"}"), QStringLiteral("abc")},
    {"Utf8WithMark", QByteArray("\xEF\xBB\xBF{\"n\":\"abc\"}"), QStringLiteral("abc")},
    {"Utf8WithoutMark", QByteArray("{\"n\":\"Temperatura m\xC3\xA1xima\"}"),
     QStringLiteral("Temperatura máxima")},
    {"Cp1252WithoutMark", QByteArray("{\"n\":\"m\xE1xima \x80\"}"), QStringLiteral("máxima €")},
    {"Utf16LittleEndian", QByteArray("\xFF\xFE{\0\"\0n\0\"\0:\0\"\0\xE1\0\"\0}\0", 20), QStringLiteral("á")},
    {"Utf16BigEndian", QByteArray("\xFE\xFF\0{\0\"\0n\0\"\0:\0\"\0\xE1\0\"\0}", 20), QStringLiteral("á")},
};

class JsonReadingDecodeTest : public ::testing::TestWithParam<TDecodeCase>
{
};

TEST_P(JsonReadingDecodeTest, ParsesEveryEncodingOfAFile)
{
    QJsonObject root;
    QString reason;
    // The parse has to succeed before the name is compared; otherwise the reason is printed and
    // the test ends.
    ASSERT_TRUE(JsonReading::LoadDocumentFromBytes(GetParam().raw, &root, &reason)) << reason.toStdString();
    EXPECT_EQ(root.value(QLatin1String("n")).toString(), GetParam().expectedName);
}

INSTANTIATE_TEST_SUITE_P(Encodings, JsonReadingDecodeTest, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(JsonReadingTest, RejectsWhatIsNotAnObjectDocument)
{
    QJsonObject root;
    QString reason;
    // An array is valid JSON, yet it is refused, because callers receive a QJsonObject.
    EXPECT_FALSE(JsonReading::LoadDocumentFromBytes("[1, 2]", &root, &reason));
    EXPECT_FALSE(reason.isEmpty());
    // A syntax error, empty input and a missing file all end in a plain false, without an
    // exception.
    EXPECT_FALSE(JsonReading::LoadDocumentFromBytes("{\"a\": }", &root, &reason));
    EXPECT_FALSE(JsonReading::LoadDocumentFromBytes("", &root, &reason));
    EXPECT_FALSE(JsonReading::LoadDocument(QStringLiteral("/nonexistent/KDD.json"), &root, &reason));
}

TEST(JsonReadingTest, TheFirstOfEqualKeysCounts)
{
    QJsonObject root;
    QString reason;
    ASSERT_TRUE(JsonReading::LoadDocumentFromBytes(
        R"({"a": 1, "b": {"x": "first", "y": [1, {"z": 1, "z": 2}], "x": "second"}, "a": 2, "\u0061": 3, "c": "a,}"})",
        &root, &reason))
        << reason.toStdString();
    EXPECT_EQ(root.value(QLatin1String("a")).toInt(), 1);
    const QJsonObject b = root.value(QLatin1String("b")).toObject();
    EXPECT_EQ(b.value(QLatin1String("x")).toString(), "first");
    EXPECT_EQ(b.value(QLatin1String("y")).toArray().at(1).toObject().value(QLatin1String("z")).toInt(), 1);
    EXPECT_EQ(root.value(QLatin1String("c")).toString(), "a,}");
    // Seven members are written at the top level and in b together, but only a, b and c remain at
    // the top.
    EXPECT_EQ(root.size(), 3);
}

struct TTextCase
{
    const char* name;
    const char* json;
    const char* expected;
};

void PrintTo(const TTextCase& row, std::ostream* os) { *os << row.name; }

// Whole numbers are written without a fraction, so 12.0 becomes "12", and large ones without an
// exponent. Null has the text "null", while objects and arrays have none and give an empty text.
const TTextCase kTextCases[] = {
    {"String", R"("abc")", "abc"},
    {"Integral", "123", "123"},
    {"IntegralWithFractionZero", "12.0", "12"},
    {"Negative", "-40", "-40"},
    {"Large", "12345678901234", "12345678901234"},
    {"Fraction", "1.5", "1.5"},
    {"True", "true", "true"},
    {"False", "false", "false"},
    {"Null", "null", "null"},
    {"Object", R"({"a":1})", ""},
    {"Array", "[1]", ""},
};

class JsonReadingTextTest : public ::testing::TestWithParam<TTextCase>
{
};

TEST_P(JsonReadingTextTest, GivesTheTextOfAValue)
{
    // The value is wrapped in an object, because a bare value such as 123 is not a document for
    // QJsonDocument.
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray("{\"v\":") + GetParam().json + QByteArray("}"));
    EXPECT_EQ(JsonReading::ValueText(document.object().value(QLatin1String("v"))), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Values, JsonReadingTextTest, ::testing::ValuesIn(kTextCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(JsonReadingTest, OptionalTextTellsNullFromAbsentAndFromObjects)
{
    const QJsonObject object =
        QJsonDocument::fromJson(R"({"s":"x","n":null,"o":{},"a":[],"b":false,"i":7})").object();
    EXPECT_EQ(JsonReading::OptionalText(object, "s", QStringLiteral("d")), "x");
    // A key that is present with null counts as given and yields an empty text, unlike ValueText,
    // which returns "null". Objects and arrays are treated like a missing key and yield the
    // default.
    EXPECT_EQ(JsonReading::OptionalText(object, "n", QStringLiteral("d")), "");
    EXPECT_EQ(JsonReading::OptionalText(object, "o", QStringLiteral("d")), "d");
    EXPECT_EQ(JsonReading::OptionalText(object, "a", QStringLiteral("d")), "d");
    EXPECT_EQ(JsonReading::OptionalText(object, "missing", QStringLiteral("d")), "d");
    EXPECT_EQ(JsonReading::OptionalText(object, "b", QStringLiteral("d")), "false");
    EXPECT_EQ(JsonReading::OptionalText(object, "i", QStringLiteral("d")), "7");
}

TEST(JsonReadingTest, RequiredLookupsFailOnMissingKeysAndWrongTypes)
{
    const QJsonObject object = QJsonDocument::fromJson(R"({"o":{},"a":[],"s":"x"})").object();
    EXPECT_THROW(JsonReading::Required(object, "missing"), JsonReading::JsonReadError);
    EXPECT_THROW(JsonReading::RequiredObject(object, "a"), JsonReading::JsonReadError);
    EXPECT_THROW(JsonReading::RequiredArray(object, "o"), JsonReading::JsonReadError);
    EXPECT_NO_THROW(JsonReading::RequiredObject(object, "o"));
    // Required checks only that the key is there, not its type; an object passes and has the empty
    // text. Code that needs a certain type uses RequiredObject or RequiredArray.
    EXPECT_EQ(JsonReading::Required(object, "o"), "");
}

// strictValue counts only when strictOk is true. The lenient result has 64 bits, since it may
// exceed the strict range.
struct TIntCase
{
    const char* name;
    const char* text;
    bool strictOk;
    int32_t strictValue;
    int64_t lenient;
};

void PrintTo(const TIntCase& row, std::ostream* os) { *os << row.name; }

// The prefixes $, x, X and 0x mean hexadecimal: $1F is 16 + 15 = 31. The lenient reading stops at
// the first character that does not fit, so "0x1G" gives 1 and "1.5" gives 1; with trailing
// letters the sign is dropped too, and "-12x" gives 12. 4294967296 is 2 to the power of 32, too
// large for the strict 32-bit result but kept by the lenient one.
const TIntCase kIntCases[] = {
    {"Decimal", "12", true, 12, 12},
    {"LeadingBlanks", "  12", true, 12, 12},
    {"Signed", "-7", true, -7, -7},
    {"Dollar", "$1F", true, 31, 31},
    {"LowerX", "x12", true, 18, 18},
    {"UpperX", "X12", true, 18, 18},
    {"ZeroX", "0x10", true, 16, 16},
    {"TrailingLetters", "12x", false, 0, 12},
    {"SignedTrailing", "-12x", false, 0, 12},
    {"HexTrailing", "0x1G", false, 0, 1},
    {"Empty", "", false, 0, 0},
    {"Word", "abc", false, 0, 0},
    {"Fraction", "1.5", false, 0, 1},
    {"TooLarge", "4294967296", false, 0, 4294967296LL},
};

class JsonReadingIntTest : public ::testing::TestWithParam<TIntCase>
{
};

TEST_P(JsonReadingIntTest, ConvertsStrictlyAndLeniently)
{
    int32_t value = 0;
    EXPECT_EQ(JsonReading::TryStrictInt(QString::fromLatin1(GetParam().text), &value), GetParam().strictOk);
    if (GetParam().strictOk) {
        EXPECT_EQ(value, GetParam().strictValue);
    } else {
        // StrictInt must throw for exactly the rows that TryStrictInt refuses.
        EXPECT_THROW(JsonReading::StrictInt(QString::fromLatin1(GetParam().text), QStringLiteral("n")),
                     JsonReading::JsonReadError);
    }
    EXPECT_EQ(JsonReading::LenientInt(QString::fromLatin1(GetParam().text)), GetParam().lenient);
}

INSTANTIATE_TEST_SUITE_P(Texts, JsonReadingIntTest, ::testing::ValuesIn(kIntCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(JsonReadingTest, TruthTextsAndFlagOne)
{
    EXPECT_TRUE(JsonReading::IsTrueText(QStringLiteral("TrUe")));
    // The two checks do not overlap: IsTrueText knows only the word, in any letter case, and
    // IsFlagOne only the exact text "1". No number is parsed, so "01" is not a one.
    EXPECT_FALSE(JsonReading::IsTrueText(QStringLiteral("1")));
    EXPECT_FALSE(JsonReading::IsTrueText(QString()));
    EXPECT_TRUE(JsonReading::IsFlagOne(QStringLiteral("1")));
    EXPECT_FALSE(JsonReading::IsFlagOne(QStringLiteral("true")));
    EXPECT_FALSE(JsonReading::IsFlagOne(QStringLiteral("01")));
}
} // namespace
