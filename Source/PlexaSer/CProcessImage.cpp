// The camera processing thread: set-up phases by frame count, detection,
// the record ring and its consumer.
#include "CProcessImage.h"

#include "CConfigXML.h"
#include "CameraV4L2.h"
#include "SpotFinding.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// The config.xml section and item that hold the camera settings read by LoadSettings.
const char* const kSection = "PlexaWorkPell";
const char* const kItem = "CAMERSET";
const int kCaptureWaitUs = 10000;
const int kCaptureWaitMs = 500;
// Pause of 2 ms between processing steps of the thread loop.
const int kTurnPauseUs = 2000;
// Frames of the set-up: controls, exposure, brightness checks (the check
// returns to kExposureRetry while the picture is too bright), background.
const int kSetControlsFrame = 2;
// Frame 5 sets the exposure one exponent above the setting, i.e. twice 10000 x 2^e. A too-bright
// check sends the count back to 6, so the checks resume at 11 after five frames.
const int kExposureFrame = 5;
const int kExposureRetry = 6;
const int kCheckFirst = 11;
const int kCheckLast = 19;
const int kBackgroundFrame = 20;
// Restarting at 3 skips the control set-up of frame 2 but repeats the exposure, the checks and the
// background learning.
const int kRestartFrame = 3;
// The exposure exponent is kept where 10000 x 2^e is a number of the
// control at all.
const int kExposureExpMin = -30;
const int kExposureExpMax = 16;

// trunc(10000 x 2^e)
int ExposureValue(int e)
{
    // ldexp gives 10000 x 2^e: e = -2 gives 2500, e = 3 gives 80000, and e = -30 truncates to 0.
    const double v = std::ldexp(10000.0, e);
    return v >= INT_MAX ? INT_MAX : static_cast<int>(v);
}

// Ties an XML attribute name to the CamSettings member it fills, so LoadSettings reads every
// setting in one loop.
struct SettingName {
    const char* name;
    int CamSettings::*field;
};

const SettingName kSettingNames[] = {
    {"BkUpV", &CamSettings::nBkUpV},
    {"NewV", &CamSettings::nNewV},
    {"SqrV", &CamSettings::nSqrV},
    {"SqrLtV", &CamSettings::nSqrLtV},
    {"SqrPenVMax", &CamSettings::nSqrPenVMax},
    {"SqrPenVMin", &CamSettings::nSqrPenVMin},
    {"SqrPenHWV", &CamSettings::nSqrPenHWV},
    {"BkUdV", &CamSettings::nBkUdV},
    {"BkAreaV", &CamSettings::nBkAreaV},
    {"ptNum", &CamSettings::nPtNum},
    {"KeyMax", &CamSettings::nKeyMax},
    {"Exposure", &CamSettings::nExposure},
    {"Bright", &CamSettings::nBright},
    {"Contrast", &CamSettings::nContrast},
    {"Gain", &CamSettings::nGain},
    {"ExpCount", &CamSettings::nExpCount},
};

// True only when all four edges moved by strictly less than `within`.
bool EdgesStay(const SpotBox& a, const SpotBox& b, int within)
{
    return std::abs(a.xMax - b.xMax) < within && std::abs(a.xMin - b.xMin) < within &&
           std::abs(a.yMin - b.yMin) < within && std::abs(a.yMax - b.yMax) < within;
}

} // namespace

// The region starts as the whole image; the image buffers are allocated later, in Prepare.
CProcessImage::CProcessImage(CameraV4L2* camera, wxThreadKind kind)
    : wxThread(kind), m_pCamera(camera), m_pQueueMutex(new wxMutex()), m_nWrite(0), m_nRead(0),
      m_rcBig(), m_nImgHeight(kCamImgHeight), m_nImgWidth(kCamImgWidth),
      m_nXMax(kCamImgWidth), m_nXMin(0), m_nYMin(0), m_nYMax(kCamImgHeight), m_nBigCount(0),
      m_nFrame(0), m_bDetecting(false), m_pBackground(nullptr), m_pFrame(nullptr),
      m_pScratch(nullptr), m_FrontKey(MakeMarker(kMarkerFrontKey)),
      m_BackKey(MakeMarker(kMarkerBackKey)), m_Release(MakeMarker(kMarkerRelease)),
      m_bBig(false), m_Spots()
{
    for (CamDetection& r : m_Queue)
        r = EmptyDetection();
}

CProcessImage::~CProcessImage()
{
    // The camera is not deleted here; it stays the caller's.
    FreeImages();
    delete m_pQueueMutex;
}

void CProcessImage::FreeImages()
{
    delete[] m_pBackground;
    delete[] m_pFrame;
    delete[] m_pScratch;
    // The pointers are nulled, so Prepare can call FreeImages again and Step sees a missing
    // background as not prepared.
    m_pBackground = m_pFrame = m_pScratch = nullptr;
}

void CProcessImage::SetRegion(int xMax, int xMin, int yMin, int yMax)
{
    m_nXMax = xMax;
    m_nXMin = xMin;
    m_nYMin = yMin;
    m_nYMax = yMax;
}

CamRegion CProcessImage::Region() const
{
    return ClampRegion(CamRegion{m_nXMax, m_nXMin, m_nYMin, m_nYMax});
}

wxThread::ExitCode CProcessImage::Entry()
{
    Prepare();
    // A step with no frame just pauses and tries again until the thread is asked to stop.
    while (!TestDestroy()) {
        Step();
        usleep(kTurnPauseUs);
    }
    return 0;
}

void CProcessImage::Prepare()
{
    FreeImages();
    // The buffers are zero filled, so the background starts black.
    m_pBackground = new unsigned char[kCamImgBytes]();
    m_pFrame = new unsigned char[kCamImgBytes]();
    m_pScratch = new unsigned char[kCamImgBytes]();
    m_nFrame = 0;
    m_bDetecting = false;
    LoadSettings();
    m_Rhythm.SetKeyMax(m_Settings.nKeyMax);
}

void CProcessImage::LoadSettings()
{
    // Defaults first; each item is read with its current value as fallback, so a missing file or
    // attribute keeps the default.
    m_Settings = CamSettings();
    CConfigXML config;
    if (config.Open(CONFIG_XML_PATH)) {
        for (const SettingName& s : kSettingNames) {
            int& v = m_Settings.*s.field;
            config.ReadInt(kSection, kItem, s.name, &v, v);
        }
        config.Close();
    }
    // The exposure exponent is clamped to [-30, 16] whatever the file holds.
    m_Settings.nExposure = std::clamp(m_Settings.nExposure, kExposureExpMin, kExposureExpMax);
}

bool CProcessImage::Step()
{
    if (!m_pBackground || !m_pCamera->Capture(kCaptureWaitUs, kCaptureWaitMs))
        return false;
    // The counter moves on before Act, so a restart that Act writes (to 3 or 6) replaces the
    // increment.
    const int n = m_nFrame;
    m_nFrame = n + 1;
    Act(n);
    // False after a restart: with nExpCount 30, a restart to 3 during frame 40 leaves m_nFrame 3,
    // which is not above 40.
    m_bDetecting = n > m_Settings.nExpCount && m_nFrame > n;
    return true;
}

void CProcessImage::Act(int n)
{
    // Frames above nExpCount are detection frames and win over every set-up branch, so a small
    // nExpCount cuts the set-up short. Frame e-2 and frame e do nothing.
    const int e = m_Settings.nExpCount;
    if (n > e) {
        m_pCamera->ConvertToRGB(m_pFrame);
        Detect(m_pFrame, m_pBackground);
    } else if (n == kSetControlsFrame) {
        SetUpCamera();
    } else if (n == kExposureFrame) {
        m_pCamera->SetControl(CameraV4L2::CTRL_EXPOSURE, ExposureValue(m_Settings.nExposure + 1));
    } else if (n >= kCheckFirst && n <= kCheckLast) {
        CheckBrightness();
    } else if (n == kBackgroundFrame) {
        StartBackground();
    } else if (n > kBackgroundFrame && n < e - 2) {
        m_pCamera->ConvertToRGB(m_pScratch);
        AccumulateBackground(m_pBackground, m_pScratch, m_Settings.nBkUpV);
    } else if (n == e - 1) {
        // The large-spot count starts from zero just before detection begins.
        m_nBigCount = 0;
    }
}

void CProcessImage::SetUpCamera()
{
    m_pCamera->SetControl(CameraV4L2::CTRL_BRIGHTNESS, m_Settings.nBright);
    m_pCamera->SetControl(CameraV4L2::CTRL_CONTRAST, m_Settings.nContrast);
    m_pCamera->SetControl(CameraV4L2::CTRL_GAIN, m_Settings.nGain);
}

// Too bright: one step down and look again after five frames. A camera
// that cannot go lower keeps its exposure and the set-up goes on.
void CProcessImage::CheckBrightness()
{
    m_pCamera->ConvertToRGB(m_pScratch);
    if (MeanBrightness(m_pScratch) <= kDarkEnough)
        return;
    // The stored exponent is one below the exposure in effect. With exponent 2, frame 5 set 80000;
    // the first lowering sets 40000 and leaves the exponent at 1.
    const int value = ExposureValue(m_Settings.nExposure);
    // At least 1, so an exponent that gives 0 always stops the search.
    const int lowest = std::max(1, m_pCamera->GetControlMin(CameraV4L2::CTRL_EXPOSURE));
    if (value < lowest || m_Settings.nExposure <= kExposureExpMin)
        return;
    m_pCamera->SetControl(CameraV4L2::CTRL_EXPOSURE, value);
    m_Settings.nExposure -= 1;
    m_nFrame = kExposureRetry;
}

void CProcessImage::StartBackground()
{
    // The first background frame is taken at the searched exposure. The exposure is then set from
    // the stored exponent, which halves it for the frames that are accumulated.
    m_pCamera->ConvertToRGB(m_pBackground);
    m_pCamera->SetControl(CameraV4L2::CTRL_EXPOSURE, ExposureValue(m_Settings.nExposure));
    usleep(1);
}

void CProcessImage::Detect(const unsigned char* frame, const unsigned char* background)
{
    const CamRegion region = Region();
    const int count = FindSpots(frame, background, region, m_Settings, m_Spots, kMaxSpots);
    CamDetection record = EmptyDetection();
    ClassifySpots(frame, region, count, &record);
    TrackRhythm(record);
}

void CProcessImage::ClassifySpots(const unsigned char* frame, const CamRegion& region, int count,
                                  CamDetection* record)
{
    // A box that is both large and pen-like counts as large. Only the first two pen boxes are
    // kept, the first in A and the second in B.
    bool bigSeen = false;
    int pens = 0;
    for (int i = 0; i < count; ++i) {
        const SpotBox& box = m_Spots[i];
        if (IsLargeSpot(box, m_Settings)) {
            WatchLargeSpot(box);
            bigSeen = true;
        } else if (pens < 2 && IsPenSpot(box, m_Settings)) {
            if (!record->bValidA) {
                Centroid(frame, box, region, &record->dAx, &record->dAy);
                record->bValidA = 1;
            } else {
                Centroid(frame, box, region, &record->dBx, &record->dBy);
                record->bValidB = 1;
            }
            ++pens;
        }
    }
    // A frame with no large spot drops the watch and its count.
    if (!bigSeen) {
        m_nBigCount = 0;
        m_bBig = false;
    }
    // A large thing that stays (a hand resting, a new object on the
    // surface) becomes part of a freshly learned background.
    if (m_nBigCount > m_Settings.nBkUdV)
        m_nFrame = kRestartFrame;
}

void CProcessImage::WatchLargeSpot(const SpotBox& box)
{
    // The first large spot becomes the reference. Later frames count only while all four edges
    // stay within nBkAreaV of it; a moved spot neither counts nor replaces the reference.
    if (!m_bBig) {
        m_rcBig = box;
        m_bBig = true;
        m_nBigCount = 1;
    } else if (EdgesStay(box, m_rcBig, m_Settings.nBkAreaV)) {
        m_nBigCount += 1;
    }
}

void CProcessImage::TrackRhythm(const CamDetection& record)
{
    // The rhythm only learns whether the frame had any pen. Its flags are queued in order:
    // detection, front key, back key, release.
    const int push = m_Rhythm.Track(record.bValidA || record.bValidB);
    if (push & CRhythmKeys::PUSH_DETECTION)
        PushRecord(record);
    if (push & CRhythmKeys::PUSH_FRONT_KEY)
        PushRecord(m_FrontKey);
    if (push & CRhythmKeys::PUSH_BACK_KEY)
        PushRecord(m_BackKey);
    if (push & CRhythmKeys::PUSH_RELEASE)
        PushRecord(m_Release);
}

// The producer never waits: a reader 100 records behind loses the oldest.
void CProcessImage::PushRecord(const CamDetection& record)
{
    // The slot is written under the mutex, and the write index moves only afterwards, so the
    // reader never sees the index before the record is stored.
    const int at = m_nWrite;
    {
        wxMutexLocker lock(*m_pQueueMutex);
        m_Queue[at] = record;
    }
    m_nWrite = (at + 1) % kQueueSize;
}

bool CProcessImage::PopRecord(CamDetection* record)
{
    const int at = m_nRead;
    // Equal indexes mean the ring is empty.
    if (m_nWrite == at)
        return false;
    {
        wxMutexLocker lock(*m_pQueueMutex);
        *record = m_Queue[at];
    }
    m_nRead = (at + 1) % kQueueSize;
    return true;
}

bool CProcessImage::ReadPen(int out[6])
{
    // The output is zeroed first, so an empty ring returns all zeros.
    std::memset(out, 0, 6 * sizeof(int));
    CamDetection record;
    if (!PopRecord(&record))
        return false;
    m_Tracker.Report(record, out);
    return true;
}
