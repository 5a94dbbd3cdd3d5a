// Decoding of the Zorv family's reports.
#include "ZorvReport.h"

namespace {

// Record i is read at byte 1 + CONTACT_RECORD_LEN * i. The unused entries are reset, so contacts
// from an earlier report do not linger when `out` is reused.
void DecodeRecords(const unsigned char* data, int records, ZorvReport& out)
{
    out.records = records;
    for (int i = 0; i < records; ++i)
        out.contact[i] = DecodeContactRecord(data + 1 + CONTACT_RECORD_LEN * i);
    for (int i = records; i < ZORV_MAX_RECORDS; ++i)
        out.contact[i] = ContactRecord();
}

} // namespace

bool DecodeZorvReport(const unsigned char* data, int len, int reportId, int records,
                      ZorvReport& out)
{
    // Every rejection happens before `out` is written.
    if (!data || len != ZORV_REPORT_LEN || data[0] != reportId)
        return false;
    // The count is clamped to 0..ZORV_MAX_RECORDS.
    if (records < 0)
        records = 0;
    if (records > ZORV_MAX_RECORDS)
        records = ZORV_MAX_RECORDS;
    out.reportId = data[0];
    out.length = len;
    out.frameCount = -1;
    out.keyFlag = 0;
    DecodeRecords(data, records, out);
    return true;
}

bool DecodeZorvikanReport(const unsigned char* data, int len, ZorvReport& out)
{
    if (!data || (len != ZORV_REPORT_LEN && len != ZORV_KEY_REPORT_LEN))
        return false;
    if (data[0] != ZORVIKAN_TOUCH_ID && data[0] != ZORVIKAN_KEY_ID)
        return false;
    out.reportId = data[0];
    out.length = len;
    // The length alone picks the layout; the id is only checked to be one of the two.
    if (len == ZORV_KEY_REPORT_LEN) {
        // Contact 1's record fits the key report; the key flag overlays its
        // contact number.
        DecodeRecords(data, 1, out);
        out.keyFlag = data[2];
        out.frameCount = -1;
    } else {
        DecodeRecords(data, ZORV_MAX_RECORDS, out);
        out.keyFlag = 0;
        out.frameCount = data[ZORVIKAN_COUNT_BYTE];
    }
    return true;
}

// Example with a count of 7: the first report takes 5 records and does not complete, leaving
// lastCount at 7; then a count-0 report takes 7 - 5 = 2 and completes. A count of 3 takes 3,
// completes and is measured. A count of 0 with lastCount -1 is not taken. A count-0 report leaves
// lastCount as it was.
ZorvikanFramePart PlanZorvikanFramePart(int count, int lastCount)
{
    ZorvikanFramePart p;
    p.lastCount = lastCount;
    if (count == 0) {
        // The second report of a frame: what the first announced beyond five.
        if (lastCount < 0)
            return p;
        int rest = lastCount - ZORV_MAX_RECORDS;
        p.take = true;
        p.records = rest < 0 ? 0 : (rest > ZORV_MAX_RECORDS ? ZORV_MAX_RECORDS : rest);
        p.completes = true;
        return p;
    }
    p.take = true;
    p.records = count < ZORV_MAX_RECORDS ? count : ZORV_MAX_RECORDS;
    p.lastCount = count;
    p.completes = count <= ZORV_MAX_RECORDS;
    p.measured = p.completes;
    return p;
}

int ZorvikCommonMeasure(const ContactRecord& c1, const ContactRecord& c2)
{
    int s = c1.Size();
    // Example with sizes 200 and 120 and status 1: 320 >> 2 = 80, then 8. Without status 1: 200 >>
    // 1 = 100, then 10.
    if (c2.status == 1)
        s = (s + c2.Size()) >> 2;
    else
        s >>= 1;
    return s / 10;
}

int ZorvCommonMeasure(const ContactRecord& c1)
{
    return c1.Size() / 20;
}

int FullModeSize(const ContactRecord& c1)
{
    return c1.Size() >> 1;
}

int ZorvikFullMeasure(int size)
{
    return size / 10;
}

int ZorvelFullMeasure(int size)
{
    // The product is truncated toward zero, so 7 gives 10.
    return static_cast<int>(size * 1.5);
}
