// A pointer injector whose primitives append "move x,y", "down1", "up1",
// "down3", "up3", "press1" to a log instead of reaching X; the gesture logic
// above them is the real one.
#ifndef SLATEWICK_TESTKIT_RECORDINGMOUSE_H
#define SLATEWICK_TESTKIT_RECORDINGMOUSE_H

#include "CMouseCtrlBase.h"

#include <mutex>
#include <string>
#include <vector>

namespace testkit {

class RecordingMouse : public CMouseCtrlBase {
public:
    // `section`: the work-type string whose constants the injector reads.
    explicit RecordingMouse(const wxString& section = "PlexaWorkZorvik");
    int LeftDown() override { return Add("down1"); }
    int RightDown() override { return Add("down3"); }
    int LeftUp() override { return Add("up1"); }
    int RightUp() override { return Add("up3"); }
    int LeftPress() override { return Add("press1"); }
    int MoveTo(int x, int y) override;

    // The log so far, emptied.
    std::vector<std::string> Take();

private:
    int Add(const std::string& e);
    std::mutex m_mutex;
    std::vector<std::string> m_log;
};

} // namespace testkit

#endif
