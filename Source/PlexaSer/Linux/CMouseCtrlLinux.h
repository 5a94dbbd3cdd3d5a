// The pointer injector for X11: the primitives are synthetic XTest events on
// the display named by the environment, each followed by a flush. Without a
// display the object still works and injects nothing.
#ifndef SLATEWICK_CMOUSECTRLLINUX_H
#define SLATEWICK_CMOUSECTRLLINUX_H

#include "CMouseCtrlBase.h"

#include <mutex>

typedef struct _XDisplay Display;

class CMouseCtrlLinux : public CMouseCtrlBase {
public:
    explicit CMouseCtrlLinux(const wxString& workType);
    ~CMouseCtrlLinux() override;

    int LeftDown() override;
    int RightDown() override;
    int LeftUp() override;
    int RightUp() override;
    int LeftPress() override;
    int MoveTo(int x, int y) override;

    // Opens the display once; false when one is open already or none can be
    // reached (then a line says so).
    bool OpenDisplay();
    // Closes the display if open. A button still held is not released.
    bool CloseDisplay();
    bool HasDisplay();

private:
    int Button(unsigned int button, bool press);

    // The X connection, or null. Xlib runs without its own locking, so
    // every use of the connection holds m_displayMutex.
    Display* m_pDisplay;
    std::mutex m_displayMutex;
};

#endif
