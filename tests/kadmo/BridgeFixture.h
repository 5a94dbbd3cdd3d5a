// Virtual CP210x bridges on a fresh virtual bus per test, and the libkadmo
// handles a test opens on them (closed, and libusb released, at the end so
// that the next test's bus is scanned afresh).
#ifndef SLATEWICK_TESTS_BRIDGEFIXTURE_H
#define SLATEWICK_TESTS_BRIDGEFIXTURE_H

#include "Cp210xBridge.h"
#include "VirtualUsb.h"

#include <kadmo.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class BridgeFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A bridge present before libusb scans the bus (plug every board before
    // the first libkadmo call of a test).
    vusb::Cp210xBridge& PlugBridge(const vusb::BoardType& type = vusb::Cp210xBoard());
    vusb::VirtualBoard& PlugBoard(const vusb::BoardType& type);
    // libkadmo's path of a board's interface: bus, address, interface.
    static std::string KadmoPath(const vusb::VirtualBoard& board, int interfaceNumber = 0);
    // Opens the bridge's interface; the handle is closed by TearDown unless
    // the test closes it with Close.
    cp210x_device* Open(vusb::Cp210xBridge& bridge, int interfaceNumber = 0);
    void Close(cp210x_device* dev);
    void Unplug(vusb::Cp210xBridge& bridge) { m_bus->Unplug(bridge.Board()); }

    std::unique_ptr<vusb::VirtualUsb> m_bus;
    std::vector<std::unique_ptr<vusb::Cp210xBridge>> m_bridges;
    std::vector<cp210x_device*> m_open;
};

// Runs `work` on another thread; true when it ended within `ms` (a hang
// check). A call that hangs is left behind: the test fails and ctest's
// time-out ends the program.
template <typename F>
bool EndsWithin(int ms, F work)
{
    auto task = std::make_shared<std::packaged_task<void()>>(work);
    std::future<void> done = task->get_future();
    std::thread([task] { (*task)(); }).detach();
    return done.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready;
}

#endif
