// Everything the driver decides by a board's work type, in one table: the
// board class that serves it, its work-type string (the config.xml section
// it shares with its siblings), the style name the companion software is
// told, where the hot-plug thread finds its USB ids, the header in front of
// its HID writes, how its product id picks a variant, and the few habits of
// its work-type string that shared code honours.
//
// A new board class is its file pair plus one row in BoardTraits.cpp.
#ifndef SLATEWICK_BOARDTRAITS_H
#define SLATEWICK_BOARDTRAITS_H

#include <wx/string.h>

class CPlexaWorkBase;

// Habits of a work-type string that code outside the board class follows.
enum WorkTypeHabit : unsigned {
    HABIT_NONE = 0,
    // The generic read loop neither sends the start command nor counts
    // failed reads (the Sabu board).
    HABIT_SILENT_LOOP = 1u << 0,
    // When reports return after a loss, the loop sends Control 14 before
    // telling the companion the board is back (Ludo boards).
    HABIT_RECONNECT_CONTROL = 1u << 1,
    // A calibration capture skips 12 samples per mark instead of 8.
    HABIT_LONG_ORIENT_SKIP = 1u << 2,
    // The soft side keys sit in the wide strips of the Zorvik family.
    HABIT_WIDE_SIDEKEYS = 1u << 3,
    // Conversion is per-cell perspective and keeps a watched work rectangle
    // (camera boards).
    HABIT_CAMERA_CONVERSION = 1u << 4,
};

struct BoardTraits {
    int nWorkType;
    // Creates the board class, not started; null when this build has none.
    CPlexaWorkBase* (*pfnCreate)();
    // The work-type string the class sets, which names its config section;
    // null for a work type without a known class.
    const char* pszWorkTypeString;
    // The board's style name for the companion software; null for none.
    const char* pszStyleName;
    // The board's USB device must sit below another USB device (a hub).
    bool bNeedsHub;
    // Sent low byte first in front of every framed HID write; 0: none.
    int nReportHeader;
    // The board variant a product id selects after binding; 0 for none.
    int (*pfnVariantForProduct)(int productId);
    // HABIT_* of the work-type string (the same in every row of a string).
    unsigned nHabits;
};

// The row of a work type, or null for a number the driver does not know.
const BoardTraits* FindBoardTraits(int workType);

// The habits of a work-type string; HABIT_NONE for an unknown string.
unsigned WorkTypeHabits(const wxString& workTypeString);
bool HasHabit(const wxString& workTypeString, WorkTypeHabit habit);

// Whether this build has a board class for the work type.
bool HasBoardClass(int workType);

// Placeholder work types: the board is asked which variant it is.
bool IsPlaceholderWorkType(int workType);

// Every row, for walks over the table (tests, the device-table checks).
const BoardTraits* BoardTraitsTable(int* count);

#endif
