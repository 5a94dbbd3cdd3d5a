// The Ludik16 board: the family's behaviour with its row of the members table.
#include "CPlexaWorkLudik16.h"

CPlexaWorkLudik16::CPlexaWorkLudik16() : CPlexaWorkLudikFamily(MEMBER_LUDIK16) {}

CPlexaWorkLudik16::~CPlexaWorkLudik16() = default;
