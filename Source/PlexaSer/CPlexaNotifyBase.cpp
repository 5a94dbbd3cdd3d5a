// The hot-plug thread's device table and its bind and unbind steps.
#include "CPlexaNotifyBase.h"

#include "CDeviceBase.h"
#include "CPlexaApp.h"
#include "DeviceTableFile.h"

#include <cstdio>
#include <string>
#include <memory>

CPlexaNotifyBase::CPlexaNotifyBase()
    : wxThread(wxTHREAD_JOINABLE), m_nDevCount(0), m_bRun(false), m_pMutex(new wxMutex())
{
}

CPlexaNotifyBase::~CPlexaNotifyBase() = default;

bool CPlexaNotifyBase::LoadDeviceTable()
{
    for (int i = 0; i < g_nDeviceTableSize; ++i) {
        const DeviceInfo& e = g_arrDeviceTable[i];
        AddDevice(e.nVendorId, e.nProductId, e.nKind, e.nWorkType, e.nBaudRate);
    }
    // The user's boards follow the built-in ones.
    std::vector<std::string> messages;
    LoadDeviceTableFile(DEVICES_CONF_PATH, m_arrDevices, messages);
    m_nDevCount = static_cast<int>(m_arrDevices.size());
    for (const std::string& line : messages)
        std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    return true;
}

void CPlexaNotifyBase::AddDevice(int vendor, int product, int kind, int workType, int baudRate)
{
    DeviceInfo info{product, vendor, kind, baudRate, nullptr, workType, 0};
    m_arrDevices.push_back(info);
    ++m_nDevCount;
}

const DeviceInfo* CPlexaNotifyBase::FindEntry(int vendorId, int productId) const
{
    for (const DeviceInfo& e : m_arrDevices) {
        if (e.nVendorId == vendorId && e.nProductId == productId)
            return &e;
    }
    return nullptr;
}

bool CPlexaNotifyBase::OnDeviceArrived(DeviceInfo* info)
{
    wxMutexLocker lock(*m_pMutex);
    // The main thread's Enumerate may have bound a board meanwhile.
    if (m_bRun)
        return true;
    std::unique_ptr<CDeviceBase> dev(CreateDevice(*info));
    if (!dev)
        return false;
    wxMilliSleep(500);
    if (!dev->Open())
        return m_bRun;
    // A device that opened but cannot be used is closed and deleted here.
    if (!dev->Init() || !dev->DetectBoardType()) {
        dev->Close();
        return m_bRun;
    }
    // The application takes the device whether or not the worker starts. A
    // worker that runs is bound even when its status socket failed (the
    // application then reports false), so that its removal unbinds it.
    int workType = dev->m_nWorkType;
    wxGetApp().CreateWorkThread(workType, dev.release());
    m_bRun = wxGetApp().IsWorkRunning();
    return m_bRun;
}

bool CPlexaNotifyBase::DestroyDeviceWork(const DeviceInfo* info)
{
    bool destroyed;
    {
        wxMutexLocker lock(*m_pMutex);
        destroyed = wxGetApp().DestroyWorkThread(info);
    }
    if (destroyed)
        m_bRun = false;
    return destroyed;
}

void CPlexaNotifyBase::Enumerate(const char*) {}
