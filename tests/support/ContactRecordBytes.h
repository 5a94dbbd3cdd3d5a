// The contact record the Zorv and Ludik touch frames send, as bytes, for
// tests that build reports by hand (bytes a board's own encoder would not
// send): status, id, then x, y and two size values, each 16-bit
// little-endian, ten bytes in all. A 64-byte report holds its records after
// the report id.
#ifndef SLATEWICK_TESTKIT_CONTACTRECORDBYTES_H
#define SLATEWICK_TESTKIT_CONTACTRECORDBYTES_H

#include <vector>

namespace testkit {

inline void Put16(std::vector<unsigned char>& r, int at, int v)
{
    r[at] = (unsigned char)(v & 0xFF);
    r[at + 1] = (unsigned char)(v >> 8);
}

// A record at byte `at`.
inline void PutContactRecord(std::vector<unsigned char>& r, int at, int status, int id, int x,
                             int y, int a = 0, int b = 0)
{
    r[at] = (unsigned char)status;
    r[at + 1] = (unsigned char)id;
    Put16(r, at + 2, x);
    Put16(r, at + 4, y);
    Put16(r, at + 6, a);
    Put16(r, at + 8, b);
}

// Record `i` of a report (at byte 1 + 10 i).
inline void PutRecord(std::vector<unsigned char>& r, int i, int status, int id, int x, int y,
                      int a = 0, int b = 0)
{
    PutContactRecord(r, 1 + 10 * i, status, id, x, y, a, b);
}

} // namespace testkit

#endif
