// The Ludikel board: the family's behaviour with its row of the members table.
#include "CPlexaWorkLudikel.h"

CPlexaWorkLudikel::CPlexaWorkLudikel() : CPlexaWorkLudikFamily(MEMBER_LUDIKEL) {}

CPlexaWorkLudikel::~CPlexaWorkLudikel() = default;
