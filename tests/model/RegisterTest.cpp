/*
 * Checks how registers hold their information record and their other parts, and how long each of
 * these lives. Records are shared by pointer, so a copy of a PhysicalRegister sees later changes
 * to the record. The parts behave as values, even where several registers start from one shared
 * set. PhysicalRegister::Make puts register and record in one allocation, so whoever holds either
 * keeps both in memory. Further tests make thousands of such registers on one or two threads and
 * count the memory pieces still held. The rest check that constructors, copies and assignments of
 * records keep each field.
 */
#include "model/Register.h"

#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <typeinfo>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {
TEST(RegisterTest, DefaultPhysicalRegisterHasDefaultInformation)
{
    const PhysicalRegister physical;
    const std::shared_ptr<RegisterInformation> information = physical.GetInformation();
    ASSERT_NE(information, nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<PhysicalInformation>(information), nullptr);
    EXPECT_TRUE(information->GetUniqueIdentifier().isEmpty());
    EXPECT_TRUE(information->GetMnemonic().isEmpty());
    EXPECT_TRUE(information->GetReadCommand().isEmpty());
    EXPECT_EQ(information->GetAddress(), 0);
    EXPECT_FALSE(information->GetDirectAccess());
    // One of the values that don't start at zero or empty: a default record has a concatenation
    // size of 4.
    EXPECT_EQ(information->GetSizeConcatenation(), 4);
    EXPECT_TRUE(information->IsPhysical());
    EXPECT_FALSE(information->GetAlwaysWrites());
    // The sign statement exists from the start with an empty text, so it can be read without a
    // null check.
    ASSERT_NE(information->GetSigned(), nullptr);
    EXPECT_TRUE(information->GetSigned()->ToString().isEmpty());
}

TEST(RegisterTest, BareRegisterNeverHandsOutANullRecord)
{
    // A plain CRegister stores no record of its own and answers with a default one, which doesn't
    // count as physical.
    const CRegister bare;
    const std::shared_ptr<RegisterInformation> information = bare.GetInformation();
    ASSERT_NE(information, nullptr);
    EXPECT_TRUE(information->GetUniqueIdentifier().isEmpty());
    EXPECT_EQ(information->GetAddress(), 0);
    EXPECT_FALSE(information->IsPhysical());
    EXPECT_EQ(std::dynamic_pointer_cast<PhysicalInformation>(information), nullptr);
}

TEST(RegisterTest, BareRegisterIgnoresChangesToItsInformation)
{
    CRegister bare;
    // The new record is dropped. Had it been stored, the check on the next line would find a
    // physical one.
    bare.SetInformation(std::make_shared<PhysicalInformation>());
    EXPECT_FALSE(bare.GetInformation()->IsPhysical());

    // A caller writing into the record it was handed must not leak into later lookups.
    bare.GetInformation()->SetUniqueIdentifier(QStringLiteral("HR_LEAK"));
    EXPECT_TRUE(bare.GetInformation()->GetUniqueIdentifier().isEmpty());
    // Another register is asked too, which would reveal a default record shared by all plain
    // registers and changed through one of them.
    EXPECT_TRUE(CRegister().GetInformation()->GetUniqueIdentifier().isEmpty());
}

TEST(RegisterTest, SetInformationReplacesTheRecordAndIgnoresNull)
{
    PhysicalRegister physical;
    const auto replacement = std::make_shared<PhysicalInformation>();
    replacement->SetUniqueIdentifier(QStringLiteral("HR_M1_TYPE"));
    physical.SetInformation(replacement);
    EXPECT_EQ(physical.GetInformation(), replacement);
    // Null is ignored and the record from before stays. That way GetInformation can be used
    // without a null check after such a call.
    physical.SetInformation(nullptr);
    EXPECT_EQ(physical.GetInformation(), replacement);
}

TEST(RegisterTest, PartsAreCopiedButShareTheirStatements)
{
    const auto writable = std::make_shared<Expression>(QStringLiteral("HR_EN = 1"));
    PhysicalRegister physical;
    // Constraints takes five statements and the first is the writable one. The others may be null.
    physical.SetConstraints(Constraints(writable, nullptr, nullptr, nullptr, nullptr));
    const Constraints copy = physical.GetConstraints();
    EXPECT_EQ(copy.GetAccess().GetWritable(), writable);

    // The statement is changed in place, and the register sees it because it holds the same
    // object. Replacing a part separates registers from each other, but editing a statement
    // reaches all that hold it.
    writable->SetText(QStringLiteral("HR_EN = 0"));
    EXPECT_EQ(physical.GetConstraints().GetAccess().GetWritable()->ToString(), QStringLiteral("HR_EN = 0"));
}

// Every way a register gets its parts: some share one record with other registers until changed.
struct TPartsCase
{
    const char* name;
    // A function and not a finished register, since the tests need several registers made in the
    // same way.
    std::function<std::shared_ptr<CRegister>()> make;
};

// One set of parts for the whole run, used by all the sharing cases. If a setter wrote into it
// instead of giving the register its own set first, the change would show in registers made later,
// even in other tests.
const std::shared_ptr<RegisterParts>& SharedParts()
{
    static const std::shared_ptr<RegisterParts> parts = std::make_shared<RegisterParts>();
    return parts;
}

// The rows pass null for the record and for the parts in places, so constructors and Make must put
// defaults there. The cases differ in who owns the parts, and the tests expect the same behaviour
// from all of them.
const TPartsCase kPartsCases[] = {
    {"Bare", [] { return std::make_shared<CRegister>(); }},
    {"DefaultPhysical", [] { return std::make_shared<PhysicalRegister>(); }},
    {"PhysicalWithItsParts",
     [] {
         return std::make_shared<PhysicalRegister>(nullptr, SpecialDependency(), Constraints(),
                                                   VisualFormatting());
     }},
    {"PhysicalSharingParts", [] { return std::make_shared<PhysicalRegister>(nullptr, SharedParts()); }},
    {"OneAllocationWithItsParts",
     [] {
         return PhysicalRegister::Make(PhysicalInformation(), SpecialDependency(), Constraints(),
                                       VisualFormatting());
     }},
    {"OneAllocationSharingParts",
     [] { return PhysicalRegister::Make(PhysicalInformation(), SharedParts()); }},
    {"OneAllocationDefaultParts", [] { return PhysicalRegister::Make(PhysicalInformation(), nullptr); }},
    {"VirtualSharingParts",
     [] { return std::make_shared<VirtualRegister>(nullptr, SharedParts(), Composition()); }},
};

void PrintTo(const TPartsCase& row, std::ostream* out) { *out << row.name; }

class RegisterPartsTest : public ::testing::TestWithParam<TPartsCase>
{
protected:
    // Replaces all three parts, so each setter has to separate the register from a shared set
    // without help from the others.
    static void Change(CRegister& reg, const std::shared_ptr<Statement>& writable)
    {
        reg.SetConstraints(Constraints(writable, nullptr, nullptr, nullptr, nullptr));
        reg.SetSpecialDependency(SpecialDependency(QStringLiteral("HR_BASE"), nullptr, nullptr));
        reg.SetVisualFormatting(
            VisualFormatting(TypeConversion(QStringLiteral("int"), QStringLiteral("float")),
                             ValueTransformation(), nullptr, nullptr, AffixAppend()));
    }

    // The writable statement is compared by pointer, which ties the result to this very change and
    // not to one with an equal text.
    static bool HoldsChange(const CRegister& reg, const std::shared_ptr<Statement>& writable)
    {
        return reg.GetConstraints().GetAccess().GetWritable() == writable &&
               reg.GetSpecialDependency().GetBaseRegister() == QStringLiteral("HR_BASE") &&
               reg.GetVisualFormatting().GetTypeConversion().GetTargetType() == QStringLiteral("float");
    }

    // Covers two of the three parts. The writable statement is left out, and a test that needs it
    // compares it separately.
    static bool Untouched(const CRegister& reg)
    {
        return reg.GetSpecialDependency().GetBaseRegister().isEmpty() &&
               reg.GetVisualFormatting().GetTypeConversion().GetTargetType().isEmpty();
    }
};

TEST_P(RegisterPartsTest, ChangingOneRegisterReachesNoOther)
{
    // Both registers are made before the change, so in the sharing cases they point at the same
    // parts when it happens.
    const auto first = GetParam().make();
    const auto second = GetParam().make();
    const auto writable = std::make_shared<Expression>(QStringLiteral("HR_EN = 1"));
    Change(*first, writable);
    EXPECT_TRUE(HoldsChange(*first, writable));
    EXPECT_TRUE(Untouched(*second));
    EXPECT_NE(second->GetConstraints().GetAccess().GetWritable(), writable);
    // A register made after the change is checked as well. It would show the new values if the
    // shared set itself had been altered.
    EXPECT_TRUE(Untouched(*GetParam().make()));
}

TEST_P(RegisterPartsTest, ACopyAndItsOriginalChangeApart)
{
    auto original = GetParam().make();
    // Copies into a plain CRegister whatever kind the original is, so just the base part is taken:
    // the special dependency, constraints and formatting, but no record.
    CRegister copy(*original);
    const auto writable = std::make_shared<Expression>(QStringLiteral("HR_EN = 1"));
    Change(copy, writable);
    EXPECT_TRUE(HoldsChange(copy, writable));
    EXPECT_TRUE(Untouched(*original));

    // The same by assignment, with the change now made to the original. Separation has to work in
    // both directions.
    CRegister assigned;
    assigned = *original;
    Change(*original, writable);
    EXPECT_TRUE(Untouched(assigned));
    // What the copy took stays valid after the original is gone.
    CRegister kept(*original);
    // The weak pointer proves that the original is really gone before the copy is read. A plain
    // CRegister copy takes no record and so doesn't hold on to the allocation either.
    const std::weak_ptr<CRegister> watch = original;
    original.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(HoldsChange(kept, writable));
}

// Each row runs through both tests above, so a new way of making registers needs just one more row
// to be covered.
INSTANTIATE_TEST_SUITE_P(Kinds, RegisterPartsTest, ::testing::ValuesIn(kPartsCases),
                         [](const auto& row) { return std::string(row.param.name); });

// A register made in one allocation with its record: the record handed out keeps that allocation
// alive, and nothing keeps it alive once both are let go.
TEST(RegisterTest, RecordOfARegisterInOneAllocationOutlivesTheRegister)
{
    // Built on the stack and then moved into the allocation that Make creates for register and
    // record together.
    PhysicalInformation record;
    record.SetUniqueIdentifier(QStringLiteral("HR_KEPT"));
    auto reg = PhysicalRegister::Make(std::move(record), nullptr);
    // Watches the allocation without keeping it alive.
    const std::weak_ptr<PhysicalRegister> watch = reg;
    auto information = reg->GetInformation();
    // Two calls give the same record, unlike those of a plain register.
    EXPECT_EQ(information, reg->GetInformation());
    EXPECT_NE(std::dynamic_pointer_cast<PhysicalInformation>(information), nullptr);
    reg.reset();
    // The register pointer is gone, but the record pointer counts as an owner of the whole
    // allocation. Holding on to one small record therefore keeps the complete register in memory.
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(information->GetUniqueIdentifier(), QStringLiteral("HR_KEPT"));
    information->SetAddress(7);
    EXPECT_EQ(information->GetAddress(), 7);
    // This was the last owner, so the allocation must go now. If register and record owned each
    // other, it would stay.
    information.reset();
    EXPECT_TRUE(watch.expired());
}

// Registers made one after another share larger pieces of memory: what is kept of them stays whole
// when the rest is let go and that memory is used again, and each piece goes back once nothing of
// it is held, whichever thread lets its last register go.
std::shared_ptr<PhysicalRegister> Numbered(int number)
{
    PhysicalInformation record;
    record.SetUniqueIdentifier(QStringLiteral("HR_%1").arg(number));
    record.SetMnemonic(QStringLiteral("M%1").arg(number));
    record.SetAddress(static_cast<uint16_t>(number));
    // Text, address and base register all carry the number, so a mix-up between two registers or
    // overwritten memory shows in at least one of them. Numbers stay below 65536 here, so the
    // address doesn't wrap.
    return PhysicalRegister::Make(
        std::move(record), SpecialDependency(QStringLiteral("HR_BASE%1").arg(number), nullptr, nullptr),
        Constraints(), VisualFormatting());
}

// Compares the record and the parts, since both could be damaged if the memory under a register
// were reused too early. It reads the record in place through Information and takes no share in
// it.
bool HoldsNumber(const CRegister& reg, int number)
{
    const RegisterInformation& record = reg.Information();
    return record.GetUniqueIdentifier() == QStringLiteral("HR_%1").arg(number) &&
           record.GetMnemonic() == QStringLiteral("M%1").arg(number) &&
           record.GetAddress() == static_cast<uint16_t>(number) &&
           reg.GetSpecialDependency().GetBaseRegister() == QStringLiteral("HR_BASE%1").arg(number);
}

// Fills memory that was let go with other bytes, so that a register read from it reads wrong.
std::vector<std::unique_ptr<char[]>> UseMemoryAgain()
{
    // The buffers are returned so that the caller keeps them. If they were freed here, the memory
    // could be handed out again before the checks run.
    std::vector<std::unique_ptr<char[]>> filled;
    // Sizes grow by a quarter: 16, 20, 25, 31, 38 and so on up to 40000. Eight blocks of each make
    // it likely that freed memory of whatever size is taken again.
    for (std::size_t size = 16; size <= 40000; size += size / 4) {
        for (int i = 0; i < 8; ++i) {
            filled.emplace_back(new char[size]);
            std::memset(filled.back().get(), '#', size);
        }
    }
    return filled;
}

TEST(RegisterTest, RegistersKeptOutOfManyStayWholeWhenTheRestIsLetGo)
{
    // Other tests may have left a piece in use, so the count is compared with this value and not
    // with zero.
    const std::size_t heldBefore = PhysicalRegister::BlockPiecesHeld();
    constexpr int kCount = 3000;
    std::vector<std::shared_ptr<PhysicalRegister>> made;
    for (int i = 0; i < kCount; ++i) {
        made.push_back(Numbered(i));
    }
    std::vector<std::pair<int, std::shared_ptr<PhysicalRegister>>> kept;
    std::vector<std::pair<int, std::shared_ptr<RegisterInformation>>> records;
    for (int i = 0; i < kCount; ++i) {
        // Of 3000 registers this keeps 31 whole: the multiples of 101 from 0 to 2929, and the last
        // one. They lie scattered, so that many pieces hold one survivor among released
        // neighbours.
        if (i % 101 == 0 || i == kCount - 1) {
            kept.emplace_back(i, made[i]);
        } else if (i % 103 == 0) {
            // For the 29 multiples of 103 from 103 to 2987 just the record is kept, which must
            // hold the memory as well as a register does.
            records.emplace_back(i, made[i]->GetInformation());
        }
    }
    // Drops the remaining references. What kept and records hold must survive this.
    made.clear();
    const auto filled = UseMemoryAgain();
    // The second round is numbered from 3000 on. If a new register were placed over one still
    // held, the old number would no longer match.
    for (int i = 0; i < kCount; ++i) {
        made.push_back(Numbered(kCount + i));
    }
    for (const auto& [number, reg] : kept) {
        EXPECT_TRUE(HoldsNumber(*reg, number)) << number;
    }
    for (const auto& [number, record] : records) {
        EXPECT_EQ(record->GetUniqueIdentifier(), QStringLiteral("HR_%1").arg(number));
        EXPECT_EQ(record->GetAddress(), number);
    }
    for (int i = 0; i < kCount; ++i) {
        EXPECT_TRUE(HoldsNumber(*made[i], kCount + i)) << kCount + i;
    }
    // All three containers have to be emptied before counting, since a single register or record
    // left over would hold its piece.
    kept.clear();
    records.clear();
    made.clear();
    // At most the piece this thread goes on cutting from is still held.
    EXPECT_LE(PhysicalRegister::BlockPiecesHeld(), heldBefore + 1);
}

TEST(RegisterTest, RegistersLetGoOnAnotherThreadWhileTheirsGoesOnMakingGiveTheirMemoryBack)
{
    // Taken before the thread starts, so the maker's pieces are not part of it.
    const std::size_t heldBefore = PhysicalRegister::BlockPiecesHeld();
    constexpr int kCount = 4000;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::shared_ptr<PhysicalRegister>> handedOver;
    bool done = false;
    // Used by the maker alone until join, and by this thread after it, so it needs no lock.
    std::vector<std::pair<int, std::shared_ptr<PhysicalRegister>>> keptByMaker;
    std::thread maker([&] {
        for (int i = 0; i < kCount; ++i) {
            auto reg = Numbered(i);
            // Even numbers are handed over. Of the odd ones, the multiples of 3 are kept, 667 in
            // all from 3 to 3999, and the rest, such as 1, 5 and 7, are dropped at the end of
            // their round. Each piece thus holds registers with three different fates.
            if (i % 2 == 0) {
                const std::lock_guard lock(mutex);
                handedOver.push_back(std::move(reg));
                changed.notify_one();
            } else if (i % 3 == 0) {
                keptByMaker.emplace_back(i, std::move(reg));
            }
            // The others are let go at once, here.
        }
        // The flag is set under the mutex. Otherwise the other thread could test the condition,
        // miss the change and then wait for a signal that had already been given.
        const std::lock_guard lock(mutex);
        done = true;
        changed.notify_one();
    });
    // The even ones are let go here while the maker still cuts from the pieces they lie in.
    int letGo = 0;
    for (;;) {
        // Declared inside the loop, so each batch is let go at the end of its round, on this
        // thread and after the lock is released.
        std::vector<std::shared_ptr<PhysicalRegister>> taken;
        {
            std::unique_lock lock(mutex);
            // The condition is tested before waiting and after each wake-up, so a signal sent too
            // early or a wake-up without cause does no harm.
            changed.wait(lock, [&] { return done || !handedOver.empty(); });
            // Swapping empties the shared list in one short step, so the maker is not held up
            // while the batch is checked.
            taken.swap(handedOver);
            // Both conditions are needed: with done alone, a last batch that arrived together with
            // the flag would be thrown away unchecked.
            if (taken.empty() && done) {
                break;
            }
        }
        for (const auto& reg : taken) {
            // There is one maker and the list keeps its order, so the registers arrive as 0, 2, 4
            // and so on. The one counted as letGo carries the number 2 * letGo.
            EXPECT_TRUE(HoldsNumber(*reg, 2 * letGo)) << 2 * letGo;
            ++letGo;
        }
    }
    // After this the maker's list may be read, and the thread no longer holds a piece to cut from.
    maker.join();
    EXPECT_EQ(letGo, kCount / 2);
    const auto filled = UseMemoryAgain();
    for (const auto& [number, reg] : keptByMaker) {
        EXPECT_TRUE(HoldsNumber(*reg, number)) << number;
    }
    // The registers kept by the maker still occupy pieces, although the thread that made them has
    // ended.
    EXPECT_GT(PhysicalRegister::BlockPiecesHeld(), heldBefore);
    keptByMaker.clear();
    // Exactly the old count is expected, with no allowance of one piece as in the test before:
    // this thread made no registers here, and the maker is gone.
    EXPECT_EQ(PhysicalRegister::BlockPiecesHeld(), heldBefore);
}

// A copy of a register made in one allocation with its record, made either way.
struct TCopyCase
{
    const char* name;
    // Returns a full PhysicalRegister, so the record is part of the copy. The CRegister copies
    // tested earlier leave it out.
    std::function<std::shared_ptr<PhysicalRegister>(const PhysicalRegister&)> copy;
};

// The assigned copy starts with a default record of its own, which the assignment has to replace
// with the original's.
const TCopyCase kCopyCases[] = {
    {"Constructed",
     [](const PhysicalRegister& original) { return std::make_shared<PhysicalRegister>(original); }},
    {"Assigned",
     [](const PhysicalRegister& original) {
         auto copy = std::make_shared<PhysicalRegister>();
         *copy = original;
         return copy;
     }},
};

void PrintTo(const TCopyCase& row, std::ostream* out) { *out << row.name; }

class RegisterCopyTest : public ::testing::TestWithParam<TCopyCase>
{
};

TEST_P(RegisterCopyTest, SharesTheRecordAndOutlivesTheOriginal)
{
    PhysicalInformation record;
    record.SetUniqueIdentifier(QStringLiteral("HR_A"));
    const auto writable = std::make_shared<Expression>(QStringLiteral("HR_EN = 1"));
    auto original =
        PhysicalRegister::Make(std::move(record), SpecialDependency(),
                               Constraints(writable, nullptr, nullptr, nullptr, nullptr), VisualFormatting());
    const auto copy = GetParam().copy(*original);
    // The pointers are equal: copying a register doesn't duplicate its record. A caller who wants
    // to change the copy's record alone must first give it a new one with SetInformation.
    EXPECT_EQ(copy->GetInformation(), original->GetInformation());
    original->GetInformation()->SetMnemonic(QStringLiteral("SEEN"));
    EXPECT_EQ(copy->GetInformation()->GetMnemonic(), QStringLiteral("SEEN"));

    // The copy holds the original's record, and with it the allocation the record lives in.
    const std::weak_ptr<PhysicalRegister> watch = original;
    original.reset();
    // The variable original is empty now, but its allocation lives on because the copy owns a
    // share of it through the record.
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(copy->GetInformation()->GetUniqueIdentifier(), QStringLiteral("HR_A"));
    // The parts were copied too, and still lead to the statement passed to Make.
    EXPECT_EQ(copy->GetConstraints().GetAccess().GetWritable(), writable);
}

INSTANTIATE_TEST_SUITE_P(Ways, RegisterCopyTest, ::testing::ValuesIn(kCopyCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(RegisterTest, ReplacingTheRecordOfARegisterInOneAllocationKeepsTheOldOneValid)
{
    PhysicalInformation record;
    record.SetUniqueIdentifier(QStringLiteral("HR_OLD"));
    auto reg = PhysicalRegister::Make(std::move(record), nullptr);
    // Taken before the replacement, so this pointer refers to the record inside the register's own
    // allocation.
    const auto old = reg->GetInformation();
    const auto replacement = std::make_shared<PhysicalInformation>();
    replacement->SetUniqueIdentifier(QStringLiteral("HR_NEW"));
    reg->SetInformation(replacement);
    // Null after a real replacement changes nothing: the register doesn't fall back to its first
    // record.
    reg->SetInformation(nullptr);
    EXPECT_EQ(reg->GetInformation(), replacement);
    // With the register gone, each record depends on its own holder: the old one on the shared
    // allocation, the new one on its separate one.
    reg.reset();
    EXPECT_EQ(old->GetUniqueIdentifier(), QStringLiteral("HR_OLD"));
    EXPECT_EQ(replacement->GetUniqueIdentifier(), QStringLiteral("HR_NEW"));
}

// Registers of each kind, as readers and module builders make them; the record each should answer.
struct TInformationCase
{
    const char* name;
    std::function<std::shared_ptr<CRegister>()> make;
    // The identifier expected from the record. It is empty for the plain register, which has none
    // of its own.
    const char* identifier;
};

// Passes no parts, so Make supplies the default ones. The tests that use this look at the record
// alone.
std::shared_ptr<PhysicalRegister> MadeInOneAllocation(const char* identifier)
{
    PhysicalInformation record;
    record.SetUniqueIdentifier(QString::fromLatin1(identifier));
    return PhysicalRegister::Make(std::move(record), nullptr);
}

// In the copy case the original is a temporary that is destroyed as soon as the copy is made, so
// its record is reached through the copy alone. The replaced case checks that reading in place
// follows the new record and not the one built into the allocation.
const TInformationCase kInformationCases[] = {
    {"Bare", [] { return std::make_shared<CRegister>(); }, ""},
    {"InOneAllocation", [] { return MadeInOneAllocation("HR_BLOCK"); }, "HR_BLOCK"},
    {"InOneAllocationReplaced",
     [] {
         auto reg = MadeInOneAllocation("HR_OLD");
         auto replacement = std::make_shared<PhysicalInformation>();
         replacement->SetUniqueIdentifier(QStringLiteral("HR_NEW"));
         reg->SetInformation(replacement);
         return reg;
     },
     "HR_NEW"},
    {"CopyOfOneInOneAllocation",
     [] { return std::make_shared<PhysicalRegister>(*MadeInOneAllocation("HR_COPIED")); }, "HR_COPIED"},
    {"PhysicalWithOwnRecord",
     [] {
         auto record = std::make_shared<PhysicalInformation>();
         record->SetUniqueIdentifier(QStringLiteral("HR_OWN"));
         return std::make_shared<PhysicalRegister>(record, nullptr);
     },
     "HR_OWN"},
    {"Virtual",
     [] {
         // The texts are filled in by field name here, instead of through the long list of
         // arguments used further down.
         VirtualTexts texts;
         texts.uniqueIdentifier = QStringLiteral("VR_OWN");
         return std::make_shared<VirtualRegister>(std::make_shared<VirtualInformation>(std::move(texts)),
                                                  nullptr, Composition());
     },
     "VR_OWN"},
};

void PrintTo(const TInformationCase& row, std::ostream* out) { *out << row.name; }

class RegisterInformationInPlaceTest : public ::testing::TestWithParam<TInformationCase>
{
};

// The record read in place is the very one GetInformation hands out, of the same kind.
TEST_P(RegisterInformationInPlaceTest, IsTheRecordGetInformationAnswers)
{
    const std::shared_ptr<CRegister> reg = GetParam().make();
    // A reference without ownership. It is valid while reg lives and its record is not replaced,
    // and both hold until the end of this test.
    const RegisterInformation& inPlace = reg->Information();
    EXPECT_EQ(inPlace.GetUniqueIdentifier(), QString::fromLatin1(GetParam().identifier));
    const std::shared_ptr<RegisterInformation> handed = reg->GetInformation();
    // Applied to a reference, typeid gives the type of the actual object. Comparing the two shows
    // that both ways lead to the same kind of record.
    const RegisterInformation& handedRecord = *handed;
    EXPECT_EQ(typeid(inPlace), typeid(handedRecord));
    // The plain register is treated apart because its two answers are different objects, so
    // comparing addresses would fail there.
    if (std::string(GetParam().name) == "Bare") {
        // A bare register hands out a new record each time; the one read in place is never changed.
        handed->SetUniqueIdentifier(QStringLiteral("HR_LEAK"));
        EXPECT_TRUE(reg->Information().GetUniqueIdentifier().isEmpty());
        EXPECT_NE(inPlace.SignedStatement(), nullptr);
    } else {
        // Same address, so nothing was copied on either way. A change through the pointer shows in
        // the reference too.
        EXPECT_EQ(&inPlace, handed.get());
        EXPECT_EQ(inPlace.SignedStatement(), handed->SignedStatement());
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, RegisterInformationInPlaceTest, ::testing::ValuesIn(kInformationCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(RegisterTest, VirtualRegisterKeepsItsInformationAndComposition)
{
    // Fifteen texts in a row could be swapped without the compiler noticing. The ones read back
    // below are all different for that reason.
    const auto information = std::make_shared<VirtualInformation>(
        QStringLiteral("VR_IP"), QStringLiteral("IP"), QStringLiteral("Address"), QStringLiteral("d"),
        QStringLiteral("0"), QStringLiteral("attr"), QStringLiteral("1"), QStringLiteral("hide"),
        QStringLiteral("IPV4"), QStringLiteral("file"), QStringLiteral("ce"), QStringLiteral("cn"),
        QStringLiteral("cs"), QStringLiteral("cd"), QStringLiteral("cm"));
    auto parts = MakeSharedList<Concatenation>();
    parts->append(
        std::make_shared<Concatenation>(QStringLiteral("HR_IP1"), Expression(QStringLiteral("VALUE"))));
    parts->append(
        std::make_shared<Concatenation>(QStringLiteral("HR_IP2"), Expression(QStringLiteral("VALUE"))));
    const VirtualRegister reg(information, SpecialDependency(), Constraints(), Composition(parts),
                              VisualFormatting());

    // GetInformation returns the base type, and the getters special to virtual registers need the
    // cast. Its success also shows that the record kept its kind.
    const auto stored = std::dynamic_pointer_cast<VirtualInformation>(reg.GetInformation());
    ASSERT_NE(stored, nullptr);
    EXPECT_FALSE(stored->IsPhysical());
    EXPECT_EQ(stored->GetUniqueIdentifier(), QStringLiteral("VR_IP"));
    EXPECT_EQ(stored->GetRegisterAttribute(), QStringLiteral("attr"));
    EXPECT_EQ(stored->GetStringConcatenation(), QStringLiteral("1"));
    EXPECT_EQ(stored->GetHideText(), QStringLiteral("hide"));
    EXPECT_EQ(stored->GetFormat(), QStringLiteral("IPV4"));
    EXPECT_EQ(stored->GetCertMaxSize(), QStringLiteral("cm"));
    // A virtual record has no read command, yet the base getter still answers, with an empty text.
    // The concatenation size is the default of 4.
    EXPECT_TRUE(stored->GetReadCommand().isEmpty());
    EXPECT_EQ(stored->GetSizeConcatenation(), 4);
    // The composition keeps the list it was given, in the same order, so the second part is still
    // HR_IP2.
    ASSERT_EQ(reg.GetComposition().GetConcatenations(), parts);
    EXPECT_EQ(parts->at(1)->GetRegister(), QStringLiteral("HR_IP2"));
}

TEST(RegisterInformationTest, PhysicalMemberwiseConstructorKeepsTheOrder)
{
    const auto isSigned = std::make_shared<Expression>(QStringLiteral("1"));
    // Each text is different, so an exchanged pair would show. The address 40001 lies above 32767
    // and would turn negative if it were held in a signed 16-bit number.
    const PhysicalInformation information(QStringLiteral("HR_A"), 40001, true, QStringLiteral("mn"),
                                          QStringLiteral("name"), QStringLiteral("desc"), QStringLiteral("5"),
                                          QStringLiteral("3"), QStringLiteral("6"), QStringLiteral("fmt"),
                                          isSigned, QStringLiteral("attr"), 2, true);
    EXPECT_EQ(information.GetUniqueIdentifier(), QStringLiteral("HR_A"));
    EXPECT_EQ(information.GetAddress(), 40001);
    EXPECT_TRUE(information.GetDirectAccess());
    EXPECT_EQ(information.GetMnemonic(), QStringLiteral("mn"));
    EXPECT_EQ(information.GetExpandedName(), QStringLiteral("name"));
    EXPECT_EQ(information.GetDescription(), QStringLiteral("desc"));
    EXPECT_EQ(information.GetDefaultValue(), QStringLiteral("5"));
    EXPECT_EQ(information.GetReadCommand(), QStringLiteral("3"));
    EXPECT_EQ(information.GetWriteCommand(), QStringLiteral("6"));
    EXPECT_EQ(information.GetStringFormat(), QStringLiteral("fmt"));
    // The statement is stored as the pointer passed in and not rebuilt from its text.
    EXPECT_EQ(information.GetSigned(), isSigned);
    EXPECT_EQ(information.GetRegisterAttribute(), QStringLiteral("attr"));
    EXPECT_EQ(information.GetSizeConcatenation(), 2);
    EXPECT_TRUE(information.IsPhysical());
    EXPECT_TRUE(information.GetAlwaysWrites());
}

TEST(RegisterInformationTest, AssignmentCopiesTheBasePartFieldByField)
{
    PhysicalInformation source;
    source.SetUniqueIdentifier(QStringLiteral("HR_T"));
    source.SetAddress(12);
    RegisterInformation target;
    // The target is of the base type, so just the base part of the physical record is copied, and
    // the target keeps its own type.
    target = source;
    source.SetUniqueIdentifier(QStringLiteral("HR_CHANGED"));
    EXPECT_EQ(target.GetUniqueIdentifier(), QStringLiteral("HR_T"));
    EXPECT_EQ(target.GetAddress(), 12);
    // The answer travels with the assignment although the target is not a PhysicalInformation.
    // Code that needs the derived type must cast and check for null instead of relying on this
    // answer.
    EXPECT_TRUE(target.IsPhysical());
    // The sign statement is shared after the assignment and not duplicated, unlike the identifier,
    // which stayed at HR_T.
    EXPECT_EQ(target.GetSigned(), source.GetSigned());
}
TEST(RegisterInformationTest, CopiesChangeTheirCommandsApart)
{
    // The commands and the format are the fields of interest here. The empty braces give empty
    // texts for the others.
    PhysicalInformation original(QStringLiteral("HR_A"), 1, false, {}, {}, {}, {}, QStringLiteral("3"),
                                 QStringLiteral("6"), QStringLiteral("%d"), nullptr, {}, 4, false);
    PhysicalInformation copy = original;
    // Changes the read command in the copy alone. The write command and the format next to it must
    // come through unharmed, and the original must still read with 3.
    copy.SetReadCommand(QStringLiteral("4"));
    EXPECT_EQ(copy.GetReadCommand(), QStringLiteral("4"));
    EXPECT_EQ(copy.GetWriteCommand(), QStringLiteral("6"));
    EXPECT_EQ(copy.GetStringFormat(), QStringLiteral("%d"));
    EXPECT_EQ(original.GetReadCommand(), QStringLiteral("3"));

    RegisterInformation assigned;
    assigned = original;
    // The other direction: the source is changed after an assignment, and the target keeps 6.
    original.SetWriteCommand(QStringLiteral("16"));
    EXPECT_EQ(assigned.GetWriteCommand(), QStringLiteral("6"));
    EXPECT_EQ(original.GetWriteCommand(), QStringLiteral("16"));

    // A record that states none takes them when set, alone.
    PhysicalInformation plain;
    // Copied while neither record has a command. Setting one afterwards must not reach this copy.
    const PhysicalInformation other = plain;
    plain.SetWriteCommand(QStringLiteral("16"));
    EXPECT_EQ(plain.GetWriteCommand(), QStringLiteral("16"));
    // Tests for null, which is stricter than empty: setting the write command must not turn the
    // read command or the format into empty but present texts.
    EXPECT_TRUE(plain.GetReadCommand().isNull());
    EXPECT_TRUE(other.GetWriteCommand().isNull());
    EXPECT_TRUE(plain.GetStringFormat().isNull());
}
} // namespace
