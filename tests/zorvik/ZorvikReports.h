// Zorvik reports for the board-class tests, built by the virtual Zorvik's
// own encoder: contacts are numbered 1, 2, ... in the order given.
#ifndef SLATEWICK_ZORVIKREPORTS_H
#define SLATEWICK_ZORVIKREPORTS_H

#include "BoardTypes.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace zorviktest {

inline const vusb::BoardType& Zorvik()
{
    return vusb::Board("zorvik");
}

inline vusb::Contact Touch(int x, int y, int w = 300, int h = 200)
{
    return vusb::Contact{0, x, y, w, h, true};
}

inline vusb::Contact Lift(int x, int y)
{
    return vusb::Contact{0, x, y, 0, 0, false};
}

// The one report of a frame of up to four contacts.
inline vusb::Bytes Frame(std::initializer_list<vusb::Contact> contacts)
{
    std::vector<vusb::Contact> numbered(contacts);
    for (size_t i = 0; i < numbered.size(); ++i)
        numbered[i].id = static_cast<int>(i + 1);
    std::vector<vusb::Bytes> reports = Zorvik().encodeFrame(numbered);
    EXPECT_EQ(1u, reports.size());
    return reports.empty() ? vusb::Bytes(64, 0) : reports[0];
}

// The report with the status byte of contact record `record` (0..3) set to
// a value the board sends for neither touching nor lifted.
inline vusb::Bytes WithStatus(vusb::Bytes report, int record, int status)
{
    report[1 + 10 * record] = static_cast<unsigned char>(status);
    return report;
}

} // namespace zorviktest

#endif
