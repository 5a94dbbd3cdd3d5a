// What the end-to-end tests read back from the driver's world: the settings
// file it writes and the buttons it pressed on the X server.
#ifndef SLATEWICK_TESTKIT_DRIVERWORLD_H
#define SLATEWICK_TESTKIT_DRIVERWORLD_H

#include "DriverProcess.h"
#include "XEventRecorder.h"

#include "CConversionBase.h"
#include "TestSupport.h"
#include "VirtualUsb.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using testkit::WaitUntil;

// The attribute's value in the settings file, "<missing>" when it is not
// there and "<unreadable>" when the file cannot be read.
std::string ReadConfigAttr(const std::string& configPath, const char* section, const char* item,
                           const char* attr);

// Buttons pressed and released, in order, as "P1", "R1", "P3", ...
std::vector<std::string> Buttons(const std::vector<XRecordedEvent>& events);

// The world the driver program runs in: a virtual USB bus, a home holding the
// shipped settings (the working directory while the test runs), the
// conversion the driver starts with (the shipped Zorvik calibration on this
// X screen), a recorder of what the X server receives, and the program itself.
class DriverWorld : public ::testing::Test {
protected:
    void SetUp() override;
    // Starts slatewick in the home, its output kept in driver.log there.
    bool StartDriver();
    // Prints the last `keep` characters the driver wrote, for a test that
    // failed.
    void PrintDriverTail(size_t keep) const;
    // Where a board point lands through the calibration `section` of the
    // home's settings holds now.
    ScreenPoint Screen(const char* section, int bx, int by) const;
    // A write as the board receives it: the bytes given, zeros up to 64.
    static vusb::Bytes Padded(const vusb::Bytes& head);

    testsupport::TempHome m_home;
    std::unique_ptr<vusb::VirtualUsb> m_bus;
    std::unique_ptr<CConversionBase> m_conv;
    XEventRecorder m_recorder;
    testkit::DriverProcess m_driver;
};

#endif
