/*
 * Keeps a null-terminated table of the known board types, built on first use, and looks types up
 * by short name. Also builds the vendor-defined HID report descriptor that the board files share.
 */
#include "BoardTypes.h"

namespace vusb {

namespace {
const BoardType* const* AllBoards()
{
    static const BoardType* const boards[] = {&ZorvikBoard(), &ZorvikanBoard(), nullptr};
    return boards;
}
} // namespace

const BoardType* FindBoardType(const std::string& name)
{
    // This is a linear search; if two types share a name, the first listed wins.
    for (const BoardType* const* b = AllBoards(); *b; ++b)
        if ((*b)->name == name)
            return *b;
    return nullptr;
}

std::vector<std::string> BoardTypeNames()
{
    std::vector<std::string> names;
    for (const BoardType* const* b = AllBoards(); *b; ++b)
        names.push_back((*b)->name);
    return names;
}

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
