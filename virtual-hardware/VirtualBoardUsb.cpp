// The usbdevfs side of a virtual board: answers the requests libusb sends to
// /dev/bus/usb/BBB/DDD. Transfers are URBs: submitted, completed here, and
// handed back by reap requests. An interrupt-IN URB completes only when a
// report is queued.
#include "UsbDescriptors.h"
#include "VirtualBoard.h"

#include <umockdev.h>

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstddef>
#include <cstring>

namespace vusb {

namespace {

// libusb polls the node, which always reads as writable: an idle reap
// answered at once would make its event loop spin. An idle reap waits up to
// 2 ms for a transfer to complete, which keeps the cost low and hands a
// report over as soon as it is queued.
const unsigned kIdleReapDelayUs = 2000;

// GET_CAPABILITIES hands this mask to the caller. With REAP_AFTER_DISCONNECT set, reaps after an
// unplug still return the URBs that MarkUnplugged completed with -ENODEV.
const uint32_t kCapabilities = USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION |
                               USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
                               USBDEVFS_CAP_REAP_AFTER_DISCONNECT;

// Views the resolved data of a URB argument as the kernel's usbdevfs_urb. The data must have been
// resolved with at least sizeof(usbdevfs_urb) bytes, as HandleSubmit does.
usbdevfs_urb* UrbOf(UMockdevIoctlData* data)
{
    return reinterpret_cast<usbdevfs_urb*>(data->data);
}

// Decodes the first six bytes of the 8-byte setup packet. wValue and wIndex are little-endian:
// bytes 0x02, 0x03 at positions 2 and 3 give value 0x0302. wLength is not read, because
// SubmitControl takes the data length from the buffer instead.
ControlRequest ParseSetup(const uint8_t* setup)
{
    ControlRequest req;
    req.requestType = setup[0];
    req.request = setup[1];
    req.value = (uint16_t)(setup[2] | (setup[3] << 8));
    req.index = (uint16_t)(setup[4] | (setup[5] << 8));
    return req;
}

} // namespace

// Routes the handler's two signals into this board, then binds the handler to DevNode() in the
// testbed. On failure m_pHandler still holds the handler, so a later Detach disconnects and frees
// it.
bool VirtualBoard::Attach(UMockdevTestbed* testbed)
{
    m_pHandler = umockdev_ioctl_base_new();
    g_signal_connect(m_pHandler, "handle-ioctl", G_CALLBACK(OnIoctlSignal), this);
    g_signal_connect(m_pHandler, "client-vanished", G_CALLBACK(OnClientVanished), this);
    GError* error = nullptr;
    if (!umockdev_testbed_attach_ioctl(testbed, DevNode().c_str(), m_pHandler, &error)) {
        g_printerr("virtual board: cannot attach %s: %s\n", DevNode().c_str(),
                   error ? error->message : "?");
        g_clear_error(&error);
        return false;
    }
    return true;
}

// A second call does nothing because m_pHandler is cleared. The signal handlers bound with this
// board are disconnected before the reference is dropped.
void VirtualBoard::Detach(UMockdevTestbed* testbed)
{
    if (!m_pHandler)
        return;
    umockdev_testbed_detach_ioctl(testbed, DevNode().c_str(), nullptr);
    g_signal_handlers_disconnect_by_data(m_pHandler, this);
    g_object_unref(m_pHandler);
    m_pHandler = nullptr;
}

// Drops the references of URBs that were never reaped. The handler is not detached here;
// VirtualUsb calls Detach before the boards go.
VirtualBoard::~VirtualBoard()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Urb& urb : m_pendingIn)
        Release(urb);
    for (Urb& urb : m_completed)
        Release(urb);
}

void VirtualBoard::Release(Urb& urb)
{
    if (urb.buffer)
        g_object_unref(urb.buffer);
    if (urb.urb)
        g_object_unref(urb.urb);
    urb.buffer = urb.urb = nullptr;
}

// Each waiting IN URB completes with -ENODEV and moves to m_completed, so the client's next reap
// hands it back. The notify wakes reaps waiting in HandleReap, which then see m_bUnplugged. Later
// submits and claims fail with ENODEV.
void VirtualBoard::MarkUnplugged()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bUnplugged = true;
    while (!m_pendingIn.empty()) {
        CompleteLocked(m_pendingIn.front(), -ENODEV, nullptr, 0);
        m_pendingIn.pop_front();
    }
    m_changed.notify_all();
}

// Returning TRUE tells umockdev the request was handled. HandleIoctl returns true on every path,
// so umockdev never treats a request here as unhandled.
int VirtualBoard::OnIoctlSignal(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self)
{
    return static_cast<VirtualBoard*>(self)->HandleIoctl(client) ? TRUE : FALSE;
}

// Runs when a process closes the node. It drops that client's pending and unreaped URBs and its
// claims, so IsClaimed reflects only live clients. m_nClaimCount is left as it is.
void VirtualBoard::OnClientVanished(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self)
{
    VirtualBoard* board = static_cast<VirtualBoard*>(self);
    std::lock_guard<std::mutex> lock(board->m_mutex);
    auto drop = [client](std::deque<Urb>& list) {
        for (auto it = list.begin(); it != list.end();) {
            if (it->client == client) {
                Release(*it);
                it = list.erase(it);
            } else {
                ++it;
            }
        }
    };
    drop(board->m_pendingIn);
    drop(board->m_completed);
    for (auto it = board->m_claims.begin(); it != board->m_claims.end();)
        it = it->first == client ? board->m_claims.erase(it) : std::next(it);
    board->m_changed.notify_all();
}

// Every branch completes the client itself or through a handler. Requests not listed here fail
// with ENOTTY.
bool VirtualBoard::HandleIoctl(UMockdevIoctlClient* client)
{
    unsigned long request = umockdev_ioctl_client_get_request(client);
    switch (request) {
    case USBDEVFS_SUBMITURB:
        HandleSubmit(client);
        return true;
    case USBDEVFS_REAPURB:
    case USBDEVFS_REAPURBNDELAY:
        HandleReap(client);
        return true;
    case USBDEVFS_DISCARDURB:
        HandleDiscard(client);
        return true;
    case USBDEVFS_CLAIMINTERFACE:
        HandleClaim(client, true);
        return true;
    case USBDEVFS_RELEASEINTERFACE:
        HandleClaim(client, false);
        return true;
    case USBDEVFS_GET_CAPABILITIES:
        HandleCapabilities(client);
        return true;
    case USBDEVFS_GETDRIVER:
    case USBDEVFS_IOCTL:
        // No kernel driver is bound to any interface.
        umockdev_ioctl_client_complete(client, -1, ENODATA);
        return true;
    // These change nothing on the board. They succeed while it is plugged and fail with ENODEV
    // after it is unplugged.
    case USBDEVFS_SETINTERFACE:
    case USBDEVFS_SETCONFIGURATION:
    case USBDEVFS_RESET:
    case USBDEVFS_CLEAR_HALT:
    case USBDEVFS_RESETEP:
        umockdev_ioctl_client_complete(client, IsUnplugged() ? -1 : 0,
                                       IsUnplugged() ? ENODEV : 0);
        return true;
    default:
        umockdev_ioctl_client_complete(client, -1, ENOTTY);
        return true;
    }
}

// Resolves the argument as a pointer to a 32-bit word and writes the mask through it. A bad
// pointer fails with EFAULT.
void VirtualBoard::HandleCapabilities(UMockdevIoctlClient* client)
{
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    UMockdevIoctlData* caps = umockdev_ioctl_data_resolve(arg, 0, sizeof(uint32_t), nullptr);
    if (!caps) {
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
    }
    std::memcpy(caps->data, &kCapabilities, sizeof(kCapabilities));
    umockdev_ioctl_client_complete(client, 0, 0);
    g_object_unref(caps);
}

// Claims live in a set, so a repeated claim of the same interface by the same client adds no entry
// but still raises m_nClaimCount. Releasing an interface that was never claimed still succeeds.
void VirtualBoard::HandleClaim(UMockdevIoctlClient* client, bool claim)
{
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    UMockdevIoctlData* num = umockdev_ioctl_data_resolve(arg, 0, sizeof(unsigned int), nullptr);
    if (!num) {
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
    }
    unsigned int intf = 0;
    std::memcpy(&intf, num->data, sizeof(intf));
    g_object_unref(num);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bUnplugged) {
            umockdev_ioctl_client_complete(client, -1, ENODEV);
            return;
        }
        if (claim) {
            m_claims.insert({client, (int)intf});
            ++m_nClaimCount;
        } else {
            m_claims.erase({client, (int)intf});
        }
        m_changed.notify_all();
    }
    umockdev_ioctl_client_complete(client, 0, 0);
}

// Resolves the URB struct and, when buffer_length is above zero, the memory its buffer field
// points to for that many bytes. A negative length or an unresolvable buffer fails with EFAULT.
// After routing, the queued Urb copy owns both references. Endpoint 0x81 (bit 0x80 set) goes to
// SubmitIn and 0x02 to SubmitOut.
void VirtualBoard::HandleSubmit(UMockdevIoctlClient* client)
{
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    Urb urb;
    urb.client = client;
    urb.urb = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
    if (!urb.urb) {
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
    }
    usbdevfs_urb* u = UrbOf(urb.urb);
    if (u->buffer_length > 0)
        urb.buffer = umockdev_ioctl_data_resolve(urb.urb, offsetof(usbdevfs_urb, buffer),
                                                 (gsize)u->buffer_length, nullptr);
    if ((u->buffer_length > 0 && !urb.buffer) || u->buffer_length < 0) {
        Release(urb);
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
    }
    if (IsUnplugged()) {
        Release(urb);
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return;
    }
    urb.endpoint = u->endpoint;
    u->status = 0;
    u->actual_length = 0;
    // The submit itself succeeds; the transfer's result comes with the reap.
    umockdev_ioctl_client_complete(client, 0, 0);
    if (u->type == USBDEVFS_URB_TYPE_CONTROL)
        SubmitControl(urb);
    else if (urb.endpoint & 0x80)
        SubmitIn(urb);
    else
        SubmitOut(urb);
}

// The caller holds m_mutex and notifies. Data is copied at dataOffset, clipped to the space left:
// a 64-byte buffer at offset 8 with a 100-byte reply takes 56 bytes, and actual_length becomes 56.
// Without data or buffer, actual_length is 0. The Urb and its references move into m_completed for
// the reap.
void VirtualBoard::CompleteLocked(Urb& urb, int status, const Bytes* data, size_t dataOffset)
{
    usbdevfs_urb* u = UrbOf(urb.urb);
    size_t length = 0;
    if (data && urb.buffer && (size_t)urb.buffer->data_len > dataOffset) {
        length = std::min(data->size(), (size_t)urb.buffer->data_len - dataOffset);
        std::memcpy(urb.buffer->data + dataOffset, data->data(), length);
    }
    u->status = status;
    u->actual_length = (int)length;
    m_completed.push_back(urb);
}

// The queue is tried at once, so a report queued before the read is delivered immediately.
void VirtualBoard::SubmitIn(Urb& urb)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pendingIn.push_back(urb);
    FillFromQueueLocked();
    m_changed.notify_all();
}

// Only URBs on FirstInEndpoint() take reports. Others stay pending until discard, unplug or client
// exit. Pending URBs and queued reports pair oldest with oldest until either list runs out. The
// caller holds m_mutex.
void VirtualBoard::FillFromQueueLocked()
{
    uint8_t ep = FirstInEndpoint();
    for (auto it = m_pendingIn.begin(); it != m_pendingIn.end() && !m_queue.empty();) {
        if (it->endpoint != ep) {
            ++it;
            continue;
        }
        CompleteLocked(*it, 0, &m_queue.front(), 0);
        m_queue.pop_front();
        it = m_pendingIn.erase(it);
        m_changed.notify_all();
    }
}

// The whole buffer is recorded as one output. CompleteLocked sets actual_length to 0, so it is
// then set to the full size. m_answer is copied under the lock and called after the lock is
// released; its reports go through QueueReports.
void VirtualBoard::SubmitOut(Urb& urb)
{
    Bytes data;
    if (urb.buffer)
        data.assign(urb.buffer->data, urb.buffer->data + urb.buffer->data_len);
    Answer answer;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_outputs.push_back(data);
        // An OUT transfer is taken whole.
        CompleteLocked(urb, 0, nullptr, 0);
        UrbOf(urb.urb)->actual_length = (int)data.size();
        answer = m_answer;
        m_changed.notify_all();
    }
    Record("out", data);
    if (answer)
        QueueReports(answer(data));
}

// For GET_DESCRIPTOR, the high byte of value selects the descriptor: value 0x0302 is string 2. An
// empty descriptor stalls. Type 0x22 returns the report descriptor of the class-3 interface
// numbered wIndex. SET_IDLE and SET_CONFIGURATION succeed without data. Known requests are never
// recorded.
bool VirtualBoard::StandardControl(const ControlRequest& req, Bytes& reply, bool& known) const
{
    known = true;
    if (req.requestType == 0x80 && req.request == 6) {
        int kind = req.value >> 8;
        if (kind == 1) reply = DeviceDescriptor(m_type);
        else if (kind == 2) reply = ConfigDescriptor(m_type);
        else if (kind == 3) reply = StringDescriptor(m_type, req.value & 0xFF);
        return !reply.empty();
    }
    if (req.requestType == 0x81 && req.request == 6 && (req.value >> 8) == 0x22) {
        for (const InterfaceSpec& intf : m_type.interfaces)
            if (intf.number == req.index && intf.cls == 3) {
                reply = intf.reportDescriptor;
                return true;
            }
        return false;
    }
    if ((req.requestType == 0x21 && req.request == 0x0A) ||
        (req.requestType == 0x00 && req.request == 9))
        return true;  // SET_IDLE, SET_CONFIGURATION
    known = false;
    return false;
}

// The buffer holds the 8-byte setup followed by the data; anything shorter stalls with -EPIPE. A
// SET_REPORT with value 0x0305 has high byte 3, so it is recorded as a feature report. The handler
// copy runs without m_mutex held.
void VirtualBoard::SubmitControl(Urb& urb)
{
    const size_t kSetup = 8;
    if (!urb.buffer || (size_t)urb.buffer->data_len < kSetup) {
        std::lock_guard<std::mutex> lock(m_mutex);
        CompleteLocked(urb, -EPIPE, nullptr, 0);
        return;
    }
    ControlRequest req = ParseSetup(urb.buffer->data);
    bool in = req.requestType & 0x80;
    if (!in)
        req.data.assign(urb.buffer->data + kSetup, urb.buffer->data + urb.buffer->data_len);
    Bytes reply;
    bool known = false;
    bool ok = StandardControl(req, reply, known);
    bool feature = req.requestType == 0x21 && req.request == 0x09 && (req.value >> 8) == 3;
    ControlHandler handler;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        handler = m_controlHandler;
    }
    if (!known) {
        // HID SET_REPORT is always taken; anything else goes to the handler.
        ok = req.requestType == 0x21 && req.request == 0x09;
        if (handler)
            ok = handler(req, reply) || ok;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!known) {
            m_controls.push_back(req);
            if (feature)
                m_features.push_back(req.data);
        }
        if (!ok) {
            CompleteLocked(urb, -EPIPE, nullptr, 0);
        } else if (in) {
            // Replies go after the setup bytes, clipped to the space there. A 34-byte
            // configuration descriptor in an 8+18 buffer yields 18 bytes.
            if (reply.size() > (size_t)urb.buffer->data_len - kSetup)
                reply.resize(urb.buffer->data_len - kSetup);
            CompleteLocked(urb, 0, &reply, kSetup);
        } else {
            CompleteLocked(urb, 0, nullptr, 0);
            UrbOf(urb.urb)->actual_length = (int)req.data.size();
        }
        m_changed.notify_all();
    }
    if (!known)
        Record(feature ? "feature" : "control", req.data);
}

// REAPURB and REAPURBNDELAY both come here and wait at most kIdleReapDelayUs. The fixed deadline
// keeps repeated notifications from stretching the wait. If nothing completed, an unplugged board
// gives ENODEV and a plugged one EAGAIN.
void VirtualBoard::HandleReap(UMockdevIoctlClient* client)
{
    Urb urb;
    bool found = false;
    bool unplugged = false;
    {
        // An idle reap waits up to the delay for a transfer of this client
        // to complete, and hands it back at once when one does.
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::microseconds(kIdleReapDelayUs);
        for (;;) {
            auto it = std::find_if(m_completed.begin(), m_completed.end(),
                                   [client](const Urb& u) { return u.client == client; });
            if (it != m_completed.end()) {
                urb = *it;
                m_completed.erase(it);
                found = true;
                break;
            }
            unplugged = m_bUnplugged;
            if (unplugged || m_changed.wait_until(lock, until) == std::cv_status::timeout) {
                unplugged = m_bUnplugged;
                break;
            }
        }
    }
    if (!found) {
        umockdev_ioctl_client_complete(client, -1, unplugged ? ENODEV : EAGAIN);
        return;
    }
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    UMockdevIoctlData* slot = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), nullptr);
    if (!slot) {
        Release(urb);
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
    }
    // Writes back the URB address the client submitted, so libusb finds its own transfer. The
    // references are then dropped.
    umockdev_ioctl_data_set_ptr(slot, 0, urb.urb);
    umockdev_ioctl_client_complete(client, 0, 0);
    g_object_unref(slot);
    Release(urb);
}

// The argument's bytes are the URB address the client passed, matched against client_addr of this
// client's pending IN URBs. A match completes with -ENOENT and is later reaped as cancelled. URBs
// already completed, and non-IN URBs, give EINVAL.
void VirtualBoard::HandleDiscard(UMockdevIoctlClient* client)
{
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    gulong target = 0;
    std::memcpy(&target, arg->data, std::min(sizeof(target), (size_t)arg->data_len));
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_pendingIn.begin(); it != m_pendingIn.end(); ++it) {
        if (it->client == client && it->urb->client_addr == target) {
            CompleteLocked(*it, -ENOENT, nullptr, 0);
            m_pendingIn.erase(it);
            umockdev_ioctl_client_complete(client, 0, 0);
            return;
        }
    }
    umockdev_ioctl_client_complete(client, -1, EINVAL);
}

} // namespace vusb
