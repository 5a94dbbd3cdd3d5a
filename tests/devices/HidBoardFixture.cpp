#include "HidBoardFixture.h"

#include <hidapi/hidapi.h>
#include <wx/log.h>

void HidBoardFixture::SetUp()
{
    // Log to stderr: the GUI log target would open a message box.
    delete wxLog::SetActiveTarget(new wxLogStderr());
    m_bus = std::make_unique<vusb::VirtualUsb>();
}

void HidBoardFixture::TearDown()
{
    if (m_dev)
        m_dev->Close();
    m_dev.reset();
    // The next test has a new bus: libusb must scan afresh.
    hid_exit();
    m_bus.reset();
}

std::unique_ptr<CDeviceHid> HidBoardFixture::MakeDevice(vusb::VirtualBoard& board, int workType)
{
    m_path = board.InterfaceDevPath();
    DeviceInfo info{board.Type().productId, board.Type().vendorId, DEVICE_KIND_HID, 0,
                    &m_path[0], workType, 0};
    return std::make_unique<CDeviceHid>(info);
}

std::unique_ptr<CDeviceHid> HidBoardFixture::OpenReady(int workType)
{
    if (!m_board) {
        m_board = &m_bus->Plug(vusb::Board("zorvik"), {1, false});
    }
    m_board->ClearRecords();
    std::unique_ptr<CDeviceHid> dev = MakeDevice(*m_board, workType);
    EXPECT_TRUE(dev->Open());
    EXPECT_TRUE(dev->Init());
    return dev;
}
