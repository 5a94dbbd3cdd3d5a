// Base behaviours of the device interface: path identity, the start command
// and the variant question asked of placeholder boards.
#include "CDeviceBase.h"

#include "BoardTraits.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct ByteValue {
    unsigned char code;
    int value;
};

// First answer byte: the board family.
const ByteValue kFamilyTable[] = {
    {0xE5, 0}, {0xE6, 0}, {0xE8, 0}, {0xE9, 0}, {0xEA, 0}, {0xEC, 0}, {0xC8, 2},
};

// Second answer byte: whether the board has side keys ("hand").
const ByteValue kSideKeyTable[] = {
    {0xEF, 0}, {0xED, 1}, {0xCE, 1}, {0xDD, 0}, {0xCC, 1}, {0xCA, 1},
    {0xDA, 0}, {0x5F, 0}, {0x55, 1}, {0xAF, 0}, {0xA5, 1},
};

template <size_t N>
const ByteValue* Lookup(const ByteValue (&table)[N], unsigned char code)
{
    for (const ByteValue& entry : table)
        if (entry.code == code)
            return &entry;
    return nullptr;
}

} // namespace

CDeviceBase::CDeviceBase(const DeviceInfo& info)
    : m_bHasHand(false),
      m_bReady(false),
      m_nProductId(info.nProductId),
      m_nVendorId(info.nVendorId),
      m_nKind(info.nKind),
      m_nBaudRate(info.nBaudRate),
      m_pDevPath(info.pDevPath ? strdup(info.pDevPath) : nullptr),
      m_nWorkType(info.nWorkType),
      m_nReserved(info.nReserved),
      m_nTimeout(500)
{
}

CDeviceBase::~CDeviceBase()
{
    std::free(m_pDevPath);
    m_pDevPath = nullptr;
}

int CDeviceBase::ReadRaw(void*, int)
{
    return -1;
}

int CDeviceBase::WriteRaw(const void*, int)
{
    std::printf("base.........\n");
    std::fflush(stdout);
    return -1;
}

int CDeviceBase::SendFeatureReport(const void*, int)
{
    return -1;
}

int CDeviceBase::SendStartCommand()
{
    static const unsigned char kStart[8] = {0xCE, 0, 0, 0, 0, 0, 0, 0};
    return Write(kStart, sizeof(kStart));
}

bool CDeviceBase::IsSameDevice(const DeviceInfo* info)
{
    const char* path = info ? info->pDevPath : nullptr;
    std::printf("devInfo.pDevPath:%s\n", path ? path : "");
    std::fflush(stdout);
    return path && m_pDevPath && std::strcmp(m_pDevPath, path) == 0;
}

// Applies one 8-byte answer; false when its codes are not understood (a
// family change made before the side-key byte fails stays).
bool CDeviceBase::ApplyBoardAnswer(const unsigned char* answer)
{
    const ByteValue* family = Lookup(kFamilyTable, answer[0]);
    if (!family)
        return false;
    if (family->value == 0) {
        if (m_nWorkType == 30) m_nWorkType = 0;
        else if (m_nWorkType == 31) m_nWorkType = 1;
    } else if (family->value == 2) {
        if (m_nWorkType == 30) m_nWorkType = 2;
        else if (m_nWorkType == 31) m_nWorkType = 4;
    }
    const ByteValue* hand = Lookup(kSideKeyTable, answer[1]);
    if (!hand)
        return false;
    m_bHasHand = hand->value == 1;
    if (m_nWorkType == 32) {
        if (answer[1] == 0x55 || answer[1] == 0x5F) m_nWorkType = 25;
        else if (answer[1] == 0xA5 || answer[1] == 0xAF) m_nWorkType = 26;
    }
    return true;
}

// A board that keeps giving answers nobody understands is asked for
// m_nDetectWindowMs (each read waits at most m_nTimeout; the question is asked
// at least once), then given up.
bool CDeviceBase::DetectBoardType()
{
    if (!IsPlaceholderWorkType(m_nWorkType)) {
        m_bHasHand = false;
        return true;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(m_nDetectWindowMs > 0 ? m_nDetectWindowMs : 0);
    unsigned char answer[8];
    for (bool first = true; first || Clock::now() < deadline; first = false) {
        SendStartCommand();
        std::memset(answer, 0, sizeof(answer));
        int n = Read(answer, sizeof(answer));
        if (n == -1) {
            std::printf("quit\n");
            std::fflush(stdout);
            return false;
        }
        if (n == (int)sizeof(answer) && ApplyBoardAnswer(answer))
            return true;
    }
    std::printf("**Quendor**DetectBoardType: no answer understood, giving up\n");
    std::fflush(stdout);
    return false;
}

void CDeviceBase::SetRegion(int, int, int, int)
{
}
