// The Ludikot board: the family's behaviour with its row of the members table.
#include "CPlexaWorkLudikot.h"

CPlexaWorkLudikot::CPlexaWorkLudikot() : CPlexaWorkLudikFamily(MEMBER_LUDIKOT) {}

CPlexaWorkLudikot::~CPlexaWorkLudikot() = default;
