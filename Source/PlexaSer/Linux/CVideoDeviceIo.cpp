// The camera's system calls, passed straight to the kernel.
#include "CVideoDeviceIo.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/select.h>
#include <unistd.h>

CVideoDeviceIo::~CVideoDeviceIo() = default;

int CVideoDeviceIo::Open(const char* path, int flags)
{
    // The call passes the path and flags through unchanged and returns the descriptor or -1.
    return ::open(path, flags);
}

int CVideoDeviceIo::Ioctl(int fd, unsigned long request, void* arg)
{
    return ::ioctl(fd, request, arg);
}

void* CVideoDeviceIo::Mmap(size_t length, int prot, int flags, int fd, off_t offset)
{
    // The kernel chooses the address of the mapping.
    return ::mmap(nullptr, length, prot, flags, fd, offset);
}

int CVideoDeviceIo::Munmap(void* start, size_t length)
{
    return ::munmap(start, length);
}

// The set is built anew on each call, so only fd is watched; the timeout goes to select as given.
int CVideoDeviceIo::SelectRead(int fd, timeval* timeout)
{
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(fd, &fds);
    return ::select(fd + 1, &fds, nullptr, nullptr, timeout);
}

int CVideoDeviceIo::Close(int fd)
{
    return ::close(fd);
}

CVideoDeviceIo& CVideoDeviceIo::Kernel()
{
    // A function-local static: built on first use, shared by every caller and never deleted by
    // them.
    static CVideoDeviceIo kernel;
    return kernel;
}
