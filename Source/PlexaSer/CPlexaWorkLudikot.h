// The Ludikot touch frame (work type 13): start command 07 01 01 1F; in the
// dual-user full mode every report is a frame of six records and six users
// (the primary and five). Its differences are its row of the members table.
#ifndef SLATEWICK_CPLEXAWORKLUDIKOT_H
#define SLATEWICK_CPLEXAWORKLUDIKOT_H

#include "CPlexaWorkLudikFamily.h"

class CPlexaWorkLudikot : public CPlexaWorkLudikFamily {
public:
    CPlexaWorkLudikot();
    ~CPlexaWorkLudikot() override;
};

#endif
