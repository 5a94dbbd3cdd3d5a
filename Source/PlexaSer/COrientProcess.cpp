/*
 * Runs one calibration capture under m_mutex. Start clears the marks and rereads the sample count,
 * then AddSample takes each board report of the current touch: m_nSkip reports are dropped,
 * m_nRecvSize are stored, and the next report reduces them to one mark. Further reports of that
 * touch are ignored until ResetPoint. After the last mark, Save writes the grid or the
 * interpolated side keys. The companion is told "fin" for every mark and the conversion is
 * reloaded after the last, both outside the lock.
 */
#include "COrientProcess.h"

#include "BoardTraits.h"
#include "CConfigXML.h"
#include "CPlexaApp.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// Reports dropped at the start of each touch: 12 on boards with the long-skip habit, 8 otherwise.
const int kSkipLudo = 12;
const int kSkipDefault = 8;
// Keys per side-key strip; a strip is measured at its two ends.
const int kKeysPerStrip = 14;

} // namespace

COrientProcess::COrientProcess(const wxString& workType)
    : m_nDotNum(0), m_nCurDot(0), m_nMode(0), m_strWorkType(workType),
      m_strSection("coordinate"), m_nRecvSize(0),
      m_nSkip(HasHabit(workType, HABIT_LONG_ORIENT_SKIP) ? kSkipLudo : kSkipDefault), m_nRecvCount(0),
      m_bPointDone(0)
{
    std::memset(m_Dot, 0, sizeof m_Dot);
    std::memset(m_Sample, 0, sizeof m_Sample);
}

COrientProcess::~COrientProcess() = default;

bool COrientProcess::Start(int dotNum, int mode)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::memset(m_Dot, 0, sizeof m_Dot);
    std::memset(m_Sample, 0, sizeof m_Sample);
    m_bPointDone = 0;
    m_nRecvCount = 0;
    m_nCurDot = 0;
    LoadRecvSize();
    m_nMode = mode;
    // The state is already cleared, so after a refusal m_nDotNum is 0 and AddSample ignores every
    // report until the next Start.
    if (dotNum < 1 || dotNum > MAX_MARKS) {
        std::printf("COrientProcess: a run of %d marks is refused\n", dotNum);
        std::fflush(stdout);
        m_nDotNum = 0;
        return false;
    }
    m_nDotNum = dotNum;
    return true;
}

// Samples per mark from Constants/ORIENT_RECV_DATA_SIZE, held within what the
// sample buffer and the trimmed mean allow.
void COrientProcess::LoadRecvSize()
{
    m_nRecvSize = 0;
    CConfigXML cfg;
    cfg.Open(CONFIG_XML_PATH);
    cfg.ReadInt(m_strWorkType.utf8_str().data(), "Constants", "ORIENT_RECV_DATA_SIZE",
                &m_nRecvSize, 0);
    cfg.Close();
    // A missing item reads as 0 and is raised to 3. At least 3 keeps the trimmed mean's divisor
    // positive; at most 200 keeps the stored index inside m_Sample.
    const int held = std::clamp(m_nRecvSize, static_cast<int>(MIN_SAMPLES),
                                static_cast<int>(MAX_SAMPLES));
    if (held != m_nRecvSize) {
        std::printf("COrientProcess: ORIENT_RECV_DATA_SIZE %d, using %d\n", m_nRecvSize, held);
        std::fflush(stdout);
        m_nRecvSize = held;
    }
}

bool COrientProcess::AddSample(int x, int y)
{
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int n = m_nRecvCount;
        if (m_nCurDot >= m_nDotNum)
            return false;
        // With m_nSkip 8 and m_nRecvSize 20, reports 0 to 7 are dropped, 8 to 27 land in slots 0
        // to 19, and report 28 completes the mark without being stored.
        if (n < m_nSkip + m_nRecvSize) {
            if (n >= m_nSkip) {
                m_Sample[n - m_nSkip][0] = x;
                m_Sample[n - m_nSkip][1] = y;
            }
            ++m_nRecvCount;
            return false;
        }
        // A completed mark that is not the last is blocked here until ResetPoint; after the last
        // mark the m_nDotNum check above already refuses.
        if (m_bPointDone)
            return false;
        AverageSamples();
        ++m_nCurDot;
        last = m_nCurDot == m_nDotNum;
        if (last)
            Save(m_nMode);
        else
            m_bPointDone = 1;
    }
    wxGetApp().AdviseCompanion("fin");
    if (last)
        wxGetApp().ReloadConversion();
    return last;
}

void COrientProcess::ResetPoint()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nRecvCount = 0;
    m_bPointDone = 0;
}

// Per axis: the mean of the samples without their smallest and largest value.
void COrientProcess::AverageSamples()
{
    double mean[2] = {0.0, 0.0};
    for (int axis = 0; axis < 2; ++axis) {
        long long sum = 0;
        int lo = m_Sample[0][axis];
        int hi = lo;
        for (int k = 0; k < m_nRecvSize; ++k) {
            const int v = m_Sample[k][axis];
            sum += v;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        // Only one smallest and one largest value are removed: samples 10, 12, 11, 30 give (63 -
        // 10 - 30) / 2 = 11.5.
        mean[axis] = static_cast<double>(sum - lo - hi) / (m_nRecvSize - 2);
    }
    m_Dot[m_nCurDot][0] = mean[0];
    m_Dot[m_nCurDot][1] = mean[1];
    std::printf("(%g, %g )\n", mean[0], mean[1]);
    std::fflush(stdout);
}

void COrientProcess::Save(int mode)
{
    if (m_nCurDot != m_nDotNum)
        return;
    // Any other mode stores nothing, yet AddSample still reports the run finished and the
    // conversion is reloaded.
    if (mode == 1)
        SaveGrid();
    else if (mode == 2)
        SaveSideKeys();
}

void COrientProcess::SaveGrid()
{
    const wxScopedCharBuffer wt = m_strWorkType.utf8_str();
    const wxScopedCharBuffer item = m_strSection.utf8_str();
    CConfigXML cfg;
    if (cfg.Open(CONFIG_XML_PATH)) {
        cfg.WriteInt(wt.data(), item.data(), "dotNum", m_nDotNum);
        cfg.WriteDoublePairs(wt.data(), item.data(), "dot", m_nDotNum, &m_Dot[0][0]);
        cfg.Save();
        cfg.Close();
    }
    for (int k = 0; k < m_nDotNum; ++k)
        std::printf("(%g, %g)\n", m_Dot[k][0], m_Dot[k][1]);
    std::fflush(stdout);
    usleep(500);
}

// The four marks are the two ends of each strip; the keys lie evenly between
// them. Marks not captured (a run of fewer than four) count as (0, 0).
void COrientProcess::SaveSideKeys()
{
    // Only marks 0 to 3 feed the keys; they are copied first because m_Dot is overwritten in
    // place.
    double ends[4][2];
    std::memcpy(ends, m_Dot, sizeof ends);
    // Key i lies i / 13 of the way between its strip's ends, so x ends 100 and 360 put key 1 at
    // 120 and key 13 at 360.
    for (int i = 0; i < kKeysPerStrip; ++i) {
        for (int axis = 0; axis < 2; ++axis) {
            m_Dot[i][axis] = ends[0][axis] + (ends[1][axis] - ends[0][axis]) * i / 13.0;
            m_Dot[kKeysPerStrip + i][axis] =
                ends[2][axis] + (ends[3][axis] - ends[2][axis]) * i / 13.0;
        }
    }
    for (int k = 0; k < SIDEKEY_COUNT; ++k)
        std::printf("(%g, %g)\n", m_Dot[k][0], m_Dot[k][1]);
    std::fflush(stdout);
    CConfigXML cfg;
    if (!cfg.Open(CONFIG_XML_PATH))
        return;
    cfg.WriteDoublePairs(m_strWorkType.utf8_str().data(), "HOTKEY", "key", SIDEKEY_COUNT,
                         &m_Dot[0][0]);
    cfg.Save();
    cfg.Close();
}
