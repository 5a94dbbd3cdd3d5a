// The built-in device table, the board-traits table, the work factory and
// the virtual boards agree. A work type without a board class in this build
// must be on the expected-missing list below, so a board is never dropped
// without a test saying so.
#include "BoardTraits.h"
#include "BoardTypes.h"
#include "CPlexaIPCSock.h"
#include "CPlexaWorkBase.h"
#include "DeviceInfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace {

// Work types of the traits table (0..28) whose board class has not landed:
// Gormag, Gormetag, Ludo (6), Ludel, Ludelag, Pellot, Vintor and the pen
// holder. The placeholders 30..32 never have a class (the board is asked
// which variant it is).
const std::set<int> kExpectedMissing = {3, 5, 6, 8, 9, 19, 24, 28};

// The expected-missing work types among `types`.
std::set<int> ExpectedMissingOf(const std::set<int>& types)
{
    std::set<int> out;
    for (int t : types)
        if (kExpectedMissing.count(t))
            out.insert(t);
    return out;
}

std::string Hex(int v)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04x", v);
    return text;
}

// What the factory makes for a work type: null or a class whose work-type
// string is the row's.
void ExpectFactoryAgrees(int workType)
{
    const BoardTraits* row = FindBoardTraits(workType);
    ASSERT_NE(nullptr, row) << "work type " << workType << " has no traits row";
    std::unique_ptr<CPlexaWorkBase> work(CPlexaWorkBase::CreateWorkThread(workType));
    EXPECT_EQ(row->pfnCreate != nullptr, HasBoardClass(workType)) << workType;
    if (!row->pfnCreate) {
        EXPECT_EQ(nullptr, work) << "work type " << workType;
        return;
    }
    ASSERT_NE(nullptr, work) << "work type " << workType;
    ASSERT_NE(nullptr, row->pszWorkTypeString) << "a class without a work-type string: " << workType;
    EXPECT_EQ(std::string(row->pszWorkTypeString), std::string(work->m_strWorkType.utf8_str()))
        << "work type " << workType;
}

} // namespace

TEST(BoardTables, EveryTraitsRowWithAClassIsWhatTheFactoryMakes)
{
    int count = 0;
    const BoardTraits* rows = BoardTraitsTable(&count);
    ASSERT_GT(count, 0);
    std::set<int> seen;
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE("work type " + std::to_string(rows[i].nWorkType));
        EXPECT_TRUE(seen.insert(rows[i].nWorkType).second) << "two rows";
        EXPECT_EQ(&rows[i], FindBoardTraits(rows[i].nWorkType));
        ExpectFactoryAgrees(rows[i].nWorkType);
    }
    // Numbers without a row have no class either.
    for (int type : {-1, 29, 33, 99}) {
        EXPECT_EQ(nullptr, FindBoardTraits(type)) << type;
        EXPECT_FALSE(HasBoardClass(type)) << type;
        EXPECT_EQ(nullptr, CPlexaWorkBase::CreateWorkThread(type)) << type;
    }
}

TEST(BoardTables, OnlyExpectedMissingWorkTypesLackAClass)
{
    std::set<int> missing;
    for (int type = 0; type <= 28; ++type) {
        ASSERT_NE(nullptr, FindBoardTraits(type)) << type;
        if (!HasBoardClass(type))
            missing.insert(type);
    }
    EXPECT_EQ(kExpectedMissing, missing)
        << "a work type without a class must be named as expected-missing, and one whose class "
           "has landed must leave the list";
    for (int type : {30, 31, 32}) {
        EXPECT_TRUE(IsPlaceholderWorkType(type)) << type;
        EXPECT_FALSE(HasBoardClass(type)) << type;
    }
}

TEST(BoardTables, BuiltInEntriesHaveARowAndOnlyExpectedMissingTypesLackAClass)
{
    ASSERT_GT(g_nDeviceTableSize, 0);
    std::set<int> builtInTypes;
    std::set<int> missing;
    for (int i = 0; i < g_nDeviceTableSize; ++i) {
        const DeviceInfo& e = g_arrDeviceTable[i];
        SCOPED_TRACE(Hex(e.nVendorId) + ":" + Hex(e.nProductId));
        ASSERT_NE(nullptr, FindBoardTraits(e.nWorkType)) << "work type " << e.nWorkType;
        ExpectFactoryAgrees(e.nWorkType);
        builtInTypes.insert(e.nWorkType);
        if (!HasBoardClass(e.nWorkType))
            missing.insert(e.nWorkType);
        EXPECT_EQ(&e, FindDeviceEntry(e.nVendorId, e.nProductId)) << "ids listed twice";
    }
    EXPECT_EQ(ExpectedMissingOf(builtInTypes), missing)
        << "a built-in board without a class must be named as expected-missing, and one whose "
           "class has landed must leave the list";
}

// A virtual board either is a built-in board (same ids, same work type) or
// is bound through devices.conf under ids of its own: then its work type has a
// class or is a placeholder the board answers.
TEST(BoardTables, EveryVirtualBoardIsABuiltInBoardOrOneDevicesConfCanBind)
{
    std::vector<const vusb::BoardType*> boards = vusb::AllBoardTypes();
    ASSERT_FALSE(boards.empty());
    std::set<int> missing;
    std::set<int> builtInTypes;
    for (int i = 0; i < g_nDeviceTableSize; ++i)
        builtInTypes.insert(g_arrDeviceTable[i].nWorkType);
    for (const vusb::BoardType* b : boards) {
        SCOPED_TRACE(b->name);
        const DeviceInfo* entry = FindDeviceEntry(b->vendorId, b->productId);
        if (entry) {
            EXPECT_EQ(entry->nWorkType, b->workType);
            EXPECT_EQ(DEVICE_KIND_HID, entry->nKind) << "the virtual boards are HID boards";
        }
        ASSERT_NE(nullptr, FindBoardTraits(b->workType));
        if (IsPlaceholderWorkType(b->workType)) {
            EXPECT_TRUE(b->features & vusb::FEATURE_DETECT_ANSWER)
                << "a board bound as a placeholder answers the variant question";
            EXPECT_TRUE(static_cast<bool>(b->answer));
        } else if (!HasBoardClass(b->workType)) {
            missing.insert(b->workType);
        }
        // A board that needs a start command has one to expect.
        EXPECT_EQ((b->features & vusb::FEATURE_START_COMMAND) != 0, !b->startCommand.empty());
        ASSERT_TRUE(static_cast<bool>(b->encodeFrame));
        EXPECT_EQ((b->features & vusb::FEATURE_KEY_REPORTS) != 0, static_cast<bool>(b->encodeKey));
    }
    EXPECT_EQ(std::set<int>{}, missing) << "a virtual board of a work type without a class";
    // Every work type of the built-in table has a virtual board to test it with.
    std::set<int> virtualTypes;
    for (const vusb::BoardType* b : boards)
        virtualTypes.insert(b->workType);
    for (int type : builtInTypes)
        EXPECT_EQ(1u, virtualTypes.count(type)) << "no virtual board of built-in work type " << type;
}

TEST(BoardTables, StyleNamesOfEveryWorkType)
{
    const char* const styles[] = {
        "StyleMelk",     "StyleMelkid",  "StyleGorm",     "StyleGormag",   "StyleGormet",
        "StyleGormetag", "StyleLudo",    "StyleLudag",    "StyleLudel",    "StyleLudelag",
        "StyleLudaxag",  "StyleLudaxelag", "StyleLudik",  "StyleLudik",    "StyleLudik",
        "StyleLudik",    "StyleSabu",    "StylePell",     "StylePellof",   "StylePellot",
        "StyleZorv",     "StyleZorv",    "StyleZorvik",   "StyleZorvik",   "StyleVintor",
        "StyleMelkap",   "StyleMelkat",  "StyleLudobrin", "StylePenHolder",
    };
    static_assert(sizeof styles / sizeof styles[0] == 29, "work types 0..28");
    for (int type = 0; type <= 28; ++type) {
        const char* style = CPlexaIPCSock::StyleName(type);
        ASSERT_NE(nullptr, style) << type;
        EXPECT_STREQ(styles[type], style) << type;
    }
    for (int type : {29, 30, 31, 32, -1, 40})
        EXPECT_EQ(nullptr, CPlexaIPCSock::StyleName(type)) << type;
}

TEST(BoardTables, HubRuleAndReportHeaders)
{
    const std::set<int> hub = {10, 11, 12, 13, 14, 15, 20, 21, 22, 23, 27, 28};
    const std::set<int> header8 = {0, 1, 30, 31, 32};
    const std::set<int> header16 = {6, 7};
    int count = 0;
    const BoardTraits* rows = BoardTraitsTable(&count);
    std::set<int> types;
    for (int i = 0; i < count; ++i) {
        const BoardTraits& r = rows[i];
        types.insert(r.nWorkType);
        EXPECT_EQ(hub.count(r.nWorkType) == 1, r.bNeedsHub) << r.nWorkType;
        int header = header8.count(r.nWorkType) ? 0xCE0802 : header16.count(r.nWorkType) ? 0x8021002 : 0;
        EXPECT_EQ(header, r.nReportHeader) << r.nWorkType;
    }
    // Every work type 0..28 and the placeholders 30..32 have a row.
    std::set<int> expected;
    for (int t = 0; t <= 28; ++t)
        expected.insert(t);
    expected.insert({30, 31, 32});
    EXPECT_EQ(expected, types);
}
