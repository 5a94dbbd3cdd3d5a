// Watches the X server from a connection of its own and records the button
// presses and releases it receives (XInput2 raw events on the root window),
// so tests see what the driver's injector really sent.
#ifndef SLATEWICK_TESTS_XBUTTONRECORDER_H
#define SLATEWICK_TESTS_XBUTTONRECORDER_H

#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace sidekeytest {

class XButtonRecorder {
public:
    XButtonRecorder();
    ~XButtonRecorder();
    XButtonRecorder(const XButtonRecorder&) = delete;
    XButtonRecorder& operator=(const XButtonRecorder&) = delete;

    // True when the display is open and raw button events are selected.
    bool Ok() const { return m_bOk; }
    // Reads what the server has sent so far (waits for the server to catch up).
    void Poll();
    // Button events seen so far, as "1-", "3+", "3-" (button, + press, - release).
    const std::vector<std::string>& Events() const { return m_events; }
    void Clear() { m_events.clear(); }

private:
    Display* m_pDisplay;
    int m_nOpcode;
    bool m_bOk;
    std::vector<std::string> m_events;
};

} // namespace sidekeytest

#endif
