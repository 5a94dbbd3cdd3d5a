// Side keys: the fourteen key functions of the board frame and the pen tray,
// the hit test of the soft keys measured on the board surface, and the key
// state machine that turns presses, double presses within 500 ms and key
// timeouts into codes for the companion software, a right click, or requests
// to the application.
//
// Threads: HitTest, PressKey and StartSoftKey run on the work thread;
// FinishKey runs on the main thread when the application's side-key timer
// fires; ReloadFlag may come from either. The pending key and the "armed"
// state of the key timer live under one mutex, so a press racing the timer
// neither loses nor doubles a key.
#ifndef SLATEWICK_CSIDEKEYPROCESS_H
#define SLATEWICK_CSIDEKEYPROCESS_H

#include <wx/arrstr.h>
#include <wx/string.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>

class CMouseCtrlBase;

// One soft-key position in board units.
struct SidekeyPoint {
    double x;
    double y;
};

class CSidekeyProcess {
public:
    // Supplies the owner's last screen point (pixels) for the right click of
    // the back button.
    using PointSource = std::function<void(int& x, int& y)>;

    // Number of soft-key positions in use (two strips of 14).
    static const int KEY_COUNT = 28;
    // Capacity of the position table.
    static const int KEY_SLOTS = 50;

    CSidekeyProcess(bool bHasHand, const wxString& workType);
    virtual ~CSidekeyProcess();
    CSidekeyProcess(const CSidekeyProcess&) = delete;
    CSidekeyProcess& operator=(const CSidekeyProcess&) = delete;

    // Reads the 28 key positions and the soft-key switch of the work type's
    // section and derives the key size and hit box.
    void LoadSettings();
    // Re-reads only the soft-key switch.
    void ReloadFlag();
    // Index 0..27 of the soft key under a board point, or -1.
    int HitTest(int x, int y) const;
    // A soft key press from zone 1 or 2.
    void PressKey(int index, int zone);
    // A key press by code (hardware keys, pen-tray "front" and "back").
    void StartSoftKey(const wxString& code);
    // Completes the pending key; the work object calls it when the
    // application's side-key timer fires. A fire for a key already completed
    // (or replaced by a newer press whose timer start is still on its way)
    // does nothing.
    void FinishKey();
    // Sends a code to the companion software, cut to 4 characters; pen-group
    // codes pressed in zone 2 carry the second user's tag unless bPlain.
    void SendCode(const wxString& code, bool bPlain);

    // The owner's pointer injector (not owned) and its last screen point, for
    // the right click of the back button. The owner clears it (null, empty)
    // before it destroys the injector.
    void SetPointer(CMouseCtrlBase* mouse, PointSource lastPoint);
    // Action codes of the pen-tray buttons ("elfc" and "elbc" by default);
    // board classes with pen-tray settings replace them.
    void SetFrontCode(const wxString& code);
    void SetBackCode(const wxString& code);

    bool IsSoftKeyActive() const { return m_bSoftKey.load(); }
    int GetKeySize() const;

private:
    using Clock = std::chrono::steady_clock;

    void StartKey(const wxString& code, int zone);
    void BeginKeyLocked(const wxString& code, int zone, bool announce);
    void DoublePressLocked(const wxString& code, int zone);
    void FinishPendingLocked();
    void RightClickLocked();
    void StopTimerLocked();
    void SendCodeLocked(const wxString& code, bool bPlain, int zone);
    static bool IsPenGroup(const wxString& code);
    static const char* DoubleCodeOf(const wxString& code);

    wxArrayString m_arrKeys;
    wxString m_strWorkType;
    SidekeyPoint m_ptKey[KEY_SLOTS];
    bool m_bHasHand;
    std::atomic<bool> m_bSoftKey;
    int m_nKeySize;
    wxString m_strCurKey;
    int m_nZone;
    wxString m_strFrontCode;
    wxString m_strBackCode;
    int m_nHitHalfWidth;
    int m_nHitHalfHeight;

    // Key positions and hit box: written by LoadSettings, read per report.
    mutable std::mutex m_geomMutex;
    // The pending key, its zone, the armed timer and the front/back codes.
    mutable std::mutex m_keyMutex;
    int m_nCurZone;
    // A key is pending and its 500 ms timer has been asked for.
    bool m_bArmed;
    Clock::time_point m_tArmed;
    CMouseCtrlBase* m_pMouseCtrl;
    PointSource m_fnLastPoint;
};

#endif
