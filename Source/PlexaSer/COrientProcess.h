// Calibration capture: turns the board points of a series of touches on the
// marks drawn by the companion software into the calibration grid (screen
// calibration) or the 28 side-key positions (side-key calibration).
//
// For each mark the first reports of the touch are dropped, a fixed number of
// samples is collected and reduced to one point by a trimmed mean, and the
// companion software is told "fin" so that it draws the next mark. After the
// last mark the result is stored in the settings file and the application
// reloads the conversion.
#ifndef SLATEWICK_CORIENTPROCESS_H
#define SLATEWICK_CORIENTPROCESS_H

#include <wx/string.h>

#include <mutex>

class COrientProcess {
public:
    static const int MAX_MARKS = 25;       // the conversion grid holds 25 dots
    static const int MAX_DOTS = 30;
    static const int MAX_SAMPLES = 200;
    static const int MIN_SAMPLES = 3;      // the trimmed mean drops two
    static const int SIDEKEY_COUNT = 28;   // two strips of 14

    explicit COrientProcess(const wxString& workType);
    virtual ~COrientProcess();
    COrientProcess(const COrientProcess&) = delete;
    COrientProcess& operator=(const COrientProcess&) = delete;

    // Start comes from the companion's requests on the main thread while the
    // worker adds samples: the run's state is kept under one mutex, which is
    // never held while the application is called.
    //
    // Begins a run of dotNum marks; mode 1 screen calibration, 2 side keys.
    // A count outside 1..MAX_MARKS is refused (false): nothing is captured
    // until the next Start.
    bool Start(int dotNum, int mode);
    // One board point while the pen touches; true once, when the last mark
    // has been captured and the result saved.
    bool AddSample(int x, int y);
    // The pen is up: the next report starts a new touch.
    void ResetPoint();

    int GetDotNum() const { return m_nDotNum; }
    int GetCurDot() const { return m_nCurDot; }
    int GetRecvSize() const { return m_nRecvSize; }
    int GetSkip() const { return m_nSkip; }
    int GetMode() const { return m_nMode; }
    // Captured point k (after a side-key run: key position k), k < MAX_DOTS.
    double GetDotX(int k) const { return InRange(k) ? m_Dot[k][0] : 0.0; }
    double GetDotY(int k) const { return InRange(k) ? m_Dot[k][1] : 0.0; }

private:
    static bool InRange(int k) { return k >= 0 && k < MAX_DOTS; }
    void LoadRecvSize();
    void AverageSamples();
    void Save(int mode);
    void SaveGrid();
    void SaveSideKeys();

    int m_nDotNum;
    int m_nCurDot;
    double m_Dot[MAX_DOTS][2];
    int m_Sample[MAX_SAMPLES][2];
    int m_nMode;
    wxString m_strWorkType;
    wxString m_strSection;
    int m_nRecvSize;
    int m_nSkip;
    int m_nRecvCount;
    int m_bPointDone;
    std::mutex m_mutex;
};

#endif
