// Finding and closing another program's top-level window on the X display,
// as a user would with the window's close button.
#ifndef SLATEWICK_MESSAGEBOXFINDER_H
#define SLATEWICK_MESSAGEBOXFINDER_H

#include <sys/types.h>

namespace apptest {

// Waits up to `ms` for a mapped top-level dialog window of process `pid`;
// closes it (WM_DELETE_WINDOW) when `close` is set. Returns whether such a
// window was seen.
bool FindDialogOf(pid_t pid, int ms, bool close);

} // namespace apptest

#endif
