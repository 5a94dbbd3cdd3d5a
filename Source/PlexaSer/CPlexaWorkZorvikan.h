// The Zorvikan frame (work type 23), Zorvik's successor: 16-byte side-key
// reports (id 0A, byte 2 FF while touched, 0 when left) and 64-byte touch
// reports (id 12, five contact records with status 1 touching and the
// frame's contact count at byte 53; a frame of more than five contacts spans
// two reports, the second with count 0). Common mode follows contact 1 alone;
// full mode streams up to nine users. It shares Zorvik's settings section,
// calibration and soft keys.
#ifndef SLATEWICK_CPLEXAWORKZORVIKAN_H
#define SLATEWICK_CPLEXAWORKZORVIKAN_H

#include "CPlexaWorkZorvFamily.h"

class CPlexaWorkZorvikan : public CPlexaWorkZorvFamily {
public:
    enum {
        ZORVIKAN_USERS = 9,
        ZORVIKAN_TOUCHING = 1,
        ZORVIKAN_LIFTED = 0,
        // A frame's points: five of the first report and five of the second.
        ZORVIKAN_FRAME_CONTACTS = 2 * ZORV_MAX_RECORDS,
    };

    CPlexaWorkZorvikan();
    ~CPlexaWorkZorvikan() override;

    ExitCode Entry() override;
    bool CheckPacket() override;
    bool ParsePacket() override;
    void OnOrient() override;
    void OnCommonTouch() override;

    // Full mode: one touch report; a frame completes with its last report.
    void OnFullTouch();
    // A key report over a soft side key: the report is the keys'.
    bool CheckKeyTouch();

    void ProcessReport(int len) override;
    const unsigned char* StartCommand() const override { return s_startCommand; }

    // The contact count of the last first report of a frame, process-wide;
    // -1 before any.
    static int LastFrameCount();
    // Forgets the last count, as at process start (a fresh board session).
    static void ResetLastFrameCount();

    // 09 53 73 01 CC 03 00 00 00 20, zero padded to 64 bytes.
    static const unsigned char s_startCommand[ZORV_REPORT_LEN];

protected:
    bool AcceptLength(int len) const override
    {
        return len == ZORV_REPORT_LEN || len == ZORV_KEY_REPORT_LEN;
    }

private:
    int m_nReadLen;
};

#endif
