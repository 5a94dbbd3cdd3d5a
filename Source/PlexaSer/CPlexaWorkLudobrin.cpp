// The Ludobrin board: its 7-byte report.
#include "CPlexaWorkLudobrin.h"

CPlexaWorkLudobrin::CPlexaWorkLudobrin() : CPlexaWorkLudikFamily(MEMBER_LUDOBRIN) {}

CPlexaWorkLudobrin::~CPlexaWorkLudobrin() = default;

bool CPlexaWorkLudobrin::ParsePacket()
{
    // DecodeLudobrinReport fills m_Contact from the 7-byte report; with no buffer the contact is
    // left as it was and the packet is refused.
    if (!m_pData)
        return false;
    DecodeLudobrinReport(m_pData.get(), m_Contact);
    return true;
}
