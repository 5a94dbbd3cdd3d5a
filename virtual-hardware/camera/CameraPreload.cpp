// A USB camera for a program that is not a test: loaded with LD_PRELOAD, it
// answers the system calls the program makes on one video device node
// (SLATEWICK_VCAM_NODE, /dev/video0 by default) with a virtual camera, and
// passes every other call on. Opening the node gives a real descriptor of
// its own (an eventfd, so nothing else gets the number); the requests,
// mappings, waits and the close on that descriptor reach the camera
// session. Under umockdev the node itself (stat, udev) is umockdev's: this
// library must come before umockdev's in LD_PRELOAD.
//
// Only the interposed functions are exported (CameraPreload.map), so the
// camera code inside cannot stand in for the program's own.
// Both the plain and the 64-bit names are defined here, so the headers must
// not turn one into the other.
#undef _FILE_OFFSET_BITS

#include "CameraSession.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using OpenFn = int (*)(const char*, int, ...);
using IoctlFn = int (*)(int, unsigned long, ...);
using MmapFn = void* (*)(void*, size_t, int, int, int, off_t);
using MunmapFn = int (*)(void*, size_t);
using SelectFn = int (*)(int, fd_set*, fd_set*, fd_set*, timeval*);
using PollFn = int (*)(pollfd*, nfds_t, int);
using CloseFn = int (*)(int);
using Open2Fn = int (*)(const char*, int);

template <class Fn>
Fn Next(const char* name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// A camera opening at most this many times at once.
const int kSlots = 4;
const auto kWaitStep = std::chrono::microseconds(500);

struct Slot {
    int fd = -1;
    std::shared_ptr<vcam::CameraSession> session;
};

std::mutex g_mutex;
Slot g_slots[kSlots];
// Sessions open now; while 0 every call goes straight on.
std::atomic<int> g_nOpen{0};

const char* NodePath()
{
    const char* node = std::getenv("SLATEWICK_VCAM_NODE");
    return node && *node ? node : "/dev/video0";
}

bool IsNode(const char* path)
{
    return path && std::strcmp(path, NodePath()) == 0;
}

std::shared_ptr<vcam::CameraSession> Find(int fd)
{
    if (fd < 0 || g_nOpen.load() == 0)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    for (Slot& s : g_slots)
        if (s.fd == fd)
            return s.session;
    return nullptr;
}

int OpenCamera(int flags)
{
    const int fd = eventfd(0, (flags & O_CLOEXEC) ? EFD_CLOEXEC : 0);
    if (fd < 0)
        return -1;
    std::lock_guard<std::mutex> lock(g_mutex);
    for (Slot& s : g_slots) {
        if (s.fd < 0) {
            s.fd = fd;
            s.session = std::make_shared<vcam::CameraSession>(vcam::SessionSetupFromEnvironment());
            ++g_nOpen;
            return fd;
        }
    }
    static const CloseFn next = Next<CloseFn>("close");
    next(fd);
    errno = EBUSY;
    return -1;
}

// Takes the session of fd out of the table; null when fd is not the camera.
std::shared_ptr<vcam::CameraSession> Release(int fd)
{
    if (fd < 0 || g_nOpen.load() == 0)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    for (Slot& s : g_slots) {
        if (s.fd == fd) {
            s.fd = -1;
            --g_nOpen;
            return std::move(s.session);
        }
    }
    return nullptr;
}

int OpenOrPass(const char* path, int flags, mode_t mode, const char* nextName)
{
    if (IsNode(path))
        return OpenCamera(flags);
    const OpenFn next = Next<OpenFn>(nextName);
    return next(path, flags, mode);
}

mode_t ModeArg(int flags, va_list ap)
{
    return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(ap, int)) : 0;
}

long long Micros(const timeval* t)
{
    return t ? t->tv_sec * 1000000LL + t->tv_usec : -1;
}

// select with the camera among the descriptors read: the camera is asked,
// the others are looked at without waiting, until something is ready or
// the time is up.
int SelectWithCamera(int nfds, fd_set* r, fd_set* w, fd_set* e, timeval* timeout)
{
    static const SelectFn next = Next<SelectFn>("select");
    const fd_set r0 = *r;
    const fd_set w0 = w ? *w : fd_set{};
    const fd_set e0 = e ? *e : fd_set{};
    const long long limitUs = Micros(timeout);
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        fd_set rs = r0, ws = w0, es = e0;
        int ready = 0;
        fd_set camReady;
        FD_ZERO(&camReady);
        for (int fd = 0; fd < nfds; ++fd) {
            if (!FD_ISSET(fd, &r0))
                continue;
            if (auto s = Find(fd)) {
                FD_CLR(fd, &rs);
                timeval now{0, 0};
                if (s->SelectRead(&now) > 0) {
                    FD_SET(fd, &camReady);
                    ++ready;
                }
            }
        }
        timeval zero{0, 0};
        const int others = next(nfds, &rs, w ? &ws : nullptr, e ? &es : nullptr, &zero);
        if (others < 0)
            return others;
        const auto spent = std::chrono::duration_cast<std::chrono::microseconds>(
                               std::chrono::steady_clock::now() - start).count();
        if (ready + others > 0 || (limitUs >= 0 && spent >= limitUs)) {
            for (int fd = 0; fd < nfds; ++fd)
                if (FD_ISSET(fd, &camReady))
                    FD_SET(fd, &rs);
            *r = rs;
            if (w)
                *w = ws;
            if (e)
                *e = es;
            return ready + others;
        }
        std::this_thread::sleep_for(kWaitStep);
    }
}

int PollWithCamera(pollfd* fds, nfds_t n, int timeoutMs)
{
    static const PollFn next = Next<PollFn>("poll");
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        int ready = 0;
        for (nfds_t i = 0; i < n; ++i) {
            fds[i].revents = 0;
            auto s = Find(fds[i].fd);
            if (!s) {
                pollfd one = fds[i];
                if (next(&one, 1, 0) > 0) {
                    fds[i].revents = one.revents;
                    ++ready;
                }
                continue;
            }
            timeval now{0, 0};
            if ((fds[i].events & POLLIN) && s->SelectRead(&now) > 0) {
                fds[i].revents = POLLIN;
                ++ready;
            }
        }
        const auto spentMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - start).count();
        if (ready > 0 || (timeoutMs >= 0 && spentMs >= timeoutMs))
            return ready;
        std::this_thread::sleep_for(kWaitStep);
    }
}

bool HasCamera(int nfds, const fd_set* r)
{
    if (!r || g_nOpen.load() == 0)
        return false;
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const Slot& s : g_slots)
        if (s.fd >= 0 && s.fd < nfds && FD_ISSET(s.fd, r))
            return true;
    return false;
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = ModeArg(flags, ap);
    va_end(ap);
    return OpenOrPass(path, flags, mode, "open");
}

int open64(const char* path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = ModeArg(flags, ap);
    va_end(ap);
    return OpenOrPass(path, flags, mode, "open64");
}

int __open_2(const char* path, int flags)
{
    if (IsNode(path))
        return OpenCamera(flags);
    static const Open2Fn next = Next<Open2Fn>("__open_2");
    return next(path, flags);
}

int __open64_2(const char* path, int flags)
{
    if (IsNode(path))
        return OpenCamera(flags);
    static const Open2Fn next = Next<Open2Fn>("__open64_2");
    return next(path, flags);
}

int ioctl(int fd, unsigned long request, ...) __THROW
{
    va_list ap;
    va_start(ap, request);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    if (auto s = Find(fd))
        return s->Ioctl(request, arg);
    static const IoctlFn next = Next<IoctlFn>("ioctl");
    return next(fd, request, arg);
}

void* mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) __THROW
{
    if (auto s = Find(fd))
        return s->Mmap(length, prot, flags, offset);
    static const MmapFn next = Next<MmapFn>("mmap");
    return next(addr, length, prot, flags, fd, offset);
}

void* mmap64(void* addr, size_t length, int prot, int flags, int fd, off64_t offset) __THROW
{
    if (auto s = Find(fd))
        return s->Mmap(length, prot, flags, offset);
    static const MmapFn next = Next<MmapFn>("mmap64");
    return next(addr, length, prot, flags, fd, offset);
}

int munmap(void* start, size_t length) __THROW
{
    if (g_nOpen.load() > 0) {
        std::shared_ptr<vcam::CameraSession> sessions[kSlots];
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            for (int i = 0; i < kSlots; ++i)
                sessions[i] = g_slots[i].session;
        }
        for (auto& s : sessions)
            if (s && s->Unmap(start, length))
                return 0;
    }
    static const MunmapFn next = Next<MunmapFn>("munmap");
    return next(start, length);
}

int select(int nfds, fd_set* r, fd_set* w, fd_set* e, timeval* timeout)
{
    if (HasCamera(nfds, r))
        return SelectWithCamera(nfds, r, w, e, timeout);
    static const SelectFn next = Next<SelectFn>("select");
    return next(nfds, r, w, e, timeout);
}

int poll(pollfd* fds, nfds_t n, int timeout)
{
    bool camera = false;
    for (nfds_t i = 0; i < n && !camera && g_nOpen.load() > 0; ++i)
        camera = static_cast<bool>(Find(fds[i].fd));
    if (camera)
        return PollWithCamera(fds, n, timeout);
    static const PollFn next = Next<PollFn>("poll");
    return next(fds, n, timeout);
}

int close(int fd)
{
    static const CloseFn next = Next<CloseFn>("close");
    if (auto s = Release(fd)) {
        s->Close();
        return next(fd);
    }
    return next(fd);
}

} // extern "C"
