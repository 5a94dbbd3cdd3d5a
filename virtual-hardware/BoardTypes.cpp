/*
 * Keeps one process-wide registry of board types, filled by the registrars that board files create
 * before main runs, and answers lookups by short name with pointers into it. The listing functions
 * copy those pointers and sort them by name, and the contact, framing and descriptor helpers build
 * the bytes the board files put in their reports. A name that is not registered gives null from
 * FindBoardType but ends the program in Board.
 */
#include "BoardTypes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>

namespace vusb {

namespace {
// A deque keeps the registered types where they are while others follow.
std::deque<BoardType>& Registry()
{
    // A function-local static is built on its first call, so registrars in other files can add
    // boards during static initialisation, whatever order the language picks for those files.
    static std::deque<BoardType> types;
    return types;
}
} // namespace

void RegisterBoardType(const BoardType& type)
{
    // Duplicate names are not rejected; FindBoardType returns whichever was registered first.
    Registry().push_back(type);
}

const BoardType* FindBoardType(const std::string& name)
{
    for (const BoardType& t : Registry())
        if (t.name == name)
            return &t;
    return nullptr;
}

const BoardType& Board(const std::string& name)
{
    if (const BoardType* t = FindBoardType(name))
        return *t;
    std::fprintf(stderr, "virtual boards: no board \"%s\" is registered\n", name.c_str());
    std::abort();
}

std::vector<const BoardType*> AllBoardTypes()
{
    std::vector<const BoardType*> all;
    for (const BoardType& t : Registry())
        all.push_back(&t);
    // Sorting makes the listing independent of the order in which registrars ran.
    std::sort(all.begin(), all.end(),
              [](const BoardType* a, const BoardType* b) { return a->name < b->name; });
    return all;
}

std::vector<std::string> BoardTypeNames()
{
    std::vector<std::string> names;
    for (const BoardType* t : AllBoardTypes())
        names.push_back(t->name);
    return names;
}

void PutContactRecord(Bytes& report, size_t offset, const Contact& c, uint8_t touching)
{
    // The report must hold offset + 10 bytes; the id is cut to one byte and each coordinate to 16
    // bits.
    report[offset] = c.touching ? touching : 0;
    report[offset + 1] = (uint8_t)c.id;
    PutLe16(report, offset + 2, c.x);
    PutLe16(report, offset + 4, c.y);
    PutLe16(report, offset + 6, c.width);
    PutLe16(report, offset + 8, c.height);
}

Bytes FramedReport(uint8_t first, uint8_t second, const Bytes& packet)
{
    // Two bytes longer than the packet, so a 6-byte packet gives an 8-byte report.
    Bytes report(packet.size() + 2);
    report[0] = first;
    report[1] = second;
    std::copy(packet.begin(), packet.end(), report.begin() + 2);
    return report;
}

// `length` counts the bytes after the report id, in both the input and the output report.
Bytes VendorReportDescriptor(uint8_t inputId, uint8_t outputId, uint8_t length)
{
    return Bytes{
        0x06, 0x00, 0xFF,        // usage page (vendor)
        0x09, 0x01,              // usage 1
        0xA1, 0x01,              // collection (application)
        0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,  // bytes 0..255
        0x85, inputId, 0x95, length, 0x09, 0x01, 0x81, 0x02,   // input
        0x85, outputId, 0x95, length, 0x09, 0x02, 0x91, 0x02,  // output
        0xC0,
    };
}

} // namespace vusb
