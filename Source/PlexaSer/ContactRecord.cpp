// The 10-byte contact record.
#include "ContactRecord.h"

// Byte 0 is the status, byte 1 the id, and bytes 2..9 hold four little-endian 16-bit fields.
ContactRecord DecodeContactRecord(const unsigned char* rec)
{
    ContactRecord c;
    c.status = rec[0];
    c.id = rec[1];
    c.x = ReadLe16(rec + 2);
    c.y = ReadLe16(rec + 4);
    c.width = ReadLe16(rec + 6);
    c.height = ReadLe16(rec + 8);
    return c;
}
