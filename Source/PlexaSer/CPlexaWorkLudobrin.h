// The Ludobrin touch frame (work type 27): 7-byte reports of one contact
// (report id, status 1 touching, x, y); its own config section. In the
// dual-user full mode it reads four 10-byte records, makes no tool decision,
// takes as primary the first contact no user holds and releases it without
// "ssup". The rest of its differences are its row of the members table.
#ifndef SLATEWICK_CPLEXAWORKLUDOBRIN_H
#define SLATEWICK_CPLEXAWORKLUDOBRIN_H

#include "CPlexaWorkLudikFamily.h"

class CPlexaWorkLudobrin : public CPlexaWorkLudikFamily {
public:
    CPlexaWorkLudobrin();
    ~CPlexaWorkLudobrin() override;

    bool ParsePacket() override;
};

#endif
