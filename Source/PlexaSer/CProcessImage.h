// The camera processing thread of camera boards. It tunes the camera
// (brightness, contrast, gain, then lowers the exposure until the picture
// is dark enough), learns the background, and from then on finds the pen
// spots of each frame and queues one record per pen frame, plus the pen-key
// and release markers, in a ring of 100 records. The camera device takes
// them out with ReadPen, which also numbers the pens.
#ifndef SLATEWICK_CPROCESSIMAGE_H
#define SLATEWICK_CPROCESSIMAGE_H

#include "CPenTracker.h"
#include "CRhythmKeys.h"
#include "CamRecords.h"

#include <wx/thread.h>

#include <atomic>

class CameraV4L2;

class CProcessImage : public wxThread {
public:
    static constexpr int kQueueSize = 100;
    // Spots boxed per frame at most; a frame full of glare cannot grow it.
    static constexpr int kMaxSpots = 128;
    // The exposure search lowers the exposure while the mean is above this.
    static constexpr int kDarkEnough = 30;

    // The camera stays the caller's. The camera device runs the thread
    // detached; a joinable thread can be waited for before the camera goes.
    explicit CProcessImage(CameraV4L2* camera, wxThreadKind kind = wxTHREAD_DETACHED);
    ~CProcessImage() override;

    ExitCode Entry() override;

    // The watched image region [xMin, xMax) x [yMin, yMax); any thread.
    void SetRegion(int xMax, int xMin, int yMin, int yMax);
    // The consumer: the next pen record (x1, y1, state1, x2, y2, state2);
    // false and zeros when nothing is queued.
    bool ReadPen(int out[6]);

    // The thread's own steps, also for driving the processing frame by
    // frame: Prepare allocates the images and reads the settings; Step
    // waits for one frame and handles it (false when no frame came).
    void Prepare();
    bool Step();

    // Set-up is over and frames are searched for pens; any thread.
    bool IsDetecting() const { return m_bDetecting; }
    // The settings in use; read them on the processing thread or while it
    // does not run.
    const CamSettings& Settings() const { return m_Settings; }

private:
    void LoadSettings();
    void Act(int n);
    void SetUpCamera();
    void CheckBrightness();
    void StartBackground();
    void Detect(const unsigned char* frame, const unsigned char* background);
    void ClassifySpots(const unsigned char* frame, const CamRegion& region, int count,
                       CamDetection* record);
    void WatchLargeSpot(const SpotBox& box);
    void TrackRhythm(const CamDetection& record);
    void PushRecord(const CamDetection& record);
    bool PopRecord(CamDetection* record);
    CamRegion Region() const;
    void FreeImages();

    CameraV4L2* m_pCamera;
    wxMutex* m_pQueueMutex;
    // Each index is written by one side only and read by the other.
    std::atomic<int> m_nWrite;
    std::atomic<int> m_nRead;
    CamDetection m_Queue[kQueueSize];
    CPenTracker m_Tracker;
    SpotBox m_rcBig;
    [[maybe_unused]] int m_nImgHeight; // the image size, fixed at kCamImg*
    [[maybe_unused]] int m_nImgWidth;
    std::atomic<int> m_nXMax;
    std::atomic<int> m_nXMin;
    std::atomic<int> m_nYMin;
    std::atomic<int> m_nYMax;
    int m_nBigCount;
    CamSettings m_Settings;
    CRhythmKeys m_Rhythm;
    std::atomic<int> m_nFrame;
    std::atomic<bool> m_bDetecting;
    unsigned char* m_pBackground;
    unsigned char* m_pFrame;
    unsigned char* m_pScratch;
    CamDetection m_FrontKey;
    CamDetection m_BackKey;
    CamDetection m_Release;
    bool m_bBig;
    SpotBox m_Spots[kMaxSpots];
};

#endif
