// Reports of the Ludik family of touch frames decoded apart from what acts on
// them. A 64-byte report carries up to six 10-byte contact records at bytes
// 1, 11, 21, ... (status 7 touching, 0 not; in record 0 the statuses 0A to
// 0D are pen-tray keys); Ludik16 and Ludikel frames of more than six
// contacts span several reports, each carrying the frame's contact count.
// The Ludobrin sends 7-byte reports of one contact. Everything here is a
// pure function of the bytes and of its arguments.
#ifndef SLATEWICK_LUDIKREPORT_H
#define SLATEWICK_LUDIKREPORT_H

#include "ContactRecord.h"

enum {
    LUDIK_REPORT_LEN = 64,
    LUDOBRIN_REPORT_LEN = 7,
    LUDIK_MAX_RECORDS = 6,    // records a 64-byte report has room for
    LUDIK_TOUCHING = 7,
    LUDIK_LIFTED = 0,
    LUDOBRIN_TOUCHING = 1,
    LUDAX_REPORT_ID = 5,
    LUDIK16_COUNT_BYTE = 61,
    LUDIKEL_COUNT_BYTE = 62,
    LUDIK_KEY_BLUE = 0x0A,    // pen-tray keys in record 0's status
    LUDIK_KEY_RED = 0x0B,
    LUDIK_KEY_GREEN = 0x0C,
    LUDIK_KEY_FOURTH = 0x0D,
};

// A contact of a Ludik report is the shared 10-byte record.
using LudikContact = ContactRecord;

// Record `i` of a 64-byte report; a record past the sixth reads as lifted.
LudikContact LudikRecord(const unsigned char* data, int i);

// Contacts 0 and 1 of a 64-byte report.
void DecodeLudikReport(const unsigned char* data, LudikContact out[2]);

// A Ludobrin report: contact 0 from the 7-byte layout (id byte 0, status
// byte 1, x bytes 2-3, y bytes 4-5), contact 1 not touching.
void DecodeLudobrinReport(const unsigned char* data, LudikContact out[2]);

// The code a pen-tray key status sends ("bpen", "rpen", "gpen", and for 0D
// "eare" when the fourth pen is the eraser, else "lpen"); null for a status
// that is no key.
const char* LudikPenTrayCode(int status, bool keyPenIsEraser);

// Press values from the size values of records 0 and 1 (bytes 7-10 and
// 17-20): a single-user report's counts record 1 too while it touches; a
// dual-user frame's takes record 0 alone.
int LudikTouchPress(const unsigned char* data);
int LudikRecordPress(const unsigned char* data);

// How one report joins its frame when reports carry a contact count n:
// n <= 6 is a frame of its own; a larger n takes n / 6 reports of six
// records and one more of n mod 6 that completes it.
struct LudikFramePart {
    int records = 0;        // records of this report that belong to the frame
    bool startsFrame = false;
    bool completes = false;
    int chunksLeft = -1;    // reports of six still expected, -1 between frames
};
LudikFramePart PlanLudikFramePart(int count, int chunksLeft);

// Ludax follows the board's contact ids with its two pointers. Given the ids
// A (record 0) and B (record 1) of a report and the ids P and Q the pointers
// followed so far: which record feeds which pointer and what they follow
// from now on.
struct LudaxPairing {
    bool swapped = false;     // record 1 feeds pointer 1, record 0 pointer 2
    bool releaseFirst = false; // pointer 1 is released before it is fed
    int p = 0;
    int q = 0;
};
LudaxPairing PlanLudaxPairing(int a, int b, int p, int q);

#endif
