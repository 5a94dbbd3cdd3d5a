// The Ludax touch frame (work types 10 and 11): reports with id 5 only, its
// own config section, soft keys under either contact. Its dual-user full
// mode has no tracker and no user slots: two pointers (the system pointer
// and the one forwarded to the companion) follow the board's own contact
// ids, so each stays on its contact when the records swap. The rest of its
// differences are its row of the members table.
#ifndef SLATEWICK_CPLEXAWORKLUDAX_H
#define SLATEWICK_CPLEXAWORKLUDAX_H

#include "CPlexaWorkLudikFamily.h"

class CPlexaWorkLudax : public CPlexaWorkLudikFamily {
public:
    CPlexaWorkLudax();
    ~CPlexaWorkLudax() override;

    void OnDualFull() override;

    int GetPointerId(int pointer) const { return pointer == 1 ? m_nPointerId1 : m_nPointerId2; }

private:
    // Pointer 1 (the system pointer) or 2 from a record.
    void Feed(int pointer, const LudikContact& c);

    int m_nPointerId1;
    int m_nPointerId2;
};

#endif
