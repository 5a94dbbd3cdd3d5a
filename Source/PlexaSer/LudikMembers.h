// The members of the Ludik family of touch frames and everything in which
// they differ, one row each. The family's read loop, touch handlers and
// commands are written once (CPlexaWorkLudikFamily) on the richest member,
// the Ludik16; a row says where another member departs from it.
#ifndef SLATEWICK_LUDIKMEMBERS_H
#define SLATEWICK_LUDIKMEMBERS_H

#include "LudikTool.h"

enum LudikMemberId {
    MEMBER_LUDIK,     // work type 12
    MEMBER_LUDIK16,   // 15
    MEMBER_LUDIKEL,   // 14
    MEMBER_LUDIKOT,   // 13
    MEMBER_LUDAX,     // 10 and 11
    MEMBER_LUDOBRIN,  // 27
    MEMBER_COUNT,
};

// How a member prints its settings after loading them.
enum LudikSettingsPrint {
    SETTINGS_SILENT,       // nothing
    SETTINGS_QUENDOR,      // "**Quendor**VALUE1>>1 VALUE2>>2 m_bGesture>>0"
    SETTINGS_ZQLOG,        // the same behind "**ZQLog**"
    SETTINGS_EQUALS,       // "VALUE1=1 VALUE2=2 m_bGesture=0"
};

// Where a member's dual-user frames come from.
enum LudikFrameSource {
    FRAMES_COUNTED,  // each report carries the frame's contact count
    FRAMES_FIXED,    // each report is a frame of `records` records
    FRAMES_VARIANT,  // each report is a frame of the variant's records
};

struct LudikMember {
    const char* name;
    const char* workType;          // the config section
    // The start command: the first four bytes of a 64-byte report, sent as
    // an output report or, with `startAsFeature`, as a feature report.
    unsigned char start[4];
    bool startAsFeature;
    int reportLen;                 // the length of a report the loop takes
    int reportId;                  // the only report id taken; -1 any
    // Console lines around the start command (null: none).
    const char* entryBeforeStart;
    const char* entryAfterStart;
    bool hexPrint;                 // every report printed as hex
    bool penTrayKeys;              // record 0's statuses 0A-0D are keys
    bool keyZoneContact1;          // a soft key may lie under contact 1 too
    // Single-user touches: the status of a touching contact 0; whether two
    // touching contacts drive the pointer from their midpoint (else contact
    // 0 alone counts); whether a point off the screen's inside is dropped.
    int touching;
    bool midpoint;
    bool strictScreen;
    // The press value: record 0 alone (else record 1 too while it touches);
    // its scaling; whether verdicts wait for the companion to have
    // announced itself; whether the first reports are held back in the
    // dual-user modes too.
    bool pressRecord0;
    LudikTouchScale touchScale;
    bool verdictNeedsCompanion;
    bool holdInDualModes;
    // Dual-user full mode.
    LudikFrameSource frames;
    int countByte;                 // FRAMES_COUNTED: where the count is
    int records;                   // FRAMES_FIXED: records per report
    int slots;                     // primary plus secondaries (FRAMES_VARIANT: the variant's)
    bool strictFrameScreen;        // contacts off the screen's inside are left out
    bool frameLiftStep;            // record 0 lifted re-arms the tool decision
    LudikFrameScale frameScale;
    bool primaryFirstFree;         // the primary is the first contact no slot holds
    bool sendSsup;                 // "ssup" when the primary lifts
    // Prints.
    bool orientDonePrint;          // "....return true" when a run completes
    LudikSettingsPrint settingsPrint;
    bool settingsFallback;         // 31, 93, 0 when config.xml cannot be opened
    const char* releasePrint;      // on the release of pointer 1 (null: none)
    const char* releasePrint2;     // on the release of pointer 2
};

const LudikMember& LudikMemberRow(LudikMemberId id);

#endif
