// The system calls the V4L2 camera makes on its device node. By default
// they go to the kernel; a virtual camera overrides them to stand in for a
// USB camera on machines without one.
#ifndef SLATEWICK_CVIDEODEVICEIO_H
#define SLATEWICK_CVIDEODEVICEIO_H

#include <cstddef>
#include <sys/time.h>
#include <sys/types.h>

class CVideoDeviceIo {
public:
    virtual ~CVideoDeviceIo();

    virtual int Open(const char* path, int flags);
    virtual int Ioctl(int fd, unsigned long request, void* arg);
    virtual void* Mmap(size_t length, int prot, int flags, int fd, off_t offset);
    virtual int Munmap(void* start, size_t length);
    // Waits until fd is readable: > 0 readable, 0 on timeout, -1 on error.
    virtual int SelectRead(int fd, timeval* timeout);
    virtual int Close(int fd);

    // The kernel's calls, shared by every camera that is given no other.
    static CVideoDeviceIo& Kernel();
};

#endif
