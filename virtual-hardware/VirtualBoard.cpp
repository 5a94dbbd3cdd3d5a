// The test-facing side of a virtual board: queued input, touches in the
// board's own format, and the record of what the program sent.
#include "VirtualBoard.h"

#include <chrono>
#include <cstdio>

namespace vusb {

// The answer is copied from the type so SetAnswer can change one board without touching the shared
// type.
VirtualBoard::VirtualBoard(const BoardType& type, int bus, int port, int address)
    : m_type(type), m_nBus(bus), m_nPort(port), m_nAddress(address), m_pHandler(nullptr),
      m_nClaimCount(0), m_bUnplugged(false), m_answer(type.answer)
{
}

std::string VirtualBoard::SysPath() const
{
    // Bus 1, port 2 gives "/sys/devices/usb1/1-2".
    return "/sys/devices/usb" + std::to_string(m_nBus) + "/" + std::to_string(m_nBus) + "-" +
           std::to_string(m_nPort);
}

std::string VirtualBoard::InterfaceSysPath(int n) const
{
    // Interface 0 of that board is "/sys/devices/usb1/1-2/1-2:1.0", always in configuration 1.
    return SysPath() + "/" + std::to_string(m_nBus) + "-" + std::to_string(m_nPort) + ":1." +
           std::to_string(n);
}

std::string VirtualBoard::InterfaceDevPath(int n) const
{
    // Dropping the first four characters removes "/sys", giving "/devices/usb1/1-2/1-2:1.0".
    return InterfaceSysPath(n).substr(4);
}

std::string VirtualBoard::DevNode() const
{
    char node[32];
    // Bus 1, address 3 gives "/dev/bus/usb/001/003".
    std::snprintf(node, sizeof(node), "/dev/bus/usb/%03d/%03d", m_nBus, m_nAddress);
    return node;
}

std::string VirtualBoard::HidPath(int n) const
{
    // Only the part after the board's path and its slash, e.g. "1-2:1.0".
    return InterfaceSysPath(n).substr(SysPath().size() + 1);
}

void VirtualBoard::QueueReport(const Bytes& report)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back(report);
    // The queue is filled with the mutex held, and the notification wakes anyone waiting in
    // WaitUntilDelivered.
    FillFromQueueLocked();
    m_changed.notify_all();
}

void VirtualBoard::QueueReports(const std::vector<Bytes>& reports)
{
    // Each report is queued on its own, taking the lock once per report.
    for (const Bytes& r : reports)
        QueueReport(r);
}

void VirtualBoard::Frame(const std::vector<Contact>& contacts)
{
    // A board without a frame encoder ignores frames.
    if (m_type.encodeFrame)
        QueueReports(m_type.encodeFrame(contacts));
}

Contact VirtualBoard::MakeContact(int x, int y, bool touching) const
{
    // Starting from the remembered contact carries its id and the size from SetContactSize into
    // every frame.
    Contact c = m_contact;
    c.x = x;
    c.y = y;
    c.touching = touching;
    return c;
}

void VirtualBoard::Down(int x, int y)
{
    m_contact = MakeContact(x, y, true);
    Frame({m_contact});
}

void VirtualBoard::Move(int x, int y)
{
    // A move is a new frame with the contact still touching.
    Down(x, y);
}

void VirtualBoard::Up()
{
    // The contact lifts where it last was.
    Frame({MakeContact(m_contact.x, m_contact.y, false)});
}

void VirtualBoard::SetContactSize(int width, int height)
{
    m_contact.width = width;
    m_contact.height = height;
}

void VirtualBoard::Key(int x, int y, bool down)
{
    // Boards with key reports of their own get them; others press a contact at the key, which also
    // becomes the remembered contact, or lift one there without changing it.
    if (m_type.encodeKey) {
        QueueReports(m_type.encodeKey(x, y, down));
        return;
    }
    if (down)
        Down(x, y);
    else
        Frame({MakeContact(x, y, false)});
}

size_t VirtualBoard::QueuedReports() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.size();
}

void VirtualBoard::DropQueued()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.clear();
    m_changed.notify_all();
}

bool VirtualBoard::WaitUntilDelivered(int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Unplugging ends the wait early, but the result is true only if the queue really emptied; a
    // timeout gives false.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [this] { return m_queue.empty() || m_bUnplugged; }) &&
           m_queue.empty();
}

size_t VirtualBoard::PendingInTransfers() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pendingIn.size();
}

bool VirtualBoard::WaitForPendingIn(size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // True once at least `count` bulk-in transfers are pending, false on timeout.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_pendingIn.size() >= count; });
}

std::vector<Bytes> VirtualBoard::Outputs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_outputs;
}

std::vector<Bytes> VirtualBoard::FeatureReports() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_features;
}

std::vector<ControlRequest> VirtualBoard::ControlRequests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_controls;
}

bool VirtualBoard::WaitForOutputs(size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_outputs.size() >= count; });
}

void VirtualBoard::ClearRecords()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_outputs.clear();
    m_features.clear();
    m_controls.clear();
}

bool VirtualBoard::IsClaimed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_claims.empty();
}

int VirtualBoard::ClaimCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nClaimCount;
}

bool VirtualBoard::IsUnplugged() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bUnplugged;
}

void VirtualBoard::SetAnswer(Answer answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answer = std::move(answer);
}

void VirtualBoard::SetControlHandler(ControlHandler handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_controlHandler = std::move(handler);
}

void VirtualBoard::SetListener(Listener listener)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listener = std::move(listener);
}

void VirtualBoard::Record(const std::string& kind, const Bytes& data)
{
    // The listener is copied under the lock and called outside it, so it can use the board's
    // locking methods without deadlocking on the non-recursive mutex.
    Listener listener;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        listener = m_listener;
    }
    if (listener)
        listener(kind, data);
}

uint8_t VirtualBoard::FirstInEndpoint() const
{
    for (const InterfaceSpec& intf : m_type.interfaces)
        for (const EndpointSpec& ep : intf.endpoints)
            if (ep.address & 0x80)
                return ep.address;
    // 0x81 is the answer when no interface lists an IN endpoint.
    return 0x81;
}

} // namespace vusb
