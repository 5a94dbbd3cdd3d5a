// What the board tests and the read-loop tests do to put a board class to
// work on an in-process board: a recording pointer in place of the X
// injector, the settings they write into the home's config.xml, the pointer
// move a board point gives, and the start of the worker's read loop.
#ifndef SLATEWICK_TESTKIT_BOARDBENCH_H
#define SLATEWICK_TESTKIT_BOARDBENCH_H

#include "CConversionBase.h"
#include "RecordingMouse.h"

#include <algorithm>
#include <string>
#include <vector>

class CDeviceBase;
class CPlexaWorkBase;

namespace testkit {

// What the worker's soft-key process is told about the pointer (the right
// click of the pen tray's back button goes to its last point).
enum class KeyPointer {
    Untold,  // nothing: the worker keeps what Init gave it
    NoPoint, // the recording injector, no last point
    Screen,  // the recording injector, the worker's last screen point
    Origin,  // the recording injector, always 0,0
};

// Puts a RecordingMouse reading the constants of `section` in place of the
// worker's pointer injector, constants loaded; the worker owns it.
RecordingMouse* GiveRecordingMouse(CPlexaWorkBase& work, KeyPointer keys,
                                   const wxString& section = "PlexaWorkZorvik");

// Binds the worker to `board` (which it then owns), gives it a recording
// pointer (soft keys told 0,0) and starts its read loop on its thread. The
// recording pointer, or null when Init or the thread's start failed.
RecordingMouse* StartLoop(CPlexaWorkBase& work, CDeviceBase* board,
                          const wxString& section = "PlexaWorkZorvik");

// Writes an attribute of config.xml in the working directory.
void SetConfig(const char* section, const char* item, const char* attr, const char* value);
void SetConfig(const char* section, const char* item, const char* attr, int value);
// Pointer smoothing off (RC1 1, RC2 0): drags move exactly to the report.
void SetExactDrags(const char* section);
// Soft keys on, in two strips: keys 0..13 at board x 100, keys 14..27 at
// x 3000, both with y 200, 300, ..., 1500.
void EnableSoftKeyStrips(const char* section);

// `name` as a GoogleTest name: letters, digits and '_' only, every other
// character made '_'.
std::string AsTestName(const std::string& name);

// The worker's conversion of a board point, and its "move x,y".
ScreenPoint ScreenOf(const CPlexaWorkBase& work, double bx, double by);
std::string MoveTo(const CPlexaWorkBase& work, double bx, double by);

// One report handed to a worker of 64-byte reports as its read loop hands
// it: the report buffer cleared, the report copied in, ProcessReport told
// the report's length.
template <class Work> void FeedReport(Work& work, const std::vector<unsigned char>& report)
{
    std::fill(work.m_pData.get(), work.m_pData.get() + 64, 0);
    std::copy(report.begin(), report.end(), work.m_pData.get());
    work.ProcessReport(static_cast<int>(report.size()));
}

} // namespace testkit

#endif
