// One virtual USB board: its place on the bus, the reports it will send, and
// a record of what the program under test sent it. The usbdevfs requests of
// libusb reach it from umockdev's worker thread; everything here is safe to
// call from any thread.
#ifndef SLATEWICK_VUSB_VIRTUALBOARD_H
#define SLATEWICK_VUSB_VIRTUALBOARD_H

#include "BoardType.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

typedef struct _UMockdevTestbed UMockdevTestbed;
typedef struct _UMockdevIoctlBase UMockdevIoctlBase;
typedef struct _UMockdevIoctlClient UMockdevIoctlClient;
typedef struct _UMockdevIoctlData UMockdevIoctlData;

namespace vusb {

struct ControlRequest {
    uint8_t requestType = 0;
    uint8_t request = 0;
    uint16_t value = 0;
    uint16_t index = 0;
    Bytes data;  // OUT requests: the data sent
};

class VirtualBoard {
public:
    // Reports sent back for an output report (see BoardType::answer).
    using Answer = std::function<std::vector<Bytes>(const Bytes& output)>;
    // Answers a control request the board does not know itself (vendor
    // requests): true with `reply` filled for IN requests; false stalls.
    using ControlHandler = std::function<bool(const ControlRequest& req, Bytes& reply)>;
    // Told of every output report ("out"), feature report ("feature") and
    // other control request ("control"), on umockdev's worker thread.
    using Listener = std::function<void(const std::string& kind, const Bytes& data)>;

    VirtualBoard(const BoardType& type, int bus, int port, int address);
    ~VirtualBoard();
    VirtualBoard(const VirtualBoard&) = delete;
    VirtualBoard& operator=(const VirtualBoard&) = delete;

    const BoardType& Type() const { return m_type; }
    int Bus() const { return m_nBus; }
    int Address() const { return m_nAddress; }
    int Port() const { return m_nPort; }
    // sysfs path of the usb_device, e.g. /sys/devices/usb1/1-1
    std::string SysPath() const;
    // sysfs path of interface `n`, e.g. /sys/devices/usb1/1-1/1-1:1.0
    std::string InterfaceSysPath(int n = 0) const;
    // udev device path of interface `n` (the sysfs path without /sys), as
    // the hot-plug thread puts it into DeviceInfo::pDevPath
    std::string InterfaceDevPath(int n = 0) const;
    // The usbfs node, e.g. /dev/bus/usb/001/002
    std::string DevNode() const;
    // hidapi-libusb's path of interface `n`: bus-ports:config.interface,
    // e.g. 1-1:1.0
    std::string HidPath(int n = 0) const;

    // Input: reports are handed out one per interrupt-IN transfer; without
    // a queued report the transfer stays pending (a silent board).
    void QueueReport(const Bytes& report);
    void QueueReports(const std::vector<Bytes>& reports);
    // One frame of contacts in the board's own report format.
    void Frame(const std::vector<Contact>& contacts);
    // A single contact landing, moving and lifting.
    void Down(int x, int y);
    void Move(int x, int y);
    void Up();
    void SetContactSize(int width, int height);
    // A side key touched (down) or left at board (x, y).
    void Key(int x, int y, bool down);
    size_t QueuedReports() const;
    // Forgets the reports not yet taken.
    void DropQueued();
    // Waits until every queued report has been taken by a transfer.
    bool WaitUntilDelivered(int timeoutMs) const;
    // IN transfers the program has submitted that wait for a report, and a
    // wait until at least `count` of them are pending (a read in progress).
    size_t PendingInTransfers() const;
    bool WaitForPendingIn(size_t count, int timeoutMs) const;

    // What the program sent.
    std::vector<Bytes> Outputs() const;
    std::vector<Bytes> FeatureReports() const;
    std::vector<ControlRequest> ControlRequests() const;
    bool WaitForOutputs(size_t count, int timeoutMs) const;
    void ClearRecords();
    // Whether some program holds a claimed interface of the board now, and
    // how many claims it has seen in all.
    bool IsClaimed() const;
    int ClaimCount() const;
    bool IsUnplugged() const;

    void SetAnswer(Answer answer);
    void SetControlHandler(ControlHandler handler);
    void SetListener(Listener listener);

    // Used by VirtualUsb.
    bool Attach(UMockdevTestbed* testbed);
    void Detach(UMockdevTestbed* testbed);
    void MarkUnplugged();

private:
    struct Urb {
        UMockdevIoctlClient* client = nullptr;
        UMockdevIoctlData* urb = nullptr;     // holds a reference
        UMockdevIoctlData* buffer = nullptr;  // holds a reference, may be null
        uint8_t endpoint = 0;
    };

    static int OnIoctlSignal(UMockdevIoctlBase* base, UMockdevIoctlClient* client, void* self);
    static void OnClientVanished(UMockdevIoctlBase* base, UMockdevIoctlClient* client, void* self);
    bool HandleIoctl(UMockdevIoctlClient* client);
    void HandleSubmit(UMockdevIoctlClient* client);
    void HandleReap(UMockdevIoctlClient* client);
    void HandleDiscard(UMockdevIoctlClient* client);
    void HandleClaim(UMockdevIoctlClient* client, bool claim);
    void HandleCapabilities(UMockdevIoctlClient* client);
    void SubmitControl(Urb& urb);
    void SubmitOut(Urb& urb);
    void SubmitIn(Urb& urb);
    bool StandardControl(const ControlRequest& req, Bytes& reply, bool& known) const;
    void CompleteLocked(Urb& urb, int status, const Bytes* data, size_t dataOffset);
    void FillFromQueueLocked();
    void Record(const std::string& kind, const Bytes& data);
    static void Release(Urb& urb);
    uint8_t FirstInEndpoint() const;
    Contact MakeContact(int x, int y, bool touching) const;

    const BoardType m_type;  // a copy: tests plug boards of changed ids
    const int m_nBus;
    const int m_nPort;
    const int m_nAddress;
    UMockdevIoctlBase* m_pHandler;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::deque<Bytes> m_queue;
    std::deque<Urb> m_pendingIn;
    std::deque<Urb> m_completed;  // status and length already set
    std::vector<Bytes> m_outputs;
    std::vector<Bytes> m_features;
    std::vector<ControlRequest> m_controls;
    std::set<std::pair<UMockdevIoctlClient*, int>> m_claims;
    int m_nClaimCount;
    bool m_bUnplugged;
    Answer m_answer;
    ControlHandler m_controlHandler;
    Listener m_listener;
    Contact m_contact;  // the single contact of Down/Move/Up
};

} // namespace vusb

#endif
