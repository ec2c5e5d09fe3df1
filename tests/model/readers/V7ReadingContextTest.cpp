#include "model/readers/V7ReadingContext.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "model/Register.h"

namespace {
struct TIndexRoomCase
{
    const char* name;
    /// Room made before the registers are added; -1 makes none.
    qsizetype reserved;
};

void PrintTo(const TIndexRoomCase& row, std::ostream* os) { *os << row.name; }

constexpr int kIdentifiers = 3000;

const TIndexRoomCase kIndexRoomCases[] = {
    {"NoRoomMade", -1},
    {"TooLittleRoom", 7},
    {"RoomForAll", 2 * kIdentifiers},
};

// Alike in their beginnings and lengths, as a description's names are: every length up to twenty, the
// empty one and one beyond ASCII among them.
QString Identifier(int i)
{
    switch (i) {
    case 0:
        return {};
    case 1:
        return QStringLiteral("HR_Pé");
    default:
        return QStringLiteral("HR_P%1_ABCDEFGHIJKLMNOP").arg(i).left(1 + i % 20);
    }
}

class ReaderIndexTest : public ::testing::TestWithParam<TIndexRoomCase>
{
};

// The first register read under an identifier is the one found, however full the index grew; an
// identifier never read gives a bare register.
TEST_P(ReaderIndexTest, FindsTheFirstRegisterOfEachIdentifier)
{
    V7ReadingContext ctx;
    if (GetParam().reserved >= 0) {
        ctx.ReserveReaderRegisters(GetParam().reserved);
    }
    std::vector<QString> identifiers;
    std::vector<std::shared_ptr<CRegister>> first;
    // The index holds none of them: the reader's lists do, as this list does here.
    std::vector<std::shared_ptr<CRegister>> later;
    for (int i = 0; i < kIdentifiers; ++i) {
        const QString id = Identifier(i);
        // Shorter ones repeat: only the first of each counts.
        if (std::find(identifiers.begin(), identifiers.end(), id) == identifiers.end()) {
            identifiers.push_back(id);
            first.push_back(std::make_shared<CRegister>());
            ctx.AddReaderRegister(id, *first.back());
        }
        later.push_back(std::make_shared<CRegister>());
        ctx.AddReaderRegister(id, *later.back());
    }
    ASSERT_GT(identifiers.size(), 1000u);
    for (size_t i = 0; i < identifiers.size(); ++i) {
        ASSERT_EQ(&ctx.FindReaderRegister(identifiers[i]), first[i].get()) << identifiers[i].toStdString();
    }
    auto isRead = [&](const CRegister& found) {
        auto same = [&found](const auto& reg) { return reg.get() == &found; };
        return std::any_of(first.begin(), first.end(), same) || std::any_of(later.begin(), later.end(), same);
    };
    for (const QString& absent : {QStringLiteral("hr_p12"), QStringLiteral("HR_P1234567890123456789X"),
                                  QStringLiteral("HR_Pe"), QStringLiteral("R_P12")}) {
        EXPECT_FALSE(isRead(ctx.FindReaderRegister(absent))) << absent.toStdString();
    }
    ctx.ClearReaderRegisters();
    EXPECT_NE(&ctx.FindReaderRegister(identifiers[5]), first[5].get());
    ctx.AddReaderRegister(identifiers[5], *first[6]);
    EXPECT_EQ(&ctx.FindReaderRegister(identifiers[5]), first[6].get());
}

INSTANTIATE_TEST_SUITE_P(Room, ReaderIndexTest, ::testing::ValuesIn(kIndexRoomCases),
                         [](const auto& row) { return std::string(row.param.name); });
} // namespace
