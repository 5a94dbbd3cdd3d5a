/*
 * Each overridden pointer primitive appends its text to a mutex-guarded log and returns 0. Take
 * swaps the log out under the same lock, so each entry is handed out once.
 */
#include "RecordingMouse.h"

namespace testkit {

RecordingMouse::RecordingMouse(const wxString& section) : CMouseCtrlBase(section) {}

int RecordingMouse::MoveTo(int x, int y)
{
    return Add("move " + std::to_string(x) + "," + std::to_string(y));
}

int RecordingMouse::Add(const std::string& e)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_log.push_back(e);
    return 0;
}

std::vector<std::string> RecordingMouse::Take()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> out;
    out.swap(m_log);
    return out;
}

} // namespace testkit
