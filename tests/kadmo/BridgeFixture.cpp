/*
 * Gives each test a fresh virtual bus, plugs virtual boards and CP210x bridges on it, opens
 * libkadmo handles by path and remembers them, and in TearDown closes the handles left open,
 * releases libusb, then drops the bridges and finally the bus.
 */
#include "BridgeFixture.h"

#include <algorithm>
#include <cstdio>

void BridgeFixture::SetUp()
{
    m_bus = std::make_unique<vusb::VirtualUsb>();
}

void BridgeFixture::TearDown()
{
    for (cp210x_device* dev : m_open)
        cp210x_close(dev);
    m_open.clear();
    // The next test has a new bus: libusb must scan afresh.
    cp210x_exit();
    // Bridges are built on boards held by the bus, so they go before it.
    m_bridges.clear();
    m_bus.reset();
}

vusb::VirtualBoard& BridgeFixture::PlugBoard(const vusb::BoardType& type)
{
    return m_bus->Plug(type, {1, false});
}

vusb::Cp210xBridge& BridgeFixture::PlugBridge(const vusb::BoardType& type)
{
    m_bridges.push_back(std::make_unique<vusb::Cp210xBridge>(PlugBoard(type)));
    return *m_bridges.back();
}

std::string BridgeFixture::KadmoPath(const vusb::VirtualBoard& board, int interfaceNumber)
{
    char path[32];
    // Bus 1, address 5, interface 1 gives "0001:0005:01".
    std::snprintf(path, sizeof(path), "%04x:%04x:%02x", board.Bus(), board.Address(),
                  interfaceNumber);
    return path;
}

cp210x_device* BridgeFixture::Open(vusb::Cp210xBridge& bridge, int interfaceNumber)
{
    cp210x_device* dev = cp210x_open_path(KadmoPath(bridge.Board(), interfaceNumber).c_str());
    if (dev)
        m_open.push_back(dev);
    return dev;
}

void BridgeFixture::Close(cp210x_device* dev)
{
    // Removing it first keeps TearDown from closing the same handle a second time.
    m_open.erase(std::remove(m_open.begin(), m_open.end(), dev), m_open.end());
    cp210x_close(dev);
}
