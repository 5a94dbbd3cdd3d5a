// The Ludikel touch frame (work type 14): the Ludik16's reports with the
// frame's contact count at byte 62, a start command sent as a feature
// report (05 0B 01 1F), every report printed, and press values weighed in
// tenths. Its differences are its row of the members table.
#ifndef SLATEWICK_CPLEXAWORKLUDIKEL_H
#define SLATEWICK_CPLEXAWORKLUDIKEL_H

#include "CPlexaWorkLudikFamily.h"

class CPlexaWorkLudikel : public CPlexaWorkLudikFamily {
public:
    CPlexaWorkLudikel();
    ~CPlexaWorkLudikel() override;
};

#endif
