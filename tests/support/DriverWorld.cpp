/*
 * Builds and queries the world the end-to-end driver tests run in. SetUp creates and exports the
 * virtual bus before any driver is started. It enters the home before building the conversion from
 * the settings there.
 */
#include "DriverWorld.h"

#include "CConfigXML.h"

#include <algorithm>
#include <cstdio>

void DriverWorld::SetUp()
{
    // A failed ASSERT in SetUp returns from SetUp at once, and gtest then skips the test body.
    ASSERT_TRUE(vusb::VirtualUsb::Available());
    m_bus = std::make_unique<vusb::VirtualUsb>();
    vusb::VirtualUsb::ExportToChildren();
    m_home.Enter();
    m_conv = CreateConversion("PlexaWorkZorvik", "coordinate");
    m_conv->Init();
    ASSERT_TRUE(m_recorder.Start());
}

bool DriverWorld::StartDriver()
{
    return m_driver.Start(m_home.Path(), m_home.Path() + "/driver.log");
}

void DriverWorld::PrintDriverTail(size_t keep) const
{
    const std::string out = m_driver.Output();
    // When keep is larger than the output, the whole output is printed.
    const size_t from = out.size() > keep ? out.size() - keep : 0;
    std::printf("--- driver (tail) ---\n%s\n", out.substr(from).c_str());
}

ScreenPoint DriverWorld::Screen(const char* section, int bx, int by) const
{
    std::unique_ptr<CConversionBase> conv = CreateConversion(section, "coordinate");
    conv->Init();
    return conv->Convert(BoardPoint{(double)bx, (double)by});
}

vusb::Bytes DriverWorld::Padded(const vusb::Bytes& head)
{
    vusb::Bytes c(64, 0);
    std::copy(head.begin(), head.end(), c.begin());
    return c;
}

std::string ReadConfigAttr(const std::string& configPath, const char* section, const char* item,
                           const char* attr)
{
    CConfigXML cfg;
    // The buffer starts as "<unreadable>", so a file that fails to open returns that text
    // unchanged.
    char value[256] = "<unreadable>";
    if (cfg.Open(configPath.c_str())) {
        if (!cfg.ReadAttr(section, item, attr, value, sizeof value))
            std::snprintf(value, sizeof value, "<missing>");
        cfg.Close();
    }
    return value;
}

std::vector<std::string> Buttons(const std::vector<XRecordedEvent>& events)
{
    std::vector<std::string> out;
    for (const XRecordedEvent& e : events)
        if (e.type != XRecordedEvent::MOTION)
            out.push_back((e.type == XRecordedEvent::PRESS ? "P" : "R") + std::to_string(e.button));
    return out;
}
