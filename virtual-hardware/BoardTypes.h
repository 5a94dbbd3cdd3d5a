// The board types the virtual USB library knows: every board file under
// boards/ registers its boards.
#ifndef SLATEWICK_VUSB_BOARDTYPES_H
#define SLATEWICK_VUSB_BOARDTYPES_H

#include "BoardType.h"

#include <vector>

namespace vusb {

// The board type with this short name, or null.
const BoardType* FindBoardType(const std::string& name);
// The board type with this short name; a missing name is a fault of the
// caller and ends the program with a message.
const BoardType& Board(const std::string& name);
// Every registered board, in the order of their names.
std::vector<const BoardType*> AllBoardTypes();
std::vector<std::string> BoardTypeNames();

} // namespace vusb

#endif
