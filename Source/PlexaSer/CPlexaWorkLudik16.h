// The Ludik16 touch frame (work type 15), the family's reference member:
// 64-byte reports of up to six contact records and the frame's contact count
// at byte 61, so a frame of more than six contacts spans several reports;
// pen-tray keys in record 0; up to sixteen users in the dual-user full mode.
// Everything it does is the family's (CPlexaWorkLudikFamily).
#ifndef SLATEWICK_CPLEXAWORKLUDIK16_H
#define SLATEWICK_CPLEXAWORKLUDIK16_H

#include "CPlexaWorkLudikFamily.h"

class CPlexaWorkLudik16 : public CPlexaWorkLudikFamily {
public:
    CPlexaWorkLudik16();
    ~CPlexaWorkLudik16() override;
};

#endif
