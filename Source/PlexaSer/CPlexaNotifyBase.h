// The hot-plug thread's platform-neutral part: the table of supported
// boards, the flag that a board is bound, and the open-and-bind and unbind
// steps, serialised by one mutex.
//
// Lifetime: a joinable thread. The application creates it, calls Create(),
// LoadDeviceTable() and Run(); to stop it the application calls Delete()
// (which waits for Entry to return) and then deletes the object, so the main
// thread may call DestroyDeviceWork and Enumerate until then.
#ifndef SLATEWICK_CPLEXANOTIFYBASE_H
#define SLATEWICK_CPLEXANOTIFYBASE_H

#include "DeviceInfo.h"

#include <wx/thread.h>

#include <atomic>
#include <memory>
#include <vector>

class CPlexaNotifyBase : public wxThread {
public:
    CPlexaNotifyBase();
    ~CPlexaNotifyBase() override;

    // Virtual operations after wxThread's own, in their slot order.
    ExitCode Entry() override = 0;
    // Opens the device `info` describes and binds it to a work thread;
    // returns whether a board is bound afterwards.
    virtual bool OnDeviceArrived(DeviceInfo* info);
    // Unbinds the device with info->pDevPath; true when it was the bound one.
    virtual bool DestroyDeviceWork(const DeviceInfo* info);
    // Processes the devices of one subsystem already present.
    virtual void Enumerate(const char* subsystem);

    bool LoadDeviceTable();
    bool IsBound() const { return m_bRun.load(); }
    // The table entry with these ids, or null.
    const DeviceInfo* FindEntry(int vendorId, int productId) const;

    int m_nDevCount;
    // Table entries; their paths stay null.
    std::vector<DeviceInfo> m_arrDevices;
    std::atomic<bool> m_bRun;
    std::unique_ptr<wxMutex> m_pMutex;

protected:
    void AddDevice(int vendor, int product, int kind, int workType, int baudRate);
};

#endif
