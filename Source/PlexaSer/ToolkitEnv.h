// The GUI toolkit probes OpenGL when it opens the X display, which maps an
// OpenGL stack (for software rendering an LLVM-based one, tens of
// megabytes) into a driver that never draws with it. The driver keeps the
// toolkit from doing so for its own process only: the programs it starts
// (the companion software, the calibration tool) get the environment the
// user gave the driver.
#ifndef SLATEWICK_TOOLKITENV_H
#define SLATEWICK_TOOLKITENV_H

// Before the toolkit starts (main, single-threaded): sets GDK_GL=disable
// unless the user set GDK_GL.
void KeepToolkitFromOpenGL();

// Once the toolkit has opened the display (start of OnInit, before any
// thread starts): takes back the setting KeepToolkitFromOpenGL made, so
// that child processes do not inherit it.
void ReleaseToolkitSetting();

#endif
