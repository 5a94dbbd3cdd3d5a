// The board-traits table: one row per work type the driver knows.
#include "BoardTraits.h"

#include "CPlexaWorkGorm.h"
#include "CPlexaWorkGormet.h"
#include "CPlexaWorkLudax.h"
#include "CPlexaWorkLudik.h"
#include "CPlexaWorkLudik16.h"
#include "CPlexaWorkLudikel.h"
#include "CPlexaWorkLudikot.h"
#include "CPlexaWorkLudo.h"
#include "CPlexaWorkLudobrin.h"
#include "CPlexaWorkMelkat.h"
#include "CPlexaWorkPell.h"
#include "CPlexaWorkSabu.h"
#include "CPlexaWorkZorv.h"
#include "CPlexaWorkZorvel.h"
#include "CPlexaWorkZorvik.h"
#include "CPlexaWorkZorvikan.h"

#include <cstring>

namespace {

// Each call makes a new object of the row's class and hands the raw pointer to the caller.
template <class Board> CPlexaWorkBase* Create()
{
    return new Board();
}

// Ludik boards come in two sizes told apart by product id: 1104 reports four
// records, 1106 six.
int LudikVariant(int productId)
{
    // Any other product id gives 0.
    if (productId == 0x1104)
        return 4;
    if (productId == 0x1106)
        return 6;
    return 0;
}

// Report headers of the framed HID write: bytes 02 08, and 02 10 for the
// 16-byte command boards.
const int kHeader8 = 0xCE0802;
const int kHeader16 = 0x8021002;

// Combined habit mask of row 7.
const unsigned kLudo = HABIT_RECONNECT_CONTROL | HABIT_LONG_ORIENT_SKIP;
// Shared by the four Zorv and Zorvik rows, 20 to 23.
const unsigned kZorvik = HABIT_WIDE_SIDEKEYS;

// clang-format off
const BoardTraits kTable[] = {
//   type  class                      work-type string       style             hub    header     variant       habits
    { 0, Create<CPlexaWorkMelk>,     "PlexaWorkMelkat",     "StyleMelk",      false, kHeader8,  nullptr,      HABIT_NONE},
    { 1, Create<CPlexaWorkMelkat>,   "PlexaWorkMelkat",     "StyleMelkid",    false, kHeader8,  nullptr,      HABIT_NONE},
    { 2, Create<CPlexaWorkGorm>,     "PlexaWorkGorm",       "StyleGorm",      false, 0,         nullptr,      HABIT_NONE},
    { 3, nullptr,                    nullptr,               "StyleGormag",    false, 0,         nullptr,      HABIT_NONE},
    { 4, Create<CPlexaWorkGormet>,   "PlexaWorkGormet",     "StyleGormet",    false, 0,         nullptr,      HABIT_NONE},
    { 5, nullptr,                    nullptr,               "StyleGormetag",  false, 0,         nullptr,      HABIT_NONE},
    { 6, nullptr,                    nullptr,               "StyleLudo",      false, kHeader16, nullptr,      HABIT_NONE},
    { 7, Create<CPlexaWorkLudo>,     "PlexaWorkLudo",       "StyleLudag",     false, kHeader16, nullptr,      kLudo},
    { 8, nullptr,                    "PlexaWorkLudel",      "StyleLudel",     false, 0,         nullptr,      HABIT_RECONNECT_CONTROL},
    { 9, nullptr,                    nullptr,               "StyleLudelag",   false, 0,         nullptr,      HABIT_NONE},
    {10, Create<CPlexaWorkLudax>,    "PlexaWorkLudax",      "StyleLudaxag",   true,  0,         nullptr,      HABIT_NONE},
    {11, Create<CPlexaWorkLudax>,    "PlexaWorkLudax",      "StyleLudaxelag", true,  0,         nullptr,      HABIT_NONE},
    {12, Create<CPlexaWorkLudik>,    "PlexaWorkLudik",      "StyleLudik",     true,  0,         LudikVariant, HABIT_NONE},
    {13, Create<CPlexaWorkLudikot>,  "PlexaWorkLudik",      "StyleLudik",     true,  0,         nullptr,      HABIT_NONE},
    {14, Create<CPlexaWorkLudikel>,  "PlexaWorkLudik",      "StyleLudik",     true,  0,         nullptr,      HABIT_NONE},
    {15, Create<CPlexaWorkLudik16>,  "PlexaWorkLudik",      "StyleLudik",     true,  0,         nullptr,      HABIT_NONE},
    {16, Create<CPlexaWorkSabu>,     "PlexaWorkSabu",       "StyleSabu",      false, 0,         nullptr,      HABIT_SILENT_LOOP},
    {17, Create<CPlexaWorkPell>,     "PlexaWorkPell",       "StylePell",      false, 0,         nullptr,      HABIT_CAMERA_CONVERSION},
    {18, Create<CPlexaWorkPell>,     "PlexaWorkPell",       "StylePellof",    false, 0,         nullptr,      HABIT_CAMERA_CONVERSION},
    {19, nullptr,                    nullptr,               "StylePellot",    false, 0,         nullptr,      HABIT_NONE},
    {20, Create<CPlexaWorkZorv>,     "PlexaWorkZorv",       "StyleZorv",      true,  0,         nullptr,      kZorvik},
    {21, Create<CPlexaWorkZorvel>,   "PlexaWorkZorv",       "StyleZorv",      true,  0,         nullptr,      kZorvik},
    {22, Create<CPlexaWorkZorvik>,   "PlexaWorkZorvik",     "StyleZorvik",    true,  0,         nullptr,      kZorvik},
    {23, Create<CPlexaWorkZorvikan>, "PlexaWorkZorvik",     "StyleZorvik",    true,  0,         nullptr,      kZorvik},
    {24, nullptr,                    nullptr,               "StyleVintor",    false, 0,         nullptr,      HABIT_NONE},
    {25, Create<CPlexaWorkMelkat>,   "PlexaWorkMelkat",     "StyleMelkap",    false, 0,         nullptr,      HABIT_NONE},
    {26, Create<CPlexaWorkMelkat>,   "PlexaWorkMelkat",     "StyleMelkat",    false, 0,         nullptr,      HABIT_NONE},
    {27, Create<CPlexaWorkLudobrin>, "PlexaWorkLudobrin",   "StyleLudobrin",  true,  0,         nullptr,      HABIT_NONE},
    {28, nullptr,                    nullptr,               "StylePenHolder", true,  0,         nullptr,      HABIT_NONE},
    // Placeholders: the board is asked which variant it is before binding.
    {30, nullptr,                    nullptr,               nullptr,          false, kHeader8,  nullptr,      HABIT_NONE},
    {31, nullptr,                    nullptr,               nullptr,          false, kHeader8,  nullptr,      HABIT_NONE},
    {32, nullptr,                    nullptr,               nullptr,          false, kHeader8,  nullptr,      HABIT_NONE},
};
// clang-format on

const int kCount = sizeof kTable / sizeof kTable[0];

} // namespace

// A linear scan of the table. Work types are unique in it, and a number with no row, such as 29,
// gives null.
const BoardTraits* FindBoardTraits(int workType)
{
    for (const BoardTraits& row : kTable)
        if (row.nWorkType == workType)
            return &row;
    return nullptr;
}

// Matched by exact, case-sensitive string, taking the first matching row. Rows that share a string
// also share habits here, so the first row is enough. Rows without a string are skipped, and an
// unknown string has no habits.
unsigned WorkTypeHabits(const wxString& workTypeString)
{
    for (const BoardTraits& row : kTable)
        if (row.pszWorkTypeString && workTypeString == row.pszWorkTypeString)
            return row.nHabits;
    return HABIT_NONE;
}

// True when any bit of `habit` is in the string's mask.
bool HasHabit(const wxString& workTypeString, WorkTypeHabit habit)
{
    return (WorkTypeHabits(workTypeString) & habit) != 0;
}

// Example: type 8 has a habit but no class, so it gives false, as do 29 and the placeholders 30 to
// 32.
bool HasBoardClass(int workType)
{
    const BoardTraits* row = FindBoardTraits(workType);
    return row && row->pfnCreate;
}

// Tests the numbers themselves, not the table rows.
bool IsPlaceholderWorkType(int workType)
{
    return workType == 30 || workType == 31 || workType == 32;
}

// `count` may be null when only the rows are wanted.
const BoardTraits* BoardTraitsTable(int* count)
{
    if (count)
        *count = kCount;
    return kTable;
}
