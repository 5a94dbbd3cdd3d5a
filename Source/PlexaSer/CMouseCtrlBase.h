// The pointer injector: turns a board's touch reports (screen pixels) into
// pointer activity. The base holds the gesture rules every board shares (the
// first contact presses the left button, movement drags with smoothing, a long
// still press becomes a right click, a release lifts the button) and leaves
// the six primitives that reach the desktop to a platform class.
//
// Threads: the work thread drives the gestures while the main thread's timers
// release the pointer or ask for a right click. Every public operation may be
// called from any thread: one event operation runs whole before the next
// starts, so no primitive of one gesture is interleaved with another's.
#ifndef SLATEWICK_CMOUSECTRLBASE_H
#define SLATEWICK_CMOUSECTRLBASE_H

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <atomic>
#include <mutex>

// The third argument of the event operations. Any other value does nothing.
enum MouseAction {
    MOUSE_UP = 0,          // the contact has ended
    MOUSE_DOWN = 1,        // a contact report: the first presses, later ones drag
    MOUSE_RIGHT_CLICK = 2, // left release, then a right click
    MOUSE_CLICK = 3,       // left press and release where the pointer is
    MOUSE_MOVE = 4,        // move the pointer, buttons untouched
    MOUSE_REPRESS = 5,     // if pressed: release and press the left button again
};

// Kinds of the records a forwarded pointer sends to the companion software.
enum ForwardKind {
    FORWARD_PRESS = 0,
    FORWARD_MOVE = 1,
    FORWARD_RELEASE = 2,
    FORWARD_DOUBLE_CLICK = 3,
};

class CMouseCtrlBase {
public:
    explicit CMouseCtrlBase(const wxString& workType);
    virtual ~CMouseCtrlBase();
    CMouseCtrlBase(const CMouseCtrlBase&) = delete;
    CMouseCtrlBase& operator=(const CMouseCtrlBase&) = delete;

    // The primitives, in this slot order. Each returns the flush result, or 0
    // when nothing was sent; callers ignore it.
    virtual int LeftDown() = 0;
    virtual int RightDown() = 0;
    virtual int LeftUp() = 0;
    virtual int RightUp() = 0;
    virtual int LeftPress() = 0;
    virtual int MoveTo(int x, int y) = 0;

    // Reads LIMIT_COUNT, LIMIT_MOVE, RC1 and RC2 from the Constants item of
    // the work type's section; 120, 3, 0.4, 0.6 when the file cannot be read.
    void LoadConstants();
    // Replaces the smoothing weights of a drag: the newest point counts rc1,
    // the last position rc2 (boards that adjust them per sample).
    void SetSmoothing(float rc1, float rc2);
    void GetSmoothing(float& rc1, float& rc2);

    // The standard gesture logic (most boards).
    void MouseEvent(int x, int y, int action);
    // Variant with two process-wide smoothing stages (Gormet).
    void MouseEventSmooth(int x, int y, int action);
    // Variant with a jitter window, hold cycle and three-point smoothing (Ludo).
    void MouseEventFiltered(int x, int y, int action);
    // Same gestures for a second user's pointer, sent to the companion
    // software through the application's dual-user stream instead of X.
    void ForwardMouseEvent(int x, int y, int action);

    const wxString& GetWorkType() const { return m_strWorkType; }

private:
    // Gesture steps, called with m_mutex held.
    void RightClick();
    void PressFirst(int x, int y);
    void ReleaseLeft();
    bool CountStill(int x, int y);
    bool LongPressDue(bool requirePositiveLimit) const;
    void FireLongPress();
    bool CommonAction(int x, int y, int action);
    // The gestures MouseEvent and MouseEventFiltered share. False for a
    // drag step (MOUSE_DOWN with the button down, the still count and the
    // long press done): the caller moves the pointer its own way.
    bool StandardGesture(int x, int y, int action);
    // Ludo filter steps (m_mutex held).
    void FilterDrag(int x, int y);
    void HoldCycle(int x, int y);
    void SmoothThree(int x, int y);
    void ResetFilter();
    // Forwarding steps (m_fwdMutex held).
    void ForwardUp(int x, int y);
    void ForwardDrag(int x, int y);
    void ForwardTap(int x, int y);
    bool WithinLimit(int x, int y, const wxPoint& ref, long long limit) const;

    // Filter state of MouseEventFiltered.
    int m_nFirstReports;
    int m_nReportCount;
    int m_nHoldPhase;
    wxPoint m_ptHoldRef;
    wxPoint m_ptHoldFirst;
    wxPoint m_ptHoldLast;
    int m_bHold; // not cleared on release
    wxPoint m_ptHoldOut;
    int m_nSmoothState;
    wxPoint m_ptSmooth;
    int m_nSmoothY1;
    int m_nSmoothY2;
    int m_nSmoothX1;
    int m_nSmoothX2;

    // Common state.
    wxString m_strWorkType;
    wxPoint m_ptLast;
    wxPoint m_ptAnchor;
    int m_nLimitCount;
    int m_nLimitMove;
    float m_fRC1;
    float m_fRC2;
    bool m_bDown;
    bool m_bLongPress;
    int m_nStillCount;

    // State of the forwarded pointer, kept apart from the injected one.
    wxPoint m_ptFwdLast;
    wxPoint m_ptFwdAnchor;
    bool m_bFwdDown;
    bool m_bFwdLongPress;
    int m_nFwdStillCount;
    bool m_bFwdStill;
    bool m_bFwdMoved; // the current forwarded press has left its anchor
    int m_nFwdReports; // further reports of the current forwarded press
    bool m_bFwdTap;
    wxPoint m_ptFwdTapAnchor;

    // Wall-clock milliseconds of the last release (either path).
    std::atomic<long long> m_llLastUpTime;

    // m_mutex guards the injected gesture state and the constants;
    // m_fwdMutex guards the forwarded state (and is also taken to change
    // the constants). Neither is held while the other path runs.
    std::mutex m_mutex;
    std::mutex m_fwdMutex;
};

// Creates the platform's pointer injector for a work type (the caller owns it).
CMouseCtrlBase* CreateMouseCtrl(const wxString& workType);

#endif
