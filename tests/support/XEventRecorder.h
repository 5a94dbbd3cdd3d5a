// Watches what the X server receives from every client: XInput2 raw motion
// and button events selected on the root window through a connection of its
// own. Raw events come one per synthetic request, also for a motion to the
// current position or a release of a button that is already up.
#ifndef SLATEWICK_XEVENTRECORDER_H
#define SLATEWICK_XEVENTRECORDER_H

#include <string>
#include <vector>

typedef struct _XDisplay Display;

struct XRecordedEvent {
    enum Type { MOTION, PRESS, RELEASE } type;
    int button; // PRESS and RELEASE
    int x;      // MOTION
    int y;
    unsigned long time; // server milliseconds
    long long readNs;   // CLOCK_MONOTONIC when its batch was read from the server
};

class XEventRecorder {
public:
    XEventRecorder();
    ~XEventRecorder();
    XEventRecorder(const XEventRecorder&) = delete;
    XEventRecorder& operator=(const XEventRecorder&) = delete;

    // Connects to the display of the environment and starts listening.
    bool Start();

    // Reads events until a motion to (markX, markY) arrives (that motion is
    // not returned) or timeoutMs pass; `found` tells which.
    std::vector<XRecordedEvent> CollectUntil(int markX, int markY, int timeoutMs, bool* found);
    // Reads every event that arrives within `ms`.
    std::vector<XRecordedEvent> CollectFor(int ms);

    // Sends a motion from the recorder's own connection (a fence for tests
    // whose injector has no display).
    void InjectMotion(int x, int y);

    // "M100,100 P1 R1" for a motion, a press and a release of button 1.
    static std::string Format(const std::vector<XRecordedEvent>& events);

private:
    bool ReadOne(int timeoutMs, XRecordedEvent* out);
    bool Decode(void* cookie, XRecordedEvent* out);

    Display* m_pDisplay;
    int m_nOpcode;
    int m_nLastX;
    int m_nLastY;
};

#endif
