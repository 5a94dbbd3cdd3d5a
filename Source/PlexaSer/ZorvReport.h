// Reports of the Zorv board family decoded into frames, before anything acts
// on them. Zorvik, Zorv and Zorvel send 64-byte reports of one id with
// contact records at bytes 1, 11, 21, 31 (and 41); Zorvikan adds 16-byte
// side-key reports and a frame count that lets one frame span two reports.
// Everything here is a pure function of the bytes (and of its arguments).
#ifndef SLATEWICK_ZORVREPORT_H
#define SLATEWICK_ZORVREPORT_H

#include "ContactRecord.h"

enum {
    ZORV_REPORT_LEN = 64,
    ZORV_KEY_REPORT_LEN = 16,     // Zorvikan side-key reports
    ZORV_MAX_RECORDS = 5,         // records one report can carry
    ZORVIKAN_COUNT_BYTE = 53,     // Zorvikan: contacts in the frame
    ZORVIKAN_TOUCH_ID = 0x12,
    ZORVIKAN_KEY_ID = 0x0A,
    ZORVIKAN_KEY_TOUCHING = 0xFF, // byte 2 of a key report while touched
};

struct ZorvReport {
    int reportId = 0;
    int length = 0;
    int records = 0;        // contact records decoded into contact[]
    ContactRecord contact[ZORV_MAX_RECORDS];
    int frameCount = -1;    // Zorvikan touch reports: byte 53; else -1
    int keyFlag = 0;        // Zorvikan key reports: byte 2
    bool IsKeyReport() const { return length == ZORV_KEY_REPORT_LEN; }
};

// A 64-byte report with id `reportId`: `records` contact records (at most
// ZORV_MAX_RECORDS). False (and `out` untouched) for another length or id.
bool DecodeZorvReport(const unsigned char* data, int len, int reportId, int records,
                      ZorvReport& out);

// A Zorvikan report: 16 bytes (contact 1 and the key flag) or 64 bytes (five
// records and the frame count), with id 0x0A or 0x12. False otherwise.
bool DecodeZorvikanReport(const unsigned char* data, int len, ZorvReport& out);

// How one Zorvikan touch report joins its frame, given its count and the
// count of the last first report (-1 before any).
struct ZorvikanFramePart {
    bool take = false;      // false: a second report with no first seen yet
    int records = 0;        // how many of its records belong to the frame
    bool completes = false; // the frame is complete after this report
    bool measured = false;  // the report is a whole frame: contact 1 is sized
    int lastCount = -1;     // the last count after this report
};
ZorvikanFramePart PlanZorvikanFramePart(int count, int lastCount);

// Contact-size measures, the value compared with VALUE1 and VALUE2.
// Zorvik and Zorvikan, third report of a contact in common mode: the two
// contacts' sizes averaged when contact 2's status byte is 1, else contact
// 1's halved; then tenths.
int ZorvikCommonMeasure(const ContactRecord& c1, const ContactRecord& c2);
// Zorv and Zorvel, third report in common mode: contact 1's size / 20.
int ZorvCommonMeasure(const ContactRecord& c1);
// Full mode: the size passed to the classification is contact 1's size
// halved; Zorvik and Zorvikan take tenths of it, Zorvel one and a half times.
int FullModeSize(const ContactRecord& c1);
int ZorvikFullMeasure(int size);
int ZorvelFullMeasure(int size);

#endif
