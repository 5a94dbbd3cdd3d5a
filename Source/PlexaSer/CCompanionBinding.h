// What the companion channels (UDP status socket, IPC server) need to know of
// the board binding: whether a board is bound, its work type, and the way to
// steer its worker. The default reaches the application's binding; the
// channels' own tests install a recording binding in its place.
#ifndef SLATEWICK_CCOMPANIONBINDING_H
#define SLATEWICK_CCOMPANIONBINDING_H

#include <memory>

class CCompanionBinding {
public:
    virtual ~CCompanionBinding() = default;

    // A board is bound to a work thread.
    virtual bool IsBound();
    // Work type of the bound board, -1 when none.
    virtual int WorkType();
    // Issues Control(command, arg) on the work thread if one exists; false
    // when there is none or it refused the command.
    virtual bool Control(int command, int arg);
    // Releases the bound board (a camera viewer wants the camera).
    virtual void ReleaseBoard();
    // Enumerates video devices again (a released camera board comes back).
    virtual void RescanVideo();

    // The binding in use.
    static CCompanionBinding& Get();
    // Test seam: replaces the binding (null restores the application's).
    static void InstallForTest(std::unique_ptr<CCompanionBinding> binding);
};

#endif
