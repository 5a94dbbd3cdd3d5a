// The Ludik family's members table.
#include "LudikMembers.h"

#include "LudikReport.h"

namespace {

// clang-format off
const LudikMember kMembers[MEMBER_COUNT] = {
    // Ludik: four or six records a report as its product says, no count
    // byte; single-user touches follow contact 0 and stay inside the screen;
    // press from record 0, x 10, its codes wait for the companion.
    {"Ludik", "PlexaWorkLudik", {0x06, 0x01, 0x01, 0x1F}, false, LUDIK_REPORT_LEN, -1,
     nullptr, "**Quendor**PlexaWorkLudik::Entry()", false, false, false,
     LUDIK_TOUCHING, false, true,
     true, TOUCH_TIMES10, true, true,
     FRAMES_VARIANT, -1, 0, 0, true, true, FRAME_TIMES8, false, true,
     false, SETTINGS_QUENDOR, true, nullptr, nullptr},
    // Ludik16: the reference.
    {"Ludik16", "PlexaWorkLudik", {0x06, 0x01, 0x01, 0x1F}, false, LUDIK_REPORT_LEN, -1,
     nullptr, nullptr, false, true, false,
     LUDIK_TOUCHING, true, false,
     false, TOUCH_TIMES8, false, true,
     FRAMES_COUNTED, LUDIK16_COUNT_BYTE, 0, 16, false, true, FRAME_TIMES8, false, true,
     true, SETTINGS_SILENT, false, nullptr, nullptr},
    // Ludikel: a feature-report start, hex prints, the count at byte 62,
    // press in tenths.
    {"Ludikel", "PlexaWorkLudik", {0x05, 0x0B, 0x01, 0x1F}, true, LUDIK_REPORT_LEN, -1,
     nullptr, "ludikel entry", true, true, false,
     LUDIK_TOUCHING, true, false,
     false, TOUCH_TENTHS, false, true,
     FRAMES_COUNTED, LUDIKEL_COUNT_BYTE, 0, 16, false, true, FRAME_LUDIKEL, false, true,
     true, SETTINGS_EQUALS, false, nullptr, nullptr},
    // Ludikot: its own start, six records a report and six slots.
    {"Ludikot", "PlexaWorkLudik", {0x07, 0x01, 0x01, 0x1F}, false, LUDIK_REPORT_LEN, -1,
     nullptr, nullptr, false, true, false,
     LUDIK_TOUCHING, true, false,
     false, TOUCH_TIMES8, false, true,
     FRAMES_FIXED, -1, LUDIK_MAX_RECORDS, 6, false, true, FRAME_TIMES8, false, true,
     true, SETTINGS_EQUALS, false, nullptr, nullptr},
    // Ludax: report id 5, soft keys under either contact, press / 10, two
    // pointers following the board's ids (its own full mode).
    {"Ludax", "PlexaWorkLudax", {0x06, 0x01, 0x01, 0x1F}, false, LUDIK_REPORT_LEN, LUDAX_REPORT_ID,
     nullptr, "ludax entry", false, true, true,
     LUDIK_TOUCHING, true, false,
     false, TOUCH_LUDAX, false, false,
     FRAMES_FIXED, -1, 2, 1, false, false, FRAME_NONE, false, false,
     true, SETTINGS_ZQLOG, false, "OnReleaseT", "OnReleaseS"},
    // Ludobrin: 7-byte reports of one contact (status 1 touching); full mode
    // reads four records, no tool decision, no "ssup".
    {"Ludobrin", "PlexaWorkLudobrin", {0x06, 0x01, 0x01, 0x1F}, false, LUDOBRIN_REPORT_LEN, -1,
     "**Quendor**PlexaWorkLudobrin::Entry()", nullptr, false, true, false,
     LUDOBRIN_TOUCHING, false, false,
     false, TOUCH_TIMES8, false, true,
     FRAMES_FIXED, -1, 4, 4, false, false, FRAME_NONE, true, false,
     false, SETTINGS_QUENDOR, false, nullptr, nullptr},
};
// clang-format on

} // namespace

const LudikMember& LudikMemberRow(LudikMemberId id)
{
    return kMembers[id >= 0 && id < MEMBER_COUNT ? id : MEMBER_LUDIK16];
}
