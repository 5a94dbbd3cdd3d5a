// The raw report path of the Ludik and Zorv families.
#include "CPlexaWorkRaw.h"

int CPlexaWorkRaw::ReadPacket(unsigned char* buf, int len)
{
    return ReadRawPacket(buf, len);
}

int CPlexaWorkRaw::WritePacket(const unsigned char* buf, int len)
{
    return WriteRawPacket(buf, len);
}
