// The base of the boards whose reports are read and written as they stand on
// the wire (the Ludik and Zorv families): the device's ReadRaw and WriteRaw
// instead of the generic packet path.
#ifndef SLATEWICK_CPLEXAWORKRAW_H
#define SLATEWICK_CPLEXAWORKRAW_H

#include "CPlexaWorkBase.h"

class CPlexaWorkRaw : public CPlexaWorkBase {
public:
    // -1 without a device.
    int ReadPacket(unsigned char* buf, int len) override;
    int WritePacket(const unsigned char* buf, int len) override;
};

#endif
