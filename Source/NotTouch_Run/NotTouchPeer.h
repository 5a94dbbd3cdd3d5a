// The driver runs NotTouch_Run when a press measurement begins and again
// when it ends: the second run closes the notice of the first and shows
// none. The notice that shows keeps its process id in a file.
#ifndef SLATEWICK_NOTTOUCHPEER_H
#define SLATEWICK_NOTTOUCHPEER_H

#include <string>

// The file of the user's notice: /tmp/slatewick-nottouch-UID.pid.
std::string NotTouchPidFile();

// Asks the notice named by `pidFile` to close; true when one was showing
// (a live process of the program named `program`).
bool CloseShowingNotice(const std::string& pidFile, const char* program);

// Notes this process as the showing notice; the file is removed again by
// ForgetNotice, only while it still names this process.
bool NoteShowingNotice(const std::string& pidFile);
void ForgetNotice(const std::string& pidFile);

#endif
