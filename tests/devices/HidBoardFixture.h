// A fresh virtual bus per test, and a CDeviceHid on a plugged board.
#ifndef SLATEWICK_TESTS_HIDBOARDFIXTURE_H
#define SLATEWICK_TESTS_HIDBOARDFIXTURE_H

#include "BoardTypes.h"
#include "CDeviceHid.h"
#include "VirtualUsb.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class HidBoardFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A closed device for the board, its path as the hot-plug thread fills it in.
    std::unique_ptr<CDeviceHid> MakeDevice(vusb::VirtualBoard& board, int workType);
    // Plugs a Zorvik board (once per test), clears its records and opens
    // and initialises a device on it.
    std::unique_ptr<CDeviceHid> OpenReady(int workType);

    std::unique_ptr<vusb::VirtualUsb> m_bus;
    vusb::VirtualBoard* m_board = nullptr;
    std::unique_ptr<CDeviceHid> m_dev;

private:
    std::string m_path;
};

#endif
