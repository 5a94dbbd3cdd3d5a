// The Ludik family's reports as frames.
#include "LudikReport.h"

LudikContact LudikRecord(const unsigned char* data, int i)
{
    // An index outside 0..5 yields a default record instead of reading past the 64-byte report;
    // record i starts at byte 1 + 10 * i, so record 5 starts at byte 51.
    if (i < 0 || i >= LUDIK_MAX_RECORDS)
        return LudikContact();
    return DecodeContactRecord(data + 1 + CONTACT_RECORD_LEN * i);
}

void DecodeLudikReport(const unsigned char* data, LudikContact out[2])
{
    out[0] = LudikRecord(data, 0);
    out[1] = LudikRecord(data, 1);
}

void DecodeLudobrinReport(const unsigned char* data, LudikContact out[2])
{
    // Both contacts are reset first so that fields the 7-byte layout lacks keep their defaults;
    // byte 6 is not read.
    out[0] = LudikContact();
    out[0].id = data[0];
    out[0].status = data[1];
    out[0].x = ReadLe16(data + 2);
    out[0].y = ReadLe16(data + 4);
    out[1] = LudikContact();
}

const char* LudikPenTrayCode(int status, bool keyPenIsEraser)
{
    switch (status) {
    case LUDIK_KEY_BLUE: return "bpen";
    case LUDIK_KEY_RED: return "rpen";
    case LUDIK_KEY_GREEN: return "gpen";
    case LUDIK_KEY_FOURTH: return keyPenIsEraser ? "eare" : "lpen";
    default: return nullptr;
    }
}

int LudikTouchPress(const unsigned char* data)
{
    const LudikContact c0 = LudikRecord(data, 0);
    const LudikContact c1 = LudikRecord(data, 1);
    // Record 1 adds its size only while it touches, and the sum is halved: sizes 40 and 20 give
    // 30, or 20 when record 1 is lifted.
    int sum = c0.Size();
    if (c1.status == LUDIK_TOUCHING)
        sum += c1.Size();
    return sum >> 1;
}

int LudikRecordPress(const unsigned char* data)
{
    return LudikRecord(data, 0).Size() >> 1;
}

LudikFramePart PlanLudikFramePart(int count, int chunksLeft)
{
    LudikFramePart part;
    // A negative count is taken as an empty frame that both starts and completes.
    if (count < 0)
        count = 0;
    if (count <= LUDIK_MAX_RECORDS) {
        part.records = count;
        part.startsFrame = true;
        part.completes = true;
        return part;
    }
    // For count 14, the first call (chunksLeft -1) sets 14 / 6 = 2 and returns six records with 1
    // left; the next returns six with 0 left; the third returns 14 mod 6 = 2 and completes.
    if (chunksLeft < 0) {
        chunksLeft = count / LUDIK_MAX_RECORDS;
        part.startsFrame = true;
    }
    if (chunksLeft > 0) {
        part.records = LUDIK_MAX_RECORDS;
        part.chunksLeft = chunksLeft - 1;
        return part;
    }
    part.records = count % LUDIK_MAX_RECORDS;
    part.completes = true;
    return part;
}

LudaxPairing PlanLudaxPairing(int a, int b, int p, int q)
{
    LudaxPairing r;
    // Pointers take the records as they come when neither id matches a followed one, or when
    // nothing has been followed yet (both 0).
    if ((a != p && a != q && b != p && b != q) || (p == 0 && q == 0)) {
        r.p = a;
        r.q = b;
    } else if (a == q || b == p) {
        r.swapped = true;
        r.p = b;
        r.q = a;
    } else if (a == p) {
        r.p = a;
        r.q = b;
    } else {
        r.releaseFirst = true;
        r.p = a;
        r.q = b;
    }
    return r;
}
