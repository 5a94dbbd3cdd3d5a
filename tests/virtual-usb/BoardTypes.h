// The board types the virtual USB library knows.
#ifndef SLATEWICK_VUSB_BOARDTYPES_H
#define SLATEWICK_VUSB_BOARDTYPES_H

#include "BoardType.h"

namespace vusb {

// Zorvik board, 1477:1224: up to four contacts in 64-byte reports, id 01.
const BoardType& ZorvikBoard();
// Zorvikan board, 1314:11AA: five contacts per 64-byte report (id 12),
// side keys in 16-byte reports (id 0A).
const BoardType& ZorvikanBoard();

// The board type with this short name, or null.
const BoardType* FindBoardType(const std::string& name);
std::vector<std::string> BoardTypeNames();

} // namespace vusb

#endif
