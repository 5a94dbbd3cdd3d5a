// The shipped settings file holds every section and item the driver reads or
// writes (the driver creates none), with working values.
#include "CConfigXML.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

using testsupport::TempHome;

namespace {

// The eleven board sections the tests iterate over; each must hold every attribute in kBoardAttrs.
const char* const kWorkTypes[] = {
    "PlexaWorkZorv",  "PlexaWorkZorvik", "PlexaWorkMelkat",   "PlexaWorkSabu",
    "PlexaWorkLudo",  "PlexaWorkLudik",  "PlexaWorkLudax",    "PlexaWorkLudobrin",
    "PlexaWorkGorm",  "PlexaWorkGormet", "PlexaWorkPell",
};

struct Attr {
    const char* item;
    const char* attr;
};

// Every attribute a board's section must carry.
const Attr kBoardAttrs[] = {
    {"Flag", "Is_Had_Hand"},      {"Flag", "Enable_Soft_Sidekey"},
    {"Flag", "bKeyPen"},          {"Flag", "Is_SpeedFirst"},
    {"Constants", "LIMIT_COUNT"}, {"Constants", "LIMIT_MOVE"},
    {"Constants", "RC1"},         {"Constants", "RC2"},
    {"Constants", "ORIENT_RECV_DATA_SIZE"}, {"Constants", "SIDEKEY_POINT_SIZE"},
    {"coordinate", "dotNum"},     {"DriverSet", "VALUE1_T"},
    {"DriverSet", "VALUE2_T"},    {"DriverSet", "GESTURE_T"},
    {"MelkPANSET", "Is_Default"}, {"MelkPANSET", "FRONT"},
    {"MelkPANSET", "BACK"},
};

// Each test gets a fresh TempHome holding the shipped file and opens it in SetUp; m_home is
// declared first, so m_cfg is destroyed before the home.
class ShippedConfig : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_cfg.Open(m_home.ConfigPath().c_str())); }
    // ReadAttr fails when the attribute is absent, so its return value alone shows presence; the
    // 64-byte buffer only receives the value, which is thrown away.
    bool Has(const char* section, const char* item, const char* attr)
    {
        char buf[64];
        return m_cfg.ReadAttr(section, item, attr, buf, sizeof buf);
    }
    TempHome m_home;
    CConfigXML m_cfg;
};

} // namespace

TEST_F(ShippedConfig, GlobalItems)
{
    int port = 0;
    EXPECT_TRUE(m_cfg.ReadInt("Global", "port", "num", &port, 0));
    EXPECT_EQ(4869, port);
    EXPECT_TRUE(Has("Global", "CurrentRun", "TYPE"));
    EXPECT_TRUE(Has("Global", "Device", "path"));
}

TEST_F(ShippedConfig, EveryBoardSectionHasEveryItem)
{
    for (const char* wt : kWorkTypes) {
        for (const Attr& a : kBoardAttrs)
            EXPECT_TRUE(Has(wt, a.item, a.attr)) << wt << "/" << a.item << "/" << a.attr;
        // HOTKEY must carry key0 through key27.
        for (int i = 0; i < 28; ++i) {
            std::string key = "key" + std::to_string(i);
            EXPECT_TRUE(Has(wt, "HOTKEY", key.c_str())) << wt << "/HOTKEY/" << key;
        }
        int limitCount = 0, limitMove = 0, orientSize = 0;
        double rc1 = 0, rc2 = 0;
        // Return values are ignored here; the 0 defaults make the checks below fail if a value is
        // missing or unreadable.
        m_cfg.ReadInt(wt, "Constants", "LIMIT_COUNT", &limitCount, 0);
        m_cfg.ReadInt(wt, "Constants", "LIMIT_MOVE", &limitMove, 0);
        m_cfg.ReadInt(wt, "Constants", "ORIENT_RECV_DATA_SIZE", &orientSize, 0);
        m_cfg.ReadDouble(wt, "Constants", "RC1", &rc1, 0);
        m_cfg.ReadDouble(wt, "Constants", "RC2", &rc2, 0);
        EXPECT_EQ(120, limitCount) << wt;
        EXPECT_EQ(3, limitMove) << wt;
        EXPECT_EQ(20, orientSize) << wt;
        EXPECT_DOUBLE_EQ(0.4, rc1) << wt;
        EXPECT_DOUBLE_EQ(0.6, rc2) << wt;
    }
}

// Four dots, top-left, bottom-left, top-right, bottom-right, spanning the
// board's range in the order the conversion expects.
TEST_F(ShippedConfig, FourDotCalibrationSpansTheBoard)
{
    for (const char* wt : kWorkTypes) {
        int dotNum = 0;
        EXPECT_TRUE(m_cfg.ReadInt(wt, "coordinate", "dotNum", &dotNum, 0));
        ASSERT_EQ(4, dotNum) << wt;
        double d[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
        EXPECT_TRUE(m_cfg.ReadDoublePairs(wt, "coordinate", "dot", 4, d));
        // PlexaWorkPell's dots must lie within 0 to 3200, the others within 0 to 32767.
        const double range = std::string(wt) == "PlexaWorkPell" ? 3200 : 32767;
        for (int i = 0; i < 8; ++i)
            EXPECT_TRUE(d[i] >= 0 && d[i] <= range) << wt << " value " << i << " " << d[i];
        // Dots come as x,y pairs: d[0..1] top-left, d[2..3] bottom-left, d[4..5] top-right,
        // d[6..7] bottom-right. Equal x values form the columns and equal y values the rows, with
        // left numerically below right and top numerically below bottom.
        EXPECT_EQ(d[0], d[2]) << wt << ": left column";
        EXPECT_EQ(d[4], d[6]) << wt << ": right column";
        EXPECT_LT(d[0], d[4]) << wt;
        EXPECT_EQ(d[1], d[5]) << wt << ": top row";
        EXPECT_EQ(d[3], d[7]) << wt << ": bottom row";
        EXPECT_LT(d[1], d[3]) << wt;
    }
}

TEST_F(ShippedConfig, CameraSettingsOfPell)
{
    struct {
        const char* attr;
        int value;
    } const cases[] = {
        {"BkUpV", 150},    {"NewV", 400},   {"SqrV", 8},        {"SqrLtV", 500},
        {"SqrPenVMax", 400}, {"SqrPenVMin", 3}, {"SqrPenHWV", 5}, {"BkUdV", 40},
        {"BkAreaV", 30},   {"ptNum", 2},    {"KeyMax", 38},     {"Exposure", -7},
        {"Bright", 60},    {"Contrast", 85}, {"Gain", 100},     {"ExpCount", 80},
    };
    for (const auto& c : cases) {
        int v = 12345;
        // ReadInt returns true when the item exists even if the attribute, here x, does not, so
        // this only checks that CAMERSET exists.
        EXPECT_TRUE(m_cfg.ReadInt("PlexaWorkPell", "CAMERSET", "x", &v, 0));
        // v is reset to 12345 so that a missing attribute leaves a value that fails the
        // comparison, rather than a value left over from the previous read.
        v = 12345;
        m_cfg.ReadInt("PlexaWorkPell", "CAMERSET", c.attr, &v, 0);
        EXPECT_EQ(c.value, v) << c.attr;
    }
}
