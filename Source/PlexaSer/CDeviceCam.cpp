// The camera device: capture and processing thread started and stopped
// together, and the pen records handed to the work thread.
#include "CDeviceCam.h"

#include "CProcessImage.h"
#include "CameraV4L2.h"

#include <cstdio>
#include <cstring>

namespace {

const int kWidth = 320;
const int kHeight = 240;
const int kFps = 90;

} // namespace

CDeviceCam::CDeviceCam(const DeviceInfo& info, CVideoDeviceIo* io)
    : CDeviceBase(info), m_pCamera(nullptr), m_pProcess(nullptr), m_pIo(io)
{
}

CDeviceCam::~CDeviceCam()
{
    Close();
}

bool CDeviceCam::Open()
{
    if (!m_pDevPath)
        return true;
    if (m_pProcess)
        return true;
    m_pCamera = new CameraV4L2(m_pIo);
    if (m_pCamera->Open(m_pDevPath, kWidth, kHeight, kFps)) {
        // Joinable, so that Close can wait until the thread has left the
        // camera.
        m_pProcess = new CProcessImage(m_pCamera, wxTHREAD_JOINABLE);
        if (m_pProcess->Create() == wxTHREAD_NO_ERROR) {
            m_pProcess->SetPriority(wxPRIORITY_MAX);
            if (m_pProcess->Run() == wxTHREAD_NO_ERROR)
                return true;
        }
    }
    Close();
    return false;
}

bool CDeviceCam::Init()
{
    m_bReady = true;
    return true;
}

void CDeviceCam::Close()
{
    if (m_pProcess) {
        // Delete asks the loop to end and, for a joinable thread that runs,
        // waits for it (a capture in progress ends within its 500 ms wait).
        if (m_pProcess->IsRunning() || m_pProcess->IsPaused())
            m_pProcess->Delete();
        delete m_pProcess;
        m_pProcess = nullptr;
    }
    if (m_pCamera) {
        m_pCamera->Close();
        delete m_pCamera;
        m_pCamera = nullptr;
    }
    m_bReady = false;
}

int CDeviceCam::Read(void* buf, int len)
{
    if (len < RECORD_LEN || !buf)
        return -1;
    if (!m_pProcess)
        return 0;
    int record[6];
    if (!m_pProcess->ReadPen(record))
        return 0;
    std::memcpy(buf, record, RECORD_LEN);
    return RECORD_LEN;
}

int CDeviceCam::Write(const void*, int)
{
    return 0;
}

void CDeviceCam::SetRegion(int xMax, int xMin, int yMin, int yMax)
{
    if (m_pProcess)
        m_pProcess->SetRegion(xMax, xMin, yMin, yMax);
}
