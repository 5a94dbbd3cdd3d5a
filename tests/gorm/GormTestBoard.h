// Packets of the Gorm family as a test writes them, and the boards under
// test with the read loop's dispatch of one packet opened up.
#ifndef SLATEWICK_GORMTESTBOARD_H
#define SLATEWICK_GORMTESTBOARD_H

#include "CPlexaWorkGorm.h"
#include "CPlexaWorkGormet.h"
#include "GormPacket.h"

#include <vector>

namespace gormtest {

using Packet = std::vector<unsigned char>;

// header, 0, kind, y and x in six-bit halves, XOR.
Packet Pen(unsigned char header, unsigned char kind, int x, int y);
// A press-value packet: Gorm's value in byte 4, Gormet's in bytes 4 and 5.
Packet GormPress(int value);
Packet GormetPress(unsigned char header, int value);
// A hardware key packet of `code`.
Packet Key(unsigned char header, unsigned char code);

// Gorm with the generic loop's turn after a read: checks, then the handler
// of the packet's kind.
class TestGorm : public CPlexaWorkGorm {
public:
    void Feed(const Packet& p);
};

} // namespace gormtest

#endif
