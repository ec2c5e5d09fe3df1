/*
 * Pins down how text, numbers, booleans and child elements are read from a parsed document.
 * Conversion tables are run twice, once on a QString and once on the bytes the document holds, so
 * that the two routes cannot drift apart. Other tests cover texts read many at a time into one
 * block, the search for several child names in one call, and the errors and reasons given for bad
 * input. The nodes and character pointers they use belong to the document, so each test keeps its
 * document in a local variable for as long as it reads from them.
 */
#include "model/readers/XmlReading.h"

#include <algorithm>
#include <string>
#include <vector>

#if defined(__unix__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

using namespace XmlReading; // NOLINT(google-build-using-namespace): test of this one unit

namespace {
// A failed load is recorded with its reason but does not stop the caller, which then gets whatever
// document resulted. Callers must hold the returned document by value, because the nodes taken
// from it are only handles into it.
pugi::xml_document Parse(const char* xml)
{
    pugi::xml_document document;
    QString reason;
    EXPECT_TRUE(LoadDocumentFromBytes(document, QByteArray(xml), &reason)) << reason.toStdString();
    return document;
}

// A node whose own text is the given one, as the document holds it (an empty text is an empty CDATA).
pugi::xml_document Holding(const char* text)
{
    // CDATA keeps characters such as a leading blank or < exactly as given, with no escaping
    // needed; a text containing ]]> would end the section early and cannot be used here. The
    // temporary byte array lives until Parse has returned, so its pointer stays valid for the
    // call.
    return Parse(QStringLiteral("<v><![CDATA[%1]]></v>").arg(QString::fromUtf8(text)).toUtf8().constData());
}

// The value counts only when ok is true; refused rows carry 0 merely to fill the field.
struct TIntCase
{
    const char* name;
    const char* text;
    bool ok;
    int32_t value;
};

void PrintTo(const TIntCase& row, std::ostream* os) { *os << row.name; }

// Hexadecimal may fill all 32 bits, so $FFFFFFFF is accepted and comes out as -1, while decimal
// must fit the signed range: 2147483647 passes and 2147483648 is refused. The smallest value is
// written as -2147483647 - 1 because 2147483648 alone does not fit an int. Blanks, trailing
// letters and digits beyond ASCII are refused, not skipped.
const TIntCase kStrictCases[] = {
    {"Decimal", "12", true, 12},
    {"Negative", "-7", true, -7},
    {"Plus", "+7", true, 7},
    {"DollarHex", "$1F", true, 31},
    {"ZeroXHex", "0x10", true, 16},
    {"UpperZeroXHex", "0X10", true, 16},
    {"XHex", "x1f", true, 31},
    {"AllOnesHex", "$FFFFFFFF", true, -1},
    {"Largest", "2147483647", true, 2147483647},
    {"Smallest", "-2147483648", true, -2147483647 - 1},
    {"Overflow", "2147483648", false, 0},
    {"Empty", "", false, 0},
    {"TrailingLetters", "12abc", false, 0},
    {"Word", "abc", false, 0},
    {"Blank", " 1", false, 0},
    {"BareDollar", "$", false, 0},
    {"FullwidthDigits", "\uFF11\uFF12", false, 0},
    {"DigitsThenAccent", "12\u00E9", false, 0},
};

class XmlReadingStrictIntTest : public ::testing::TestWithParam<TIntCase>
{
};

TEST_P(XmlReadingStrictIntTest, ConvertsOrRefuses)
{
    // The result is looked at only after a successful conversion; what a refusal leaves in it is
    // not part of the contract tested here.
    int32_t value = 0;
    EXPECT_EQ(TryStrictInt(QString::fromUtf8(GetParam().text), &value), GetParam().ok);
    if (GetParam().ok) {
        EXPECT_EQ(value, GetParam().value);
    }
}

// The same text read from the document's bytes converts alike; only having no text differs.
TEST_P(XmlReadingStrictIntTest, DocumentBytesConvertAlike)
{
    const auto document = Holding(GetParam().text);
    const pugi::xml_node node = document.document_element();
    const char* value = OwnValue(node);
    // An element with empty text counts as having no value, so the default comes back, whereas
    // TryStrictInt refuses the empty string. No row expects -99, so that result can only be the
    // default. Text that is present but malformed must throw and never fall back to the default.
    if (*GetParam().text == '\0') {
        EXPECT_EQ(OptionalIntValue(value, node, -99), -99);
    } else if (GetParam().ok) {
        EXPECT_EQ(OptionalIntValue(value, node, -99), GetParam().value);
    } else {
        EXPECT_THROW(OptionalIntValue(value, node, -99), XmlReadError);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, XmlReadingStrictIntTest, ::testing::ValuesIn(kStrictCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct TLenientCase
{
    const char* name;
    const char* text;
    int64_t value;
};

void PrintTo(const TLenientCase& row, std::ostream* os) { *os << row.name; }

// Reading stops at the first character that does not belong to the number and keeps what came
// before: 12abc gives 12, and 0x1G gives 1 because G is no hexadecimal digit. With no usable digit
// at all the result is 0, so a caller cannot tell "abc" from "0".
const TLenientCase kLenientCases[] = {
    {"Decimal", "65544", 65544},
    {"ZeroXHex", "0x10", 16},
    {"DollarHex", "$10", 16},
    {"LeadingDigits", "12abc", 12},
    {"NoDigits", "abc", 0},
    {"Empty", "", 0},
    {"HexStopsAtNonHex", "0x1G", 1},
    {"Negative", "-3", -3},
    {"FullwidthDigits", "\uFF11\uFF12", 0},
    {"DigitsThenAccent", "12\u00E9", 12},
    {"DollarThenAccent", "$A\u00E9", 10},
};

class XmlReadingLenientIntTest : public ::testing::TestWithParam<TLenientCase>
{
};

TEST_P(XmlReadingLenientIntTest, NeverFails)
{
    EXPECT_EQ(LenientInt(QString::fromUtf8(GetParam().text)), GetParam().value);
    // The document must stay alive until the conversion is done, since OwnValue hands back a
    // pointer to characters and not a copy. An empty text gives 0 on this route too, so unlike the
    // strict test no separate branch is needed.
    const auto document = Holding(GetParam().text);
    EXPECT_EQ(LenientIntValue(OwnValue(document.document_element())), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Texts, XmlReadingLenientIntTest, ::testing::ValuesIn(kLenientCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Two questions are asked of each text: whether it converts to a boolean, and whether it is the
// word true. They differ for "1", which converts to true but is not the true text. The value field
// counts only when ok is set.
struct TBoolCase
{
    const char* name;
    const char* text;
    bool ok;
    bool value;
    bool trueText;
};

void PrintTo(const TBoolCase& row, std::ostream* os) { *os << row.name; }

// Besides the two words in any letter case, numbers convert by being zero or not: 2 and 1.5 are
// true, 0.0 is false. A word must match to its end, so truer is refused just as yes is.
const TBoolCase kBoolCases[] = {
    {"LowerTrue", "true", true, true, true},
    {"UpperTrue", "TRUE", true, true, true},
    {"MixedFalse", "False", true, false, false},
    {"One", "1", true, true, false},
    {"Zero", "0", true, false, false},
    {"Two", "2", true, true, false},
    {"Yes", "yes", false, false, false},
    {"Empty", "", false, false, false},
    {"Real", "1.5", true, true, false},
    {"RealZero", "0.0", true, false, false},
    {"TrueAndMore", "truer", false, false, false},
    // Letter case is Unicode's: the long s folds to s.
    {"FalseWithLongS", "fal\u017Fe", true, false, false},
};

class XmlReadingBoolTest : public ::testing::TestWithParam<TBoolCase>
{
};

TEST_P(XmlReadingBoolTest, BooleanAndTrueText)
{
    bool value = false;
    EXPECT_EQ(TryBoolText(QString::fromUtf8(GetParam().text), &value), GetParam().ok);
    if (GetParam().ok) {
        EXPECT_EQ(value, GetParam().value);
    }
    // Asked for every row, refused ones included: IsTrueText has no failure result and must answer
    // false for those.
    EXPECT_EQ(IsTrueText(QString::fromUtf8(GetParam().text)), GetParam().trueText);
}

TEST_P(XmlReadingBoolTest, DocumentBytesConvertAlike)
{
    const auto document = Holding(GetParam().text);
    const pugi::xml_node node = document.document_element();
    const char* value = OwnValue(node);
    if (*GetParam().text == '\0') {
        // Both defaults are tried, because a single one could not tell a returned default from a
        // fixed answer.
        EXPECT_TRUE(OptionalBoolValue(value, node, true));
        EXPECT_FALSE(OptionalBoolValue(value, node, false));
    } else if (GetParam().ok) {
        // The default passed is the opposite of the expected value, so handing back the default
        // instead of converting the text fails the row.
        EXPECT_EQ(OptionalBoolValue(value, node, !GetParam().value), GetParam().value);
    } else {
        EXPECT_THROW(OptionalBoolValue(value, node, false), XmlReadError);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, XmlReadingBoolTest, ::testing::ValuesIn(kBoolCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Lengths in the row names count UTF-8 bytes, not letters, and é takes two of them. HR_P12é is
// therefore 6 + 2 = 8 bytes and ends exactly at the limit, while in HR_P123é the accent occupies
// bytes 8 and 9 and lies across it. The longer rows do the same around 16, 24 and 32 bytes. Keep
// these counts when changing a text, or the row no longer tests its boundary.
struct TOwnTextCase
{
    const char* name;
    const char* text;
};

void PrintTo(const TOwnTextCase& row, std::ostream* os) { *os << row.name; }

// Around the eight bytes up to which texts are kept for sharing, with letters beyond ASCII in and
// after them.
const TOwnTextCase kOwnTextCases[] = {
    {"OneLetter", "a"},
    {"Seven", "HR_P123"},
    {"Eight", "HR_P1234"},
    {"Nine", "HR_P12345"},
    {"Long", "Generated parameter 123"},
    {"AccentFirst", "été"},
    {"AccentInsideEight", "HR_é_1"},
    {"AccentEndingAtEight", "HR_P12é"},
    {"AccentAcrossEight", "HR_P123é"},
    {"AccentAfterEight", "HR_P1234é"},
    {"AccentInLong", "Generated paramètre 123"},
    {"Fifteen", "Parameter 12345"},
    {"Sixteen", "Parameter 123456"},
    {"Seventeen", "Parameter 1234567"},
    {"ThirtyThree", "Generated parameter 1234567890123"},
    {"AccentEndingSixteen", "Parameter 1234é"},
    {"AccentEndingSeventeen", "Parameter 12345é"},
    {"AccentEndingTwentyFour", "Generated parameter 12é"},
    {"AccentEndingThirtyThree", "Generated parameter 12345678901é"},
};

class XmlReadingOwnTextTest : public ::testing::TestWithParam<TOwnTextCase>
{
};

// Read several times, so that a kept text is shared as well as built.
TEST_P(XmlReadingOwnTextTest, ReadsTheTextAsWritten)
{
    const auto document = Holding(GetParam().text);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(OwnText(document.document_element()), QString::fromUtf8(GetParam().text))
            << "reading " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, XmlReadingOwnTextTest, ::testing::ValuesIn(kOwnTextCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Every text read as OwnText reads it alone, in one allocation: null, empty, ASCII, beyond ASCII, faulty
// bytes and a byte-order mark, each ending where its own characters end.
TEST(XmlReadingTest, TextsInOneBlockReadAsOwnTextDoes)
{
    std::vector<QByteArray> texts;
    for (const TOwnTextCase& row : kOwnTextCases) {
        texts.emplace_back(row.text);
    }
    // The clef is one character of four UTF-8 bytes that becomes two UTF-16 units, so byte,
    // character and unit counts all differ. The next two are faulty: a lead byte followed by a
    // parenthesis, and a sequence missing its last byte. The last text is split into two literals
    // because the b of bom is a hexadecimal digit and would otherwise be taken into the escape
    // before it.
    texts.insert(texts.end(), {"", "0", "\xF0\x9D\x84\x9E clef", "bad\xC3(", "cut\xE2\x82",
                               "\xEF\xBB\xBF"
                               "bom"});
    QByteArray xml = "<v>";
    for (size_t i = 0; i < texts.size(); ++i) {
        // After every text of even index comes an element with no text, so absent values fall
        // between present ones inside a block and not just at its end.
        xml += "<t><![CDATA[" + texts[i] + "]]></t>" + (i % 2 == 0 ? "<absent/>" : "");
    }
    xml += "</v>";
    pugi::xml_document document;
    QString reason;
    ASSERT_TRUE(LoadDocumentFromBytes(document, xml, &reason)) << reason.toStdString();
    std::vector<pugi::xml_node> nodes;
    std::vector<const char*> values;
    // The two lists stay parallel: values[i] is the text of nodes[i], which lets the block result
    // be compared with OwnText of the same node below.
    for (const pugi::xml_node node : document.document_element().children()) {
        nodes.push_back(node);
        values.push_back(OwnValue(node));
    }
    // In blocks of as many as one may hold, and once with a single text.
    for (size_t from = 0; from < values.size(); from += kMaxTextsInOneBlock) {
        // The last block takes what is left over, so it may be shorter than the limit; no call
        // goes beyond the limit.
        const int count = static_cast<int>(std::min(values.size() - from, size_t{kMaxTextsInOneBlock}));
        // Sized once before the addresses are taken. Growing the vector afterwards would move its
        // strings and leave the pointers in the other list dangling.
        std::vector<QString> read(static_cast<size_t>(count));
        std::vector<QString*> into;
        for (QString& text : read) {
            into.push_back(&text);
        }
        TextsInOneBlock(values.data() + from, count, into.data());
        for (int i = 0; i < count; ++i) {
            const QString alone = OwnText(nodes[from + i]);
            const QString& inBlock = read[static_cast<size_t>(i)];
            SCOPED_TRACE(testing::Message() << "text " << from + i << ": " << alone.toStdString());
            EXPECT_EQ(inBlock, alone);
            // QString's equality treats a null and an empty string as equal, so nullness has to be
            // compared on its own.
            EXPECT_EQ(inBlock.isNull(), alone.isNull());
            // Counts units up to the terminating zero instead of trusting size(). A text lacking
            // its own terminator within the shared block would run on into its neighbour and come
            // out longer than its size.
            EXPECT_EQ(std::char_traits<char16_t>::length(reinterpret_cast<const char16_t*>(inBlock.utf16())),
                      static_cast<size_t>(inBlock.size()));
        }
    }
    QString single;
    QString* const intoSingle = &single;
    // Index 2 is the second text of the table, HR_P123: index 0 holds the first text and index 1
    // the absent element that follows it. This covers a block of exactly one text.
    TextsInOneBlock(values.data() + 2, 1, &intoSingle);
    EXPECT_EQ(single, OwnText(nodes[2]));
}

// Texts that already hold something (a literal, a text of their own, one shared with another, an empty
// one) take what is read in their place, absent values included, and what they held stays whole for
// those that share it.
TEST(XmlReadingTest, TextsInOneBlockReplaceWhatTheTextsHeld)
{
    pugi::xml_document document;
    // Here the text of a leaf is asked to be kept in its element, unlike the loads above, which
    // use the default. No reason is requested, so a null pointer is passed for it.
    ASSERT_TRUE(LoadDocumentFromBytes(document, "<v><a>new</a><b></b><c>x\xC3\xA9</c></v>", nullptr,
                                      LeafText::InElement));
    const pugi::xml_node root = document.document_element();
    const char* const read[] = {OwnValue(root.child("a")), nullptr, OwnValue(root.child("c"))};
    // Paired by position with the eight strings below. One literal becomes new and the other null;
    // the two shared strings become xé and new; the string with its own text becomes null; the
    // empty, null and empty ones become xé, null and new. Changing the order of either list
    // changes which combinations are covered.
    const char* const values[] = {read[0], read[1], read[2], read[0], read[1], read[2], read[1], read[0]};
    const QString shared = QString::fromLatin1("shared text");
    std::vector<QString> texts = {QStringLiteral("literal"), QStringLiteral("literal"), shared, shared,
                                  QString::fromLatin1("own text"), QString(""), QString(), QString("")};
    // The call takes a single count for both lists, so lists of different lengths would make it
    // read or write past the end of one.
    ASSERT_EQ(texts.size(), std::size(values));
    std::vector<QString*> into;
    for (QString& text : texts) {
        into.push_back(&text);
    }
    TextsInOneBlock(values, static_cast<int>(std::size(values)), into.data());
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "text " << i);
        // An absent value must leave a null string and not merely an empty one, whatever the
        // target held before.
        const QString expected = values[i] == nullptr ? QString() : QString::fromUtf8(values[i]);
        EXPECT_EQ(texts[i].toStdString(), expected.toStdString());
        EXPECT_EQ(texts[i].isNull(), expected.isNull());
    }
    // This string had two further holders in the vector, both overwritten above. Had the new text
    // been written into the common buffer, it would show here.
    EXPECT_EQ(shared.toStdString(), "shared text");
}

// The two vectors go together by index: found[i] is the text expected for names[i], so they must
// have equal length.
struct TChildrenCase
{
    const char* name;
    const char* children;
    std::vector<const char*> names;
    /// The text of the child found for each name, "-" when none is.
    std::vector<const char*> found;
};

void PrintTo(const TChildrenCase& row, std::ostream* os) { *os << row.name; }

// The result follows the order of the names asked for, not that of the elements: with D, C, B in
// the document and B, C, D asked, the answer is still 1, 2, 3. Where an element name repeats, the
// first one counts. Names sharing a beginning must not be confused, so Ab and Abc in the document
// answer neither A nor Abcd.
const TChildrenCase kChildrenCases[] = {
    {"InListedOrder", "<B>1</B><C>2</C><D>3</D>", {"B", "C", "D"}, {"1", "2", "3"}},
    {"InReverseOrder", "<D>3</D><C>2</C><B>1</B>", {"B", "C", "D"}, {"1", "2", "3"}},
    {"LastNameFirst", "<D>3</D><B>1</B><C>2</C>", {"B", "C", "D"}, {"1", "2", "3"}},
    {"FirstOfANameCounts", "<B>1</B><C>2</C><B>3</B><C>4</C>", {"B", "C"}, {"1", "2"}},
    {"SomeAbsent", "<C>2</C>", {"B", "C", "D"}, {"-", "2", "-"}},
    {"SharedBeginnings",
     "<AddressX>1</AddressX><Address>2</Address><Addr>3</Addr>",
     {"Address", "Addr", "AddressX"},
     {"2", "3", "1"}},
    {"OneAndTwoLetters",
     "<Ca>1</Ca><C>2</C><If>3</If><I>4</I>",
     {"C", "I", "If", "Ca"},
     {"2", "4", "3", "1"}},
    {"LongerThanAsked", "<Ab>1</Ab><Abc>2</Abc>", {"A", "Abcd"}, {"-", "-"}},
    {"LetterCaseMatters", "<b>1</b><B>2</B>", {"B"}, {"2"}},
    {"TextAndOthersBetween", "x<X>0</X><B>1</B>y<Y>0</Y><C>2</C>", {"B", "C"}, {"1", "2"}},
    // Names are compared eight bytes at a time: one letter more or less at each end of a word.
    {"AroundTheFirstWord",
     "<Mnemonics>1</Mnemonics><Mnemonic>2</Mnemonic><Mnemoni>3</Mnemoni>",
     {"Mnemoni", "Mnemonic", "Mnemonics", "Mnemon"},
     {"3", "2", "1", "-"}},
    {"AroundTheSecondWord",
     "<UniqueIdentifiers>1</UniqueIdentifiers><UniqueIdentifier>2</UniqueIdentifier>"
     "<UniqueIdentifie>3</UniqueIdentifie>",
     {"UniqueIdentifie", "UniqueIdentifier", "UniqueIdentifiers", "UniqueIdentifierX"},
     {"3", "2", "1", "-"}},
    {"OnlyTheLastLetterDiffers",
     "<ClearCachedRegisterValueZ>1</ClearCachedRegisterValueZ><ClearCachedRegisterValues>2"
     "</ClearCachedRegisterValues>",
     {"ClearCachedRegisterValues"},
     {"2"}},
    {"LongerThanFourWords",
     "<AbcdefghijklmnopqrstuvwxyzABCDEFGHIJ>1</AbcdefghijklmnopqrstuvwxyzABCDEFGHIJ>"
     "<AbcdefghijklmnopqrstuvwxyzABCDEF>2</AbcdefghijklmnopqrstuvwxyzABCDEF>"
     "<AbcdefghijklmnopqrstuvwxyzABCDE>3</AbcdefghijklmnopqrstuvwxyzABCDE>",
     {"AbcdefghijklmnopqrstuvwxyzABCDE", "AbcdefghijklmnopqrstuvwxyzABCDEF",
      "AbcdefghijklmnopqrstuvwxyzABCDEFGHIJ", "AbcdefghijklmnopqrstuvwxyzABCDEFGHIK"},
     {"3", "2", "1", "-"}},
    {"BeyondASCII",
     "<V\xc3\xa1lvula>1</V\xc3\xa1lvula><Valvula>2</Valvula>",
     {"Valvula", "V\xc3\xa1lvula"},
     {"2", "1"}},
};

class XmlReadingChildrenTest : public ::testing::TestWithParam<TChildrenCase>
{
};

TEST_P(XmlReadingChildrenTest, FindsTheFirstChildOfEachName)
{
    const auto document =
        Parse(QStringLiteral("<A>%1</A>").arg(QString::fromUtf8(GetParam().children)).toUtf8().constData());
    const std::vector<const char*>& names = GetParam().names;
    // One slot for each name, starting as a null node. A name without a matching child must end
    // with a null node in its slot, which the loop below turns into "-".
    std::vector<pugi::xml_node> out(names.size());
    CollectChildren(document.document_element(), names.data(), static_cast<int>(names.size()), out.data());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(out[i] ? OwnText(out[i]).toStdString() : std::string("-"), GetParam().found[i]) << names[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Elements, XmlReadingChildrenTest, ::testing::ValuesIn(kChildrenCases),
                         [](const auto& row) { return std::string(row.param.name); });

#if defined(__unix__)
// A name may end on the last byte of a page the next of which cannot be read: telling it from the names
// looked for reads nothing beyond it, whatever their lengths.
TEST(XmlReadingTest, NamesEndingAtTheEndOfAPageAreToldWithoutReadingBeyond)
{
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* const area = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(area, MAP_FAILED);
    char* const bytes = static_cast<char*>(area);
    // From here on, a read of even one byte past the first page faults and ends the test process.
    // The protection must come after the mapping of both pages and applies to the second only.
    ASSERT_EQ(mprotect(bytes + page, page, PROT_NONE), 0);
    // Holds 42 letters, so it can supply every length up to the 40 used below. That spans five
    // words of eight bytes, with each length in between.
    const std::string letters = "AbcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOP";
    std::vector<std::string> wanted;
    for (size_t length = 1; length <= 40; ++length) {
        wanted.push_back(letters.substr(0, length));
    }
    // Ten bytes long, with the same first eight as the ten-letter name. Length and first word
    // agree, so only the bytes after them, which lie beyond ASCII, can tell the two apart.
    wanted.push_back("Abcdefgh" + std::string(1, '\xc3') + "\xa1");
    int wrong = 0;
    for (size_t length = 1; length <= 40; ++length) {
        // The name and its end fill the last bytes of the page.
        char* const name = bytes + page - length - 1;
        std::copy_n(letters.data(), length, name);
        // The terminator lands on the last readable byte. With a page of 4096 and a length of 3,
        // the name starts at 4092 and its end is at 4095.
        name[length] = '\0';
        for (const std::string& other : wanted) {
            // The name asked for lives in ordinary memory; only the name it is compared with sits
            // at the page edge. The expected answer comes from comparing whole strings, so each
            // length is tried against shorter, equal and longer names.
            const ChildName asked(other.c_str());
            if (asked.Is(name) != (other == std::string(name, length))) {
                ADD_FAILURE() << "name of " << length << " against " << other;
                wrong += 1;
            }
        }
        // Checked after a name has been compared with all the wanted ones: more than five wrong
        // answers end the test early, to keep a general breakage from flooding the output. The
        // loop is left by break so that the mapping is still released.
        if (wrong > 5) {
            break;
        }
    }
    munmap(area, 2 * page);
}
#endif

TEST(XmlReadingTest, AbsentChildReadsAsEmpty)
{
    const auto document = Parse("<A><B>x</B></A>");
    const pugi::xml_node a = document.document_element();
    EXPECT_EQ(ReadChildText(a, "Missing"), QString());
    // A missing child is a null node that can itself be searched, so a chain of lookups needs no
    // check at each step: the absent No gives an absent Deeper, and the end result is an empty
    // text.
    EXPECT_EQ(ReadChildText(Child(Child(a, "No"), "Deeper"), "Deepest"), QString());
    EXPECT_FALSE(HasChild(a, "Missing"));
    EXPECT_FALSE(HasChildNodes(Child(a, "Missing")));
}

TEST(XmlReadingTest, FirstChildOfANameCounts)
{
    const auto document = Parse("<A><B>first</B><B>second</B></A>");
    EXPECT_EQ(ReadChildText(document.document_element(), "B"), QStringLiteral("first"));
}

TEST(XmlReadingTest, NamesAreCaseSensitiveExceptWhereAsked)
{
    const auto document = Parse("<A><b>x</b></A>");
    const pugi::xml_node a = document.document_element();
    EXPECT_EQ(ReadChildText(a, "B"), QString());
    // NameIs ignores letter case where the child lookup above does not. It still compares whole
    // names, so b matches B but not Bb.
    EXPECT_TRUE(NameIs(a.first_child(), "B"));
    EXPECT_FALSE(NameIs(a.first_child(), "Bb"));
}

TEST(XmlReadingTest, TextOfElementWithElementsIsAnError)
{
    const auto document = Parse("<A><B><C>x</C></B></A>");
    // An element that holds another element has no plain text to give. That is an error, unlike a
    // missing element, which reads as empty.
    EXPECT_THROW(ReadChildText(document.document_element(), "B"), XmlReadError);
}

TEST(XmlReadingTest, CdataAndWhitespaceOnlyText)
{
    const auto document = Parse("<A><B><![CDATA[a<b]]></B><C>   </C><D> x </D></A>");
    const pugi::xml_node a = document.document_element();
    EXPECT_EQ(ReadChildText(a, "B"), QStringLiteral("a<b"));
    // Text made of blanks alone reads as empty, but blanks around other characters are kept, as
    // the next check shows.
    EXPECT_EQ(ReadChildText(a, "C"), QString());
    EXPECT_EQ(ReadChildText(a, "D"), QStringLiteral(" x "));
}

TEST(XmlReadingTest, ValueAsTextRefusesEmptyAndAbsent)
{
    const auto document = Parse("<A><B/><C>v</C></A>");
    const pugi::xml_node a = document.document_element();
    // Where ReadChildText gives an empty string, ValueAsText throws, and it does so alike for an
    // element without text and for one that is not there.
    EXPECT_THROW(ValueAsText(Child(a, "B")), XmlReadError);
    EXPECT_THROW(ValueAsText(Child(a, "Missing")), XmlReadError);
    EXPECT_EQ(ValueAsText(Child(a, "C")), QStringLiteral("v"));
}

TEST(XmlReadingTest, ErrorNamesThePlaceInTheFile)
{
    const auto document = Parse("<Device><R><X>1</X><X>2</X><X>z</X></R></Device>");
    const pugi::xml_node third = document.document_element().child("R").last_child();
    try {
        // The node serves only to name the place in the message; the value comes from the text.
        // Positions count from one among elements of the same name, so the third X becomes X[3],
        // while Device and R, each alone, carry no number.
        RequiredInt(OwnText(third), third);
        // Reached only when nothing was thrown. Without it, a conversion that wrongly accepts z
        // would let the test pass.
        FAIL() << "no error";
    } catch (const XmlReadError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("/Device/R/X[3] 'z' is not a valid integer value"));
    }
}

TEST(XmlReadingTest, DoctypeIsAcceptedAndOutsideEntitiesStayUnexpanded)
{
    const auto document = Parse("<?xml version=\"1.0\"?>\n"
                                "<!DOCTYPE Device SYSTEM \"device.dtd\" [\n"
                                "  <!ENTITY outside SYSTEM \"file:///etc/passwd\">\n"
                                "  <!ENTITY inside \"expanded\">\n"
                                "]>\n"
                                "<Device><A>&outside;</A><B>&amp;</B></Device>");
    const pugi::xml_node device = document.document_element();
    EXPECT_STREQ(device.name(), "Device");
    // Checks only that no content of the named file turns up; what the unexpanded reference itself
    // reads as is left open. The following check shows that predefined entities such as &amp; are
    // still resolved.
    EXPECT_FALSE(ReadChildText(device, "A").contains(QStringLiteral("root:")));
    EXPECT_EQ(ReadChildText(device, "B"), QStringLiteral("&"));
}

TEST(XmlReadingTest, MalformedDocumentIsRefusedWithAReason)
{
    pugi::xml_document document;
    QString reason;
    // The end tag of Device arrives while A is still open, so the document is not well formed.
    // Only the start of the reason is compared, leaving the rest of the wording free.
    EXPECT_FALSE(LoadDocumentFromBytes(document, QByteArray("<Device><A></Device>"), &reason));
    EXPECT_TRUE(reason.startsWith(QStringLiteral("not well-formed XML")));
}
} // namespace
