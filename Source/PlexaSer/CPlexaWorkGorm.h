// The Gorm pen board (work type 2): one pen on the generic read loop. A
// touch packet presses or drags the pointer (or feeds a calibration run), a
// release packet lets it go, and a press-value packet tells the companion
// software the tool the pen is (pen, mouse or eraser) or the value itself.
// Hardware key packets reach the soft-key process through pen 1's key codes.
#ifndef SLATEWICK_CPLEXAWORKGORM_H
#define SLATEWICK_CPLEXAWORKGORM_H

#include "CPlexaWorkGormCommon.h"

class CPlexaWorkGorm : public CPlexaWorkGormCommon {
public:
    CPlexaWorkGorm();

    int GetPacketKind() override;
    void OnTouchDown() override;
    void OnTouchUp() override;
    void OnPacketKind6() override;
};

#endif
