// The 10-byte contact record several touch frames share: status, the
// board's own contact number, then x, y, width and height as little-endian
// unsigned 16-bit values in board units.
#ifndef SLATEWICK_CONTACTRECORD_H
#define SLATEWICK_CONTACTRECORD_H

enum { CONTACT_RECORD_LEN = 10 };

struct ContactRecord {
    int status = 0;
    int id = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    // Width plus height, the raw measure of a contact's size.
    int Size() const { return width + height; }
};

// The record at `rec` (CONTACT_RECORD_LEN bytes).
ContactRecord DecodeContactRecord(const unsigned char* rec);

// Little-endian unsigned 16-bit value at `p`.
inline int ReadLe16(const unsigned char* p)
{
    return p[0] | (p[1] << 8);
}

#endif
