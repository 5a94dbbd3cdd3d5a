// Config/devices.conf: which lines become table entries after the built-in
// ones, and what the driver says about the others.
#include "BoardBench.h"
#include "BoardTraits.h"
#include "DeviceTableFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Copies the static table into a vector, so each test parses into its own list and file entries
// land after the built-in rows.
std::vector<DeviceInfo> BuiltIn()
{
    return std::vector<DeviceInfo>(g_arrDeviceTable, g_arrDeviceTable + g_nDeviceTableSize);
}

struct LineCase {
    const char* name;
    const char* line;
    bool loads;
    // The console line for a refused line begins with this (after
    // "devices.conf:1: "); empty when the line loads or is silent.
    const char* says;
    DeviceInfo entry;  // what a loading line becomes (path null)
};

// A line is vendor, product, kind, speed and work type. The ids are hex with an optional 0x or 0X
// and no more than four digits, so "12345" and a bare "0x" are refused. Kinds 0 and 4 are unknown,
// and a serial kind 2 needs a nonzero speed. A work type is accepted only if this build has a
// board class for it. Note the stored entry puts the product first: "abcd 1234" becomes {0x1234,
// 0xabcd, ...}.
const LineCase kLines[] = {
    {"bare hex", "abcd 1234 1 0 22", true, "", {0x1234, 0xabcd, 1, 0, nullptr, 22, 0}},
    {"0x and upper case", "0xABCD 0X00ff 1 0 22", true, "", {0x00ff, 0xabcd, 1, 0, nullptr, 22, 0}},
    {"tabs and a trailing comment", "\tdead\t\tbeef 1\t0 22   # my board", true, "",
     {0xbeef, 0xdead, 1, 0, nullptr, 22, 0}},
    {"carriage return", "dead beef 1 0 22\r", true, "", {0xbeef, 0xdead, 1, 0, nullptr, 22, 0}},
    {"serial with a speed", "10c4 ea60 2 115200 22", true, "",
     {0xea60, 0x10c4, 2, 115200, nullptr, 22, 0}},
    {"placeholder 30", "aaaa 0001 1 0 30", true, "", {0x0001, 0xaaaa, 1, 0, nullptr, 30, 0}},
    {"placeholder 31", "aaaa 0002 1 0 31", true, "", {0x0002, 0xaaaa, 1, 0, nullptr, 31, 0}},
    {"placeholder 32", "aaaa 0003 1 0 32", true, "", {0x0003, 0xaaaa, 1, 0, nullptr, 32, 0}},
    {"comment only", "# vendor product kind baud worktype", false, "", {}},
    {"blank", "   \t ", false, "", {}},
    {"four fields", "abcd 1234 1 0", false, "4 fields, expected 5", {}},
    {"six fields", "abcd 1234 1 0 22 7", false, "6 fields, expected 5", {}},
    {"vendor not hex", "wxyz 1234 1 0 22", false, "bad vendor id \"wxyz\"", {}},
    {"vendor too long", "12345 1234 1 0 22", false, "bad vendor id \"12345\"", {}},
    {"bare 0x", "0x 1234 1 0 22", false, "bad vendor id \"0x\"", {}},
    {"product not hex", "abcd 12g4 1 0 22", false, "bad product id \"12g4\"", {}},
    {"kind not a number", "abcd 1234 hid 0 22", false, "bad kind \"hid\"", {}},
    {"unknown kind", "abcd 1234 4 0 22", false, "unknown kind 4", {}},
    {"kind zero", "abcd 1234 0 0 22", false, "unknown kind 0", {}},
    {"negative speed", "abcd 1234 1 -5 22", false, "bad speed \"-5\"", {}},
    {"speed too large", "abcd 1234 2 99999999999 22", false, "bad speed \"99999999999\"", {}},
    {"work type not a number", "abcd 1234 1 0 zorvik", false, "bad work type \"zorvik\"", {}},
    {"work type without a class", "abcd 1234 1 0 24", false,
     "work type 24 has no board class in this build", {}},
    {"serial without a speed", "abcd 1234 2 0 22", false, "a serial board needs a speed", {}},
    {"id of a built-in board", "1477 1224 1 0 22", false,
     "1477:1224 is already in the device table, ignored", {}},
};

class DeviceTableLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(DeviceTableLine, LoadsOrSaysWhy)
{
    const LineCase& c = GetParam();
    std::vector<DeviceInfo> table = BuiltIn();
    std::vector<std::string> messages;
    int added = ParseDeviceTableText(c.line, table, messages);
    if (c.loads) {
        ASSERT_EQ(1, added);
        ASSERT_EQ(g_nDeviceTableSize + 1, (int)table.size());
        const DeviceInfo& e = table.back();
        EXPECT_EQ(c.entry.nVendorId, e.nVendorId);
        EXPECT_EQ(c.entry.nProductId, e.nProductId);
        EXPECT_EQ(c.entry.nKind, e.nKind);
        EXPECT_EQ(c.entry.nBaudRate, e.nBaudRate);
        EXPECT_EQ(c.entry.nWorkType, e.nWorkType);
        EXPECT_EQ(nullptr, e.pDevPath);
        EXPECT_EQ(0, e.nReserved);
        EXPECT_TRUE(messages.empty()) << messages[0];
        return;
    }
    EXPECT_EQ(0, added);
    EXPECT_EQ(g_nDeviceTableSize, (int)table.size());
    if (*c.says == '\0') {
        EXPECT_TRUE(messages.empty()) << messages[0];
        return;
    }
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ(0u, messages[0].find(std::string("devices.conf:1: ") + c.says)) << messages[0];
}

// gtest parameter names may hold only letters, digits and underscores, so the readable case names
// go through testkit::AsTestName.
INSTANTIATE_TEST_SUITE_P(Lines, DeviceTableLine, ::testing::ValuesIn(kLines),
                         [](const ::testing::TestParamInfo<LineCase>& info) {
                             return testkit::AsTestName(info.param.name);
                         });

TEST(DeviceTableFile, BadLinesAreNamedByNumberAndTheOthersStillLoad)
{
    const std::string text = "# my boards\n"
                             "\n"
                             "abcd 0001 1 0 22\n"
                             "abcd 0002 9 0 22\n"
                             "abcd 0001 1 0 22\n"
                             "abcd 0003 1 0 22\n";
    std::vector<DeviceInfo> table = BuiltIn();
    std::vector<std::string> messages;
    EXPECT_EQ(2, ParseDeviceTableText(text, table, messages));
    ASSERT_EQ(g_nDeviceTableSize + 2, (int)table.size());
    EXPECT_EQ(0x0001, table[g_nDeviceTableSize].nProductId);
    EXPECT_EQ(0x0003, table[g_nDeviceTableSize + 1].nProductId);
    ASSERT_EQ(2u, messages.size());
    EXPECT_EQ(0u, messages[0].find("devices.conf:4: unknown kind 9")) << messages[0];
    EXPECT_EQ(0u, messages[1].find("devices.conf:5: abcd:0001 is already in the device table"))
        << messages[1];
}

// Products 0 to 69 are offered, and only 0 to 63 load, in file order, so table.back() holds
// product 63. The 65th line brings a single message that covers it and the five lines after it,
// not one message per line.
TEST(DeviceTableFile, TheSixtyFifthEntryAndTheRestAreRefusedWithOneLine)
{
    std::string text;
    for (int i = 0; i < 70; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "abcd %04x 1 0 22\n", i);
        text += line;
    }
    std::vector<DeviceInfo> table = BuiltIn();
    std::vector<std::string> messages;
    EXPECT_EQ(64, ParseDeviceTableText(text, table, messages));
    EXPECT_EQ(g_nDeviceTableSize + 64, (int)table.size());
    EXPECT_EQ(63, table.back().nProductId);
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ(0u, messages[0].find("devices.conf:65: more than 64 entries")) << messages[0];
}

// A missing file is not an error: nothing is added and nothing is said.
TEST(DeviceTableFile, AMissingFileAddsNothingAndSaysNothing)
{
    std::vector<DeviceInfo> table = BuiltIn();
    std::vector<std::string> messages;
    EXPECT_EQ(0, LoadDeviceTableFile("/nonexistent/devices.conf", table, messages));
    EXPECT_EQ(g_nDeviceTableSize, (int)table.size());
    EXPECT_TRUE(messages.empty());
}

TEST(DeviceTableFile, AnOversizedFileIsReadUpToItsLimit)
{
    char path[] = "/tmp/devices-conf-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        std::ofstream out(path);
        out << "abcd 0001 1 0 22\n";
        out << std::string(100 * 1024, '#') << "\n";
    }
    std::vector<DeviceInfo> table = BuiltIn();
    std::vector<std::string> messages;
    EXPECT_EQ(1, LoadDeviceTableFile(path, table, messages));
    // Removed before the assertions below, so a failing ASSERT does not leave the temporary file
    // behind.
    unlink(path);
    ASSERT_EQ(2u, messages.size());
    EXPECT_EQ(0u, messages[0].find("devices.conf: larger than 64 KiB")) << messages[0];
    EXPECT_EQ("devices.conf:2: line too long, skipped", messages[1]);
}

} // namespace
