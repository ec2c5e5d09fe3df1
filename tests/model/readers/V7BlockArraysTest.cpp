/*
 * Checks how the register block arrays of version 7 descriptions turn into numbered copies of
 * their template registers. The first tests take single rules: expanding the "_X" and "N_BLOCK"
 * marks in names, compared with a plain definition over thousands of texts, and deciding whether
 * copies stay within the 16-bit addresses. The next ones put small XML descriptions together from
 * strings, read them through ReadGenerated and look at the registers, warnings and errors that
 * come back. The last ones use stored descriptions, one read by a fixture and a folder whose dump
 * is compared with stored lines.
 */
#include "model/readers/V7BlockArrays.h"

#include <functional>
#include <ostream>

#include <gtest/gtest.h>

#include "ModelDump.h"
#include "ReaderTestHelpers.h"
#include "model/readers/V7ReadingContext.h"

using namespace ReaderTest; // NOLINT(google-build-using-namespace): the helpers of these tests

namespace {
// The fields active, suffix and number describe the block the reading context is in. With suffix
// "_CH" and number 2, "_X" becomes "_CH2", so HR_X_TYPE gives HR_CH2_TYPE, while "N_BLOCK" becomes
// the bare number, so VR_N_BLOCK_SP gives VR_2_SP. Outside a block the text stays as it is, even
// with a suffix and number set.
struct TExpandCase
{
    const char* name;
    bool active;
    const char* suffix;
    uint32_t number;
    const char* text;
    const char* expected;
};

const TExpandCase kExpandCases[] = {
    {"Off", false, "_CH", 2, "HR_X_TYPE", "HR_X_TYPE"},
    {"Suffix", true, "_CH", 2, "HR_X_TYPE", "HR_CH2_TYPE"},
    {"NumberOnly", true, "_CH", 2, "VR_N_BLOCK_SP", "VR_2_SP"},
    {"EveryOccurrence", true, "_CH", 2, "HR_A_X + HR_B_X", "HR_A_CH2 + HR_B_CH2"},
    {"RestKeptInFull", true, "_M", 12, "HR_A_X*2+HR_B_X", "HR_A_M12*2+HR_B_M12"},
    {"EmptySuffix", true, "", 3, "HR_SP_X", "HR_SP3"},
    {"Both", true, "_P", 4, "HR_X_N_BLOCK", "HR_P4_4"},
    {"SuffixHoldingMarkExpandsOnce", true, "_X", 1, "HR_L_X", "HR_L_X1"},
    {"EmptyText", true, "_CH", 1, "", ""},
};

// GoogleTest finds this overload through the type of the row and prints the name in failure
// messages instead of the raw bytes.
void PrintTo(const TExpandCase& row, std::ostream* out) { *out << row.name; }

class ExpandBlockNameTest : public ::testing::TestWithParam<TExpandCase>
{
};

TEST_P(ExpandBlockNameTest, Expands)
{
    // A default context with its Block fields filled in is enough here; no document has to be
    // read.
    V7ReadingContext ctx;
    ctx.Block.Active = GetParam().active;
    ctx.Block.Suffix = QString::fromLatin1(GetParam().suffix);
    ctx.Block.Number = GetParam().number;
    EXPECT_EQ(ctx.ExpandBlockName(QString::fromLatin1(GetParam().text)),
              QString::fromLatin1(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Texts, ExpandBlockNameTest, ::testing::ValuesIn(kExpandCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The plain definition of the expansion: each "_X", left to right, becomes the suffix and the
// number; then each "N_BLOCK" of that becomes the number.
QString ExpandedByDefinition(const QString& text, const QString& suffix, uint32_t number)
{
    const QString digits = QString::number(number);
    QString result;
    // Marks the first character of the source text not yet copied. The search goes on in the
    // source and not in the result, so a mark brought in by the suffix is not expanded again:
    // "_X_X" with suffix "_X" and number 1 gives "_X1_X1".
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(QLatin1String("_X")); at >= 0;
         at = text.indexOf(QLatin1String("_X"), from)) {
        result += text.mid(from, at - from) + suffix + digits;
        from = at + 2;
    }
    result += text.mid(from);
    // This step works on the finished result, so it also finds a mark that the suffix helped to
    // form. "N_X" with suffix "_BLOCK" and number 1 first becomes "N_BLOCK1" and then "11".
    return result.replace(QLatin1String("N_BLOCK"), digits);
}

// Every text of up to four pieces that make, break or overlap the marks.
QStringList MarkMixes()
{
    // Some pieces join into others, such as "_" and "X" into "_X", so the list holds the same text
    // more than once. That costs time but changes no result.
    const QStringList pieces = {"_X", "N_BLOCK", "_", "X", "N", "N_", "_B", "BLOCK", "a"};
    QStringList texts = {QString()};
    // Each round appends one piece to the texts of the round before, which lie between from and
    // to. Starting with the empty text this gives 1 + 9 + 81 + 729 + 6561 = 7381 entries.
    for (qsizetype from = 0, length = 0; length < 4; ++length) {
        // Taken before the inner loops append to the same list; with a live size the round would
        // go on through its own new texts without end.
        const qsizetype to = texts.size();
        for (qsizetype i = from; i < to; ++i) {
            for (const QString& piece : pieces) {
                texts.append(texts.at(i) + piece);
            }
        }
        from = to;
    }
    return texts;
}

// Suffixes that hold marks themselves, or make one with what follows them.
const char* const kMarkSuffixes[] = {"_CH", "_X", "_BLOCK", "N_BLOCK", "", "N", "_B"};

/// Tells what a rule gave for a text in block `number`, and what it should have given.
using TReport = std::function<void(uint32_t number, const QString& given, const QString& expected)>;

/// Runs `check` on every mix of marks under every suffix, in a reading context inside a block with that
/// suffix. The first ten texts whose result differs are reported; the number of all is returned.
int Mismatches(const std::function<void(V7ReadingContext& ctx, const QString& text, const TReport& report)>& check)
{
    const QStringList texts = MarkMixes();
    // One context serves the whole run. The suffix is set here for each round, but the block
    // number is left to check, which must set it before expanding.
    V7ReadingContext ctx;
    ctx.Block.Active = true;
    int differing = 0;
    for (const QString suffix : kMarkSuffixes) {
        ctx.Block.Suffix = suffix;
        for (const QString& text : texts) {
            // The report captures the loop variables by reference, so check may call it only while
            // it runs and must not keep it.
            check(ctx, text, [&](uint32_t number, const QString& given, const QString& expected) {
                // The increment happens for each differing result, so counting goes on after the
                // tenth while the messages stop. Reports are counted and not texts: one text that
                // is wrong under three numbers adds three.
                if (given != expected && ++differing <= 10) {
                    ADD_FAILURE() << "'" << text.toStdString() << "' suffix '" << suffix.toStdString()
                                  << "' block " << number << ": '" << given.toStdString() << "', not '"
                                  << expected.toStdString() << "'";
                }
            });
        }
    }
    return differing;
}

// Every mix of marks, under suffixes that hold marks themselves and numbers longer than the mark.
TEST(V7BlockArraysTest, BlockNamesExpandAsThePlainDefinitionSaysForEveryMixOfMarks)
{
    EXPECT_EQ(Mismatches([](V7ReadingContext& ctx, const QString& text, const TReport& report) {
                  // 12345678 has eight digits against the seven characters of "N_BLOCK", so here
                  // the replacement makes the text longer, while 1 and 12 make it shorter. With
                  // seven suffixes and 7381 texts this is 155001 comparisons.
                  for (const uint32_t number : {1u, 12u, 12345678u}) {
                      ctx.Block.Number = number;
                      report(number, ctx.ExpandBlockName(text),
                             ExpandedByDefinition(text, ctx.Block.Suffix, number));
                  }
              }),
              0);
}

// A pattern worked out once fills in every block's number as expanding the text once, or twice
// as conditions are, does for that block.
TEST(V7BlockArraysTest, BlockNamePatternsGiveWhatTheExpansionGivesForEveryMixOfMarks)
{
    EXPECT_EQ(Mismatches([](V7ReadingContext& ctx, const QString& text, const TReport& report) {
                  // Both patterns are built before the loop over the numbers, so the same object
                  // has to answer for four blocks. The last argument is how many times the text
                  // counts as expanded.
                  const DeviceDescriptionV7Parser::BlockNamePattern once(text, ctx.Block.Suffix, 1);
                  const DeviceDescriptionV7Parser::BlockNamePattern twice(text, ctx.Block.Suffix, 2);
                  for (const uint32_t number : {1u, 12u, 0u, 12345678u}) {
                      ctx.Block.Number = number;
                      const QString digits = QString::number(number);
                      const QString expanded = ctx.ExpandBlockName(text);
                      report(number, once.For(digits), expanded);
                      // A second expansion matters when the suffix holds a mark: with suffix "_X"
                      // and number 1, "_X" becomes "_X1" and then "_X11".
                      report(number, twice.For(digits), ctx.ExpandBlockName(expanded));
                  }
              }),
              0);
}

// Copy n, counted from 0, lies at base + n * size + templateAddress, and each copy must fall
// within 0 to 65535. Thirteen blocks of 10 from 65400 end at 65520, and a template address of 15
// brings that to exactly 65535, while 16 passes it. A negative size counts down, so three blocks
// from 10 would reach -10. Without blocks there is no copy to refuse, whatever the base.
struct TFitCase
{
    const char* name;
    int32_t quantity;
    int32_t base;
    int32_t size;
    uint16_t templateAddress;
    bool fits;
};

// Only a copy that really passes the last address refuses the array.
const TFitCase kFitCases[] = {
    {"ThirteenBlocksFromTheTop", 13, 65400, 10, 0, true}, // the last copy at 65520
    {"FifteenBlocksPass", 15, 65400, 10, 0, false},
    {"TemplateAddressCounts", 13, 65400, 10, 16, false},
    {"LastCopyOnLastAddress", 13, 65400, 10, 15, true},
    {"OneBlockAtTheTop", 1, 65535, 1000, 0, true},
    {"WouldWrap", 2, 65530, 10, 0, false},
    {"NoBlocks", 0, 70000, 1, 0, true},
    {"NegativeQuantityMakesNone", -1, 70000, 1, 0, true},
    {"BelowAddressZero", 1, -5, 1, 0, false},
    {"ShrinkingBlocksStayInside", 3, 100, -10, 0, true},
    {"ShrinkingBlocksPassZero", 3, 10, -10, 0, false},
};

// Prints the row by its name when a case fails.
void PrintTo(const TFitCase& row, std::ostream* out) { *out << row.name; }

class BlockCopiesFitTest : public ::testing::TestWithParam<TFitCase>
{
};

TEST_P(BlockCopiesFitTest, AllowsEveryCopyWithinTheAddresses)
{
    const TFitCase& row = GetParam();
    EXPECT_EQ(
        DeviceDescriptionV7Parser::BlockCopiesFit(row.quantity, row.base, row.size, row.templateAddress),
        row.fits);
}

INSTANTIATE_TEST_SUITE_P(Numbers, BlockCopiesFitTest, ::testing::ValuesIn(kFitCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The registers go in with the last arg call, so a percent sign with a number inside them is not
// taken for a place to fill. All arrays built here share the generic name G; the suffix tells
// their copies apart.
QString BlockArray(const QString& suffix, int quantity, int base, int size, const QString& registers)
{
    return QStringLiteral("<Array><GenericName>G</GenericName><Suffix>%1</Suffix><Quantity>%2</Quantity>"
                          "<BaseAddress>%3</BaseAddress><BlockSize>%4</BlockSize><Registers>%5</Registers>"
                          "</Array>")
        .arg(suffix)
        .arg(quantity)
        .arg(base)
        .arg(size)
        .arg(registers);
}

// Gives the smallest virtual register used here, with nothing but an identifier. The tests use it
// both as a template inside an array and as a direct register.
QString VirtualTemplate(const QString& id)
{
    return QStringLiteral(
               "<R><VirtualInformation><UniqueIdentifier>%1</UniqueIdentifier></VirtualInformation></R>")
        .arg(id);
}

// Keeps together what one read leaves behind, so a test can still look at the error and the
// warnings after a refusal.
struct TGenerated
{
    int code = -1;
    Device device;
    QString error;
    QStringList warnings;
};

TGenerated ReadGenerated(const QString& registers, const QString& arrays)
{
    TGenerated read;
    // The array element is written even when arrays is empty, so a description without block
    // arrays still holds an empty list of them.
    read.code =
        ReadXml(Wrap(registers, QStringLiteral("<RegisterBlockArrays>%1</RegisterBlockArrays>").arg(arrays)),
                read.device, &read.error, &read.warnings);
    return read;
}

// Names HR_T_B1, which no test here writes as a direct register: it exists only as the first copy
// of a template HR_T with suffix "_B".
const QString kProtectionGroup =
    QStringLiteral("<ConfigurationRegisters><ProtectionRegisters><Autentication>HR_T_B1</Autentication>"
                   "<MinimumCharacters>4</MinimumCharacters></ProtectionRegisters></ConfigurationRegisters>");

// The block arrays are found beside Registers, whichever list elements Registers holds.
TEST(V7BlockArraysTest, CopiesAreMadeWithoutAPhysicalRegistersElement)
{
    const TGenerated read =
        ReadGenerated(QStringLiteral("<VirtualRegisters>%1</VirtualRegisters>%2")
                          .arg(VirtualTemplate("VR_A"), kProtectionGroup),
                      BlockArray("_B", 2, 100, 10,
                                 QStringLiteral("<PhysicalRegisters>%1</PhysicalRegisters>")
                                     .arg(Physical("HR_T", "<Address>1</Address>"))));
    ASSERT_EQ(read.code, DeviceDescriptionV7Parser::kReadOk) << read.error.toStdString();
    // The template name HR_T holds no mark, so the suffix and number are put at its end. The
    // physical copies come before the direct virtual register.
    EXPECT_EQ(RegisterIds(read.device), QStringList({"HR_T_B1", "HR_T_B2", "VR_A"}));
    const ProtectionRegisters protection = read.device.GetDeviceRegisters().GetProtectionRegisters();
    // The group is read although the only physical registers are copies; compare
    // ListsLeftUnreadWithoutPhysicalRegistersAreReported, where no array supplies any.
    EXPECT_EQ(protection.GetAutentication(), "HR_T_B1");
    EXPECT_EQ(protection.GetMinimumCharacters(), 4);
    EXPECT_TRUE(read.warnings.isEmpty()) << read.warnings.join(" | ").toStdString();
}

TEST(V7BlockArraysTest, VirtualCopiesAreMadeWithoutAVirtualRegistersElement)
{
    // Here the lists are the other way round: the description has a direct physical register, and
    // the virtual registers come from the array alone.
    const TGenerated read = ReadGenerated(
        QStringLiteral("<PhysicalRegisters>%1</PhysicalRegisters>").arg(Physical("HR_A")),
        BlockArray("_V", 2, 0, 1,
                   QStringLiteral("<VirtualRegisters>%1</VirtualRegisters>").arg(VirtualTemplate("VR_T"))));
    ASSERT_EQ(read.code, DeviceDescriptionV7Parser::kReadOk) << read.error.toStdString();
    EXPECT_EQ(RegisterIds(read.device), QStringList({"HR_A", "VR_T_V1", "VR_T_V2"}));
}

// The device's list is made once with room for all its registers: never grown while they are read,
// and holding no room beyond them.
struct TListCase
{
    const char* name;
    int physical;
    int virtuals;
    // Multiplies both kinds of template; 0 leaves the array out of the description.
    // CopiesOfBothKinds should end with 2 + 1 + 3 * (2 + 1) = 12 registers and ManyOfEach with 40
    // + 30 + 5 * (4 + 3) = 105. Each row needs at least one physical register, or the virtual ones
    // would not be read.
    int quantity;
    int physicalTemplates;
    int virtualTemplates;
};

const TListCase kListCases[] = {
    {"DirectRegistersOnly", 3, 2, 0, 0, 0}, {"PhysicalCopiesOnly", 2, 0, 3, 2, 0},
    {"CopiesOfBothKinds", 2, 1, 3, 2, 1},   {"VirtualCopiesWithoutVirtualRegisters", 4, 0, 5, 0, 3},
    {"ManyOfEach", 40, 30, 5, 4, 3},
};

void PrintTo(const TListCase& row, std::ostream* out) { *out << row.name; }

class DeviceListTest : public ::testing::TestWithParam<TListCase>
{
};

TEST_P(DeviceListTest, IsMadeAtTheSizeItEndsWith)
{
    const TListCase& row = GetParam();
    QString physical;
    for (int i = 0; i < row.physical; ++i) {
        physical += Physical(QStringLiteral("HR_D%1").arg(i), QStringLiteral("<Address>%1</Address>").arg(i));
    }
    QString virtuals;
    for (int i = 0; i < row.virtuals; ++i) {
        virtuals += VirtualTemplate(QStringLiteral("VR_D%1").arg(i));
    }
    QString templates;
    for (int i = 0; i < row.physicalTemplates; ++i) {
        // Template addresses run from 0 to at most 3, so they stay inside a block of 10 and the
        // copies of neighbouring blocks do not share an address.
        templates +=
            Physical(QStringLiteral("HR_T%1").arg(i), QStringLiteral("<Address>%1</Address>").arg(i));
    }
    // From here on the variable holds the template list in its element, with the virtual list
    // added behind it. Both elements are written even when they are empty.
    templates = QStringLiteral("<PhysicalRegisters>%1</PhysicalRegisters>").arg(templates);
    QString virtualTemplates;
    for (int i = 0; i < row.virtualTemplates; ++i) {
        virtualTemplates += VirtualTemplate(QStringLiteral("VR_T%1").arg(i));
    }
    templates += QStringLiteral("<VirtualRegisters>%1</VirtualRegisters>").arg(virtualTemplates);
    const QString arrays = row.quantity > 0 ? BlockArray("_B", row.quantity, 1000, 10, templates) : QString();
    // Both texts go in with a single arg call, so neither is searched for place marks after it has
    // been inserted.
    const TGenerated read = ReadGenerated(QStringLiteral("<PhysicalRegisters>%1</PhysicalRegisters>"
                                                         "<VirtualRegisters>%2</VirtualRegisters>")
                                              .arg(physical, virtuals),
                                          arrays);
    ASSERT_EQ(read.code, DeviceDescriptionV7Parser::kReadOk) << read.error.toStdString();
    const SharedList<CRegister> list = read.device.GetDeviceRegisters().GetRegisters();
    const qsizetype expected =
        row.physical + row.virtuals + row.quantity * (row.physicalTemplates + row.virtualTemplates);
    ASSERT_EQ(list->size(), expected) << RegisterIds(read.device).join(' ').toStdString();
    // A list that grows by appending normally keeps spare room, so an equal capacity shows that
    // the count made beforehand was exact. Too low a count would make the list grow, and too high
    // a one would leave room unused.
    EXPECT_EQ(list->capacity(), expected);
}

INSTANTIATE_TEST_SUITE_P(Descriptions, DeviceListTest, ::testing::ValuesIn(kListCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Copies of a template whose parts name nothing of the block hold its parts, and each copy still
// changes on its own: one given other constraints or another base leaves the rest as they were.
TEST(V7BlockArraysTest, CopiesOfPartsThatNameNoBlockChangeApart)
{
    // Neither expression holds "_X" or "N_BLOCK", so the parts read the same for each block, and
    // the copies may share them until one is changed.
    const QString parts = QStringLiteral(
        "<SpecialDependency><AfterWriteRules><ModificationDependency><SetValueList><S><Expression>HR_A=1"
        "</Expression></S></SetValueList></ModificationDependency></AfterWriteRules></SpecialDependency>"
        "<Constraints><Access><Writable><Expression>HR_A=2</Expression></Writable></Access></Constraints>");
    const QString templates =
        QStringLiteral("<PhysicalRegisters>%1</PhysicalRegisters>"
                       "<VirtualRegisters><R><VirtualInformation><UniqueIdentifier>VR_T"
                       "</UniqueIdentifier></VirtualInformation>%2</R></VirtualRegisters>")
            .arg(Physical("HR_T", "<Address>1</Address>", parts), parts);
    // HR_A carries a Writable that differs from the template's, HR_A=3 against HR_A=2. It is the
    // source of the other constraints given to a copy below.
    TGenerated read = ReadGenerated(QStringLiteral("<PhysicalRegisters>%1</PhysicalRegisters>")
                                        .arg(Physical("HR_A", {},
                                                      "<Constraints><Access><Writable><Expression>HR_A=3"
                                                      "</Expression></Writable></Access></Constraints>")),
                                    BlockArray("_B", 3, 100, 10, templates));
    ASSERT_EQ(read.code, DeviceDescriptionV7Parser::kReadOk) << read.error.toStdString();
    const auto other = FindRegister(read.device, "HR_A");
    ASSERT_TRUE(other);
    // Physical and virtual copies go through the same steps, since both templates were given the
    // same parts.
    for (const char* kind : {"HR_T_B", "VR_T_B"}) {
        std::shared_ptr<CRegister> copies[3];
        for (int n = 0; n < 3; ++n) {
            copies[n] = FindRegister(read.device, QString::fromLatin1(kind) + QString::number(n + 1));
            ASSERT_TRUE(copies[n]) << kind << n + 1;
            EXPECT_EQ(Printed(copies[n]->GetConstraints().GetAccess().GetWritable()), "HR_A=2");
            const auto after = copies[n]->GetSpecialDependency().GetAfterWriteRule();
            // The pointers are checked before the size, and the size before the element below is
            // taken.
            ASSERT_TRUE(after && after->GetSetValueList() && after->GetSetValueList()->size() == 1);
            EXPECT_EQ(Printed(after->GetSetValueList()->at(0)), "HR_A=1");
        }
        // The first copy gets new constraints and the third a new dependency, while the second
        // stays untouched. Each change is then looked for in the two copies that did not get it,
        // so a part changed in place for several copies would show up.
        copies[0]->SetConstraints(other->GetConstraints());
        copies[2]->SetSpecialDependency(SpecialDependency(QStringLiteral("HR_A"), nullptr, nullptr));
        EXPECT_EQ(Printed(copies[0]->GetConstraints().GetAccess().GetWritable()), "HR_A=3") << kind;
        for (const int n : {1, 2}) {
            EXPECT_EQ(Printed(copies[n]->GetConstraints().GetAccess().GetWritable()), "HR_A=2") << kind << n;
        }
        for (const int n : {0, 1}) {
            EXPECT_TRUE(copies[n]->GetSpecialDependency().GetBaseRegister().isEmpty()) << kind << n;
        }
        EXPECT_EQ(copies[2]->GetSpecialDependency().GetBaseRegister(), "HR_A") << kind;
    }
}

// A register read after the block copies takes what it does not state from the one it names as base,
// a copy included: every copy is found under its own name, however it was made.
struct TCopyAsBaseCase
{
    const char* name;
    // The register that VR_USER names as its base.
    const char* base;
    /// What the base's Writable says; null for a base never read, which gives a bare register's.
    const char* writable;
};

void PrintTo(const TCopyAsBaseCase& row, std::ostream* out) { *out << row.name; }

const TCopyAsBaseCase kCopyAsBaseCases[] = {
    {"RenamedCopy", "HR_R_B2", "HR_R_B2=1"},
    {"CopyOfTheFirstBlock", "HR_R_B1", "HR_R_B1=1"},
    // A template naming a base register is read again for each of its copies.
    {"CopyReadForItsBlock", "HR_D_B2", "HR_D_B2=2"},
    {"RegisterBeforeTheCopies", "HR_BASE", "BASE=1"},
    {"BlockNotMade", "HR_R_B3", nullptr},
    {"TemplateName", "HR_R", nullptr},
};

class CopyAsBaseTest : public ::testing::TestWithParam<TCopyAsBaseCase>
{
};

TEST_P(CopyAsBaseTest, LaterRegistersTakeTheirPartsFromACopyNamedAsBase)
{
    // HR_R holds a mark in its condition, so its copies differ: block 2 gives HR_R_B2=1. HR_D
    // names HR_BASE as its base but states its own Writable, so its copy must show HR_D_B2=2 and
    // not the BASE=1 of its base.
    const QString templates =
        QStringLiteral("<PhysicalRegisters>%1%2</PhysicalRegisters>")
            .arg(Physical("HR_R", "<Address>1</Address>",
                          "<Constraints><Access><Writable><Expression>HR_R_X=1</Expression></Writable>"
                          "</Access></Constraints>"),
                 Physical("HR_D", "<Address>2</Address>",
                          "<SpecialDependency><BaseRegister><UniqueIdentifier>HR_BASE</UniqueIdentifier>"
                          "</BaseRegister></SpecialDependency><Constraints><Access><Writable><Expression>"
                          "HR_D_X=2</Expression></Writable></Access></Constraints>"));
    // VR_USER states no constraints, so the Writable it ends up with can only come from the base
    // it names.
    const QString user =
        QStringLiteral("<VirtualRegisters><R><VirtualInformation><UniqueIdentifier>VR_USER</UniqueIdentifier>"
                       "</VirtualInformation><SpecialDependency><BaseRegister><UniqueIdentifier>%1"
                       "</UniqueIdentifier></BaseRegister></SpecialDependency></R></VirtualRegisters>")
            .arg(QLatin1String(GetParam().base));
    // With two blocks HR_R_B3 is never made, and the name HR_R belongs to the template alone. Both
    // rows therefore name a base that is not among the registers.
    const TGenerated read = ReadGenerated(
        QStringLiteral("<PhysicalRegisters>%1</PhysicalRegisters>%2")
            .arg(Physical("HR_BASE", {},
                          "<Constraints><Access><Writable><Expression>BASE=1</Expression></Writable>"
                          "</Access></Constraints>"),
                 user),
        BlockArray("_B", 2, 100, 10, templates));
    ASSERT_EQ(read.code, DeviceDescriptionV7Parser::kReadOk) << read.error.toStdString();
    const auto reader = FindRegister(read.device, "VR_USER");
    ASSERT_TRUE(reader);
    const auto writable = reader->GetConstraints().GetAccess().GetWritable();
    // An unknown base does not refuse the file; the register is kept with the Writable a bare
    // register has.
    if (GetParam().writable == nullptr) {
        EXPECT_TRUE(IsBare(writable)) << Printed(writable).toStdString();
    } else {
        EXPECT_EQ(Printed(writable), GetParam().writable);
    }
}

INSTANTIATE_TEST_SUITE_P(Bases, CopyAsBaseTest, ::testing::ValuesIn(kCopyAsBaseCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Without any physical register the other lists are not read; the log says so.
TEST(V7BlockArraysTest, ListsLeftUnreadWithoutPhysicalRegistersAreReported)
{
    // The registers text is the same as in CopiesAreMadeWithoutAPhysicalRegistersElement, but here
    // no array adds a physical register.
    const TGenerated read = ReadGenerated(QStringLiteral("<VirtualRegisters>%1</VirtualRegisters>%2")
                                              .arg(VirtualTemplate("VR_A"), kProtectionGroup),
                                          QString());
    ASSERT_EQ(read.code, DeviceDescriptionV7Parser::kReadOk) << read.error.toStdString();
    // The read still succeeds; the device is just empty, and the single warning is the only sign
    // of what was passed over.
    EXPECT_TRUE(RegisterIds(read.device).isEmpty());
    ASSERT_EQ(read.warnings.size(), 1);
    EXPECT_TRUE(read.warnings.at(0).contains("VirtualRegisters and ConfigurationRegisters are not read"))
        << read.warnings.at(0).toStdString();
}

TEST(V7BlockArraysTest, ThirteenBlocksOfTenFromTheTopLoad)
{
    // Block 13 lies twelve steps above the base, at 65400 + 12 * 10 = 65520. Judging by the end of
    // a fifteenth block, or by all blocks rounded up, would refuse an array that fits.
    const TGenerated read =
        ReadGenerated(QStringLiteral("<PhysicalRegisters>%1</PhysicalRegisters>").arg(Physical("HR_A")),
                      BlockArray("_B", 13, 65400, 10,
                                 QStringLiteral("<PhysicalRegisters>%1</PhysicalRegisters>")
                                     .arg(Physical("HR_T", "<Address>0</Address>"))));
    ASSERT_EQ(read.code, DeviceDescriptionV7Parser::kReadOk) << read.error.toStdString();
    EXPECT_TRUE(read.warnings.isEmpty()) << read.warnings.join(" | ").toStdString();
    const auto last = FindRegister(read.device, "HR_T_B13");
    ASSERT_TRUE(last);
    EXPECT_EQ(last->GetInformation()->GetAddress(), 65520);
}

// Virtual copies have no address, so no address can refuse them.
TEST(V7BlockArraysTest, VirtualCopiesNearTheTopLoad)
{
    // The third block would lie at 65530 + 2 * 10 = 65550, past the last address. Physical
    // templates with these numbers would be refused; virtual ones must load without a warning.
    const TGenerated read = ReadGenerated(
        QStringLiteral("<PhysicalRegisters>%1</PhysicalRegisters><VirtualRegisters/>").arg(Physical("HR_A")),
        BlockArray("_V", 3, 65530, 10,
                   QStringLiteral("<VirtualRegisters>%1</VirtualRegisters>").arg(VirtualTemplate("VR_T"))));
    ASSERT_EQ(read.code, DeviceDescriptionV7Parser::kReadOk) << read.error.toStdString();
    EXPECT_EQ(RegisterIds(read.device), QStringList({"HR_A", "VR_T_V1", "VR_T_V2", "VR_T_V3"}));
    EXPECT_TRUE(read.warnings.isEmpty()) << read.warnings.join(" | ").toStdString();
}

// More copies than a device has addresses: a damaged file, refused before it fills the memory.
TEST(V7BlockArraysTest, TooManyCopiesRefuseTheFile)
{
    // Two templates and 20000 blocks make 40000 copies in each array, which is below the bound,
    // and 80000 in both together. The file is refused only if the count runs on from one array to
    // the next. A block size of 0 keeps addresses out of the matter.
    const QString templates = QStringLiteral("<VirtualRegisters>%1%2</VirtualRegisters>")
                                  .arg(VirtualTemplate("VR_S"), VirtualTemplate("VR_T"));
    const TGenerated read =
        ReadGenerated(QStringLiteral("<PhysicalRegisters>%1</PhysicalRegisters>").arg(Physical("HR_A")),
                      BlockArray("_V", 20000, 0, 0, templates) + BlockArray("_W", 20000, 0, 0, templates));
    EXPECT_EQ(read.code, DeviceDescriptionV7Parser::kReadRejected);
    EXPECT_TRUE(read.error.contains("more than 65536 block copies")) << read.error.toStdString();
}

// Names the stored description for the base fixture; the tests below look at the device and the
// warnings it holds.
class BlockArraysTest : public TDescriptionTest
{
protected:
    BlockArraysTest()
        : TDescriptionTest("block-arrays.kdd")
    {
    }
};

TEST_F(BlockArraysTest, CopiesFollowTheDirectRegistersInOrder)
{
    // Within an array the copies are grouped by template and not by block: HR_T1 for blocks 1 to 3
    // comes before HR_T2 for block 1. Physical registers and their copies come first, then the
    // virtual ones in the same order.
    EXPECT_EQ(RegisterIds(m_device),
              QStringList({"HR_DIRECT", "HR_PG", "HR_M2", "HR_ID_EXT_MOD_1", "HR_ID_EXT_MOD_2",
                           "HR_CH0_TYPE_EXT_MOD_1", "HR_CH0_TYPE_EXT_MOD_2", "HR_T1_M1", "HR_T1_M2",
                           "HR_T1_M3", "HR_T2_M1", "HR_T2_M2", "HR_T2_M3", "HR_L_X1", "VR_DIRECT",
                           "VR_SUM_EXT_MOD_1", "VR_SUM_EXT_MOD_2"}));
}

TEST_F(BlockArraysTest, AddressesShiftPerBlock)
{
    // The two module blocks lie 100 addresses apart, so the same template stands at 1004 in the
    // first and 1104 in the second.
    EXPECT_EQ(Get("HR_ID_EXT_MOD_1")->GetInformation()->GetAddress(), 1004);
    EXPECT_EQ(Get("HR_ID_EXT_MOD_2")->GetInformation()->GetAddress(), 1104);
    EXPECT_EQ(Get("HR_CH0_TYPE_EXT_MOD_2")->GetInformation()->GetAddress(), 1110);
    EXPECT_EQ(Get("HR_T2_M3")->GetInformation()->GetAddress(), 2041);
    EXPECT_TRUE(Get("HR_T2_M3")->GetInformation()->IsPhysical());
    EXPECT_FALSE(Get("VR_SUM_EXT_MOD_1")->GetInformation()->IsPhysical());
}

TEST_F(BlockArraysTest, NamesInsideCopiesAreExpanded)
{
    const Access access = Get("HR_T1_M2")->GetConstraints().GetAccess();
    EXPECT_EQ(Printed(access.GetWritable()), "HR_A_M2*2+HR_B_M2");
    EXPECT_EQ(Printed(access.GetDisplayable()), "VR_2_SP");
    // A base register name may take only the number of the block, as here, or come out as the name
    // of a direct register, as HR_M2 does in the next check.
    EXPECT_EQ(Get("HR_T1_M3")->GetSpecialDependency().GetBaseRegister(), "HR_PG3");
    EXPECT_EQ(Get("HR_T2_M2")->GetSpecialDependency().GetBaseRegister(), "HR_M2");
    EXPECT_EQ(Printed(Get("HR_L_X1")->GetConstraints().GetAccess().GetWritable()), "HR_L_X1");

    // The composition is reached through VirtualRegister, so the cast must give a register before
    // anything is read from it.
    const auto sum = std::dynamic_pointer_cast<VirtualRegister>(Get("VR_SUM_EXT_MOD_2"));
    ASSERT_TRUE(sum);
    ASSERT_EQ(sum->GetComposition().GetConcatenations()->size(), 1);
    EXPECT_EQ(sum->GetComposition().GetConcatenations()->at(0)->GetRegister(), "HR_SP_EXT_MOD_2");
}

TEST_F(BlockArraysTest, ExternalModuleSelectorIsNumberedOnlyInsideItsCopies)
{
    const auto selectorOf = [](const std::shared_ptr<CRegister>& reg) {
        const auto conditional =
            std::dynamic_pointer_cast<SwitchConditional>(reg->GetConstraints().GetAccess().GetDisplayable());
        return conditional ? conditional->GetSelector().GetText() : QStringLiteral("<none>");
    };
    EXPECT_EQ(selectorOf(Get("HR_CH0_TYPE_EXT_MOD_2")), "HR_CH0_TYPE_EXT_MOD_2");
    // The template kept in the device's block-array list was read outside the external-module copies.
    const auto arrays = m_device.GetRegisterBlockArrays().GetBlockArrays();
    // The sizes are asserted because the next steps take elements by index.
    ASSERT_EQ(arrays->size(), 5);
    const auto templates = arrays->at(0)->GetRegisters().GetRegisters();
    ASSERT_EQ(templates->size(), 2);
    // The stored template keeps its own selector text: making the copies must not write a block's
    // number back into it.
    EXPECT_EQ(selectorOf(templates->at(1)), "HR_CH0_TYPE");
}

TEST_F(BlockArraysTest, ArrayPastTheLastAddressIsRefusedAndTheFileKept)
{
    for (const QString& id : RegisterIds(m_device)) {
        EXPECT_FALSE(id.startsWith("HR_WRAP")) << id.toStdString();
        EXPECT_FALSE(id.startsWith("HR_NONE")) << id.toStdString();
    }
    // Two arrays end up without blocks, as the quantities below show, but only one of them may
    // cause a warning.
    ASSERT_EQ(m_warnings.size(), 1);
    EXPECT_TRUE(m_warnings.at(0).contains("RegisterBlockArrays/Array[4]"));
    const auto arrays = m_device.GetRegisterBlockArrays().GetBlockArrays();
    // A refused array stays in the device's list with its quantity set to 0, so the arrays around
    // it keep their places. The one at index 1 still has its three blocks.
    EXPECT_EQ(arrays->at(3)->GetQuantity(), 0);
    EXPECT_EQ(arrays->at(4)->GetQuantity(), 0);
    EXPECT_EQ(arrays->at(1)->GetQuantity(), 3);
    EXPECT_EQ(arrays->at(1)->GetSuffix(), "_M");
}
} // namespace

namespace {
// A block array may itself hold block arrays: their copies count against the same bound.
TEST(V7BlockArraysTest, CopiesOfBlockArraysInsideBlockArraysCountToo)
{
    // The template address is 0 and the inner blocks have base and size 0, so no address can
    // refuse the arrays; only the number of copies is left to do it.
    const QString templates = QStringLiteral("<PhysicalRegisters>%1</PhysicalRegisters>")
                                  .arg(Physical("HR_T", "<Address>0</Address>"));
    QString outer = BlockArray("_A", 1, 0, 1, templates);
    // The inner list is inserted just before the closing tag of the outer array, which BlockArray
    // puts at the very end of its text.
    outer.insert(outer.size() - int(QStringLiteral("</Array>").size()),
                 QStringLiteral("<RegisterBlockArrays>%1</RegisterBlockArrays>")
                     .arg(BlockArray("_N", 40000, 0, 0, templates)));
    // One outer array with its 40000 inner copies stays below the bound. Written twice, the inner
    // copies come to 80000, so the file is refused only if the copies inside both are added up.
    const TGenerated read = ReadGenerated(
        QStringLiteral("<PhysicalRegisters>%1</PhysicalRegisters>").arg(Physical("HR_A")), outer + outer);
    EXPECT_EQ(read.code, DeviceDescriptionV7Parser::kReadRejected);
    EXPECT_TRUE(read.error.contains("more than 65536 block copies")) << read.error.toStdString();
}
} // namespace

namespace {
// A template is read once and each copy renamed from it: every copy holds what reading its template
// for its block gives. The dump was written by a reader that read the template again for each copy.
// The description holds names that are prefixes of others and names inside longer identifiers, marks
// in conditions, selectors, cases, formulas, exponents, rules and Signed, external-module selectors
// at several depths, templates with base registers, one whose information does not convert and one
// that warns.
TEST(V7BlockArraysTest, CopiesHoldWhatReadingTheTemplateForTheirBlockGives)
{
    // The dumper collects the lines of the whole folder before they are compared, so a difference
    // shows up even in a part of a copy that the tests above do not look at.
    ModelDump::TDumper dumper;
    ModelDump::DumpFolder(dumper, TestSupport::FixturePath(QStringLiteral("blocks")));
    ModelDump::ExpectFixtureLines(dumper.Lines, QStringLiteral("blocks/renamed-copies.dump"),
                                  "ORVALIS_WRITE_BLOCK_COPIES_DUMP", 100);
}
} // namespace
