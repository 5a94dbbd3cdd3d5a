// Settings file access against small fixture files.
#include "CConfigXML.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using testsupport::TempHome;

// The default TempHome holds the shipped settings file, whose first Global section has port num
// 4869; the fallback of 1 differs, so a fallback would show.
TEST(ConfigXML, ReadsShippedPort)
{
    TempHome home;
    CConfigXML cfg;
    ASSERT_TRUE(cfg.Open(home.ConfigPath().c_str()));
    int port = 0;
    EXPECT_TRUE(cfg.ReadInt("Global", "port", "num", &port, 1));
    EXPECT_EQ(4869, port);
}

// ---------------------------------------------------------------------------
// Lookups against small fixture files.

namespace {

// Root named unlike the shipped file, a comment before the sections, two
// Global sections (the second one's items must never be seen), an item whose
// attribute is missing, a non-numeric attribute and text content.
const char kFixture[] = R"xml(<?xml version="1.0"?>
<SomethingElse>
  <!-- a comment is not a section -->
  <Global>
    <port/>
    <Device path="/sys/devices/usb1/1-1/1-1:1.0"/>
    <Note>hello</Note>
  </Global>
  <Global>
    <port num="1234"/>
    <CurrentRun TYPE="PlexaWorkZorvik"/>
  </Global>
  <Board>
    <Constants LIMIT_COUNT="120" RC1="0.4" BAD="x12" NEG="-7"/>
    <coordinate dotNum="5" dot0="(1.5,2.25)" dot4="(9.000000,9.000000)" ip0="(12,-3)"/>
    <coordinate dotNum="99"/>
  </Board>
</SomethingElse>
)xml";

// One ReadInt lookup and its expected outcome: true with 555 means the item was found but its
// attribute was missing or not a number, so the output was left alone; false with 4869 means the
// section or item was absent and the default was written.
struct IntCase {
    const char* section;
    const char* item;
    const char* attr;
    bool ret;
    int value; // starting at 555, default 4869
};

} // namespace

TEST(ConfigXML, ReadIntLookups)
{
    // The fixture text becomes the file at ConfigPath in place of the shipped one.
    TempHome home(kFixture);
    CConfigXML cfg;
    ASSERT_TRUE(cfg.Open(home.ConfigPath().c_str()));
    const IntCase cases[] = {
        {"Global", "port", "num", true, 555},          // item of the first Global lacks num
        {"Global", "CurrentRun", "TYPE", false, 4869}, // only in the second Global
        {"Global", "Missing", "num", false, 4869},     // missing item gives the default
        {"Nowhere", "port", "num", false, 4869},       // missing section too
        {"Board", "Constants", "LIMIT_COUNT", true, 120},
        {"Board", "Constants", "NEG", true, -7},
        {"Board", "Constants", "BAD", true, 555},      // not a number: unchanged
        {"Board", "coordinate", "dotNum", true, 5},    // first of two namesakes
        {"", "port", "num", false, 4869},
        {"Global", "", "num", false, 4869},
    };
    for (const IntCase& c : cases) {
        // v is reset to 555 on every row so an untouched output can be told apart from the 4869
        // default.
        int v = 555;
        EXPECT_EQ(c.ret, cfg.ReadInt(c.section, c.item, c.attr, &v, 4869))
            << c.section << "/" << c.item << "/" << c.attr;
        EXPECT_EQ(c.value, v) << c.section << "/" << c.item << "/" << c.attr;
    }
}

TEST(ConfigXML, ReadsTextBoundedByTheCallersBuffer)
{
    TempHome home(kFixture);
    CConfigXML cfg;
    ASSERT_TRUE(cfg.Open(home.ConfigPath().c_str()));

    // A 20-byte buffer with guard bytes behind it: a long path is cut to 19
    // characters and terminated, the guards stay.
    char buf[24];
    std::memset(buf, '#', sizeof buf);
    // ReadAttr takes the buffer size, not a string length: with 20 it copies 19 characters of the
    // path, here "/sys/devices/usb1/1", plus a terminator at buf[19], so buf[20..23] keep their
    // '#'.
    ASSERT_TRUE(cfg.ReadAttr("Global", "Device", "path", buf, 20));
    EXPECT_STREQ("/sys/devices/usb1/1", buf);
    EXPECT_EQ(std::string(4, '#'), std::string(buf + 20, 4));

    // Each failing call below must leave text as it was: a missing attribute, a missing item, and
    // ReadText on port, an empty element with no text content.
    char text[20] = "unchanged";
    EXPECT_TRUE(cfg.ReadText("Global", "Note", text, sizeof text));
    EXPECT_STREQ("hello", text);
    std::strcpy(text, "unchanged");
    EXPECT_FALSE(cfg.ReadAttr("Global", "Device", "nothing", text, sizeof text));
    EXPECT_FALSE(cfg.ReadAttr("Global", "Nothing", "path", text, sizeof text));
    EXPECT_FALSE(cfg.ReadText("Global", "port", text, sizeof text));
    EXPECT_STREQ("unchanged", text);
}

TEST(ConfigXML, ReadsPairs)
{
    TempHome home(kFixture);
    CConfigXML cfg;
    ASSERT_TRUE(cfg.Open(home.ConfigPath().c_str()));

    int x = 1, y = 1;
    EXPECT_TRUE(cfg.ReadIntPair("Board", "coordinate", "ip0", &x, &y));
    EXPECT_EQ(12, x);
    EXPECT_EQ(-3, y);
    x = y = 1;
    // The item is present but ip9 is not, so ReadIntPair returns true and x and y keep 1, as
    // ReadInt does for a missing attribute.
    EXPECT_TRUE(cfg.ReadIntPair("Board", "coordinate", "ip9", &x, &y)); // absent: unchanged
    EXPECT_EQ(1, x);
    EXPECT_FALSE(cfg.ReadIntPair("Board", "Nothing", "ip0", &x, &y));

    // dot0 present, dot1..dot3 absent (kept), dot4 present.
    double xy[10] = {-1, -1, -2, -2, -3, -3, -4, -4, -5, -5};
    // ReadDoublePairs reads dot0 to dot4 into consecutive slots, dot i landing at xy[2i] and
    // xy[2i+1]; each absent dot leaves its two slots as set, and the call returns true because the
    // item exists.
    EXPECT_TRUE(cfg.ReadDoublePairs("Board", "coordinate", "dot", 5, xy));
    const double want[10] = {1.5, 2.25, -2, -2, -3, -3, -4, -4, 9, 9};
    for (int i = 0; i < 10; ++i)
        EXPECT_DOUBLE_EQ(want[i], xy[i]) << i;
    EXPECT_FALSE(cfg.ReadDoublePairs("Board", "Nothing", "dot", 5, xy));
}

// Writes land only on items that already exist in the first matching section; a missing attribute
// on such an item is created, but no section or item is.
TEST(ConfigXML, WritesOnlyToExistingItemsAndKeepsStaleDots)
{
    TempHome home(kFixture);
    {
        CConfigXML cfg;
        ASSERT_TRUE(cfg.Open(home.ConfigPath().c_str()));
        // Four pairs cover dot0 to dot3 only, so dot4 from the fixture is never touched, and
        // dotNum is lowered to 4 to match.
        const double dots[8] = {1000, 500, 1000.125, 32000, 32000, 500.5, 32000, 32000};
        EXPECT_TRUE(cfg.WriteDoublePairs("Board", "coordinate", "dot", 4, dots));
        EXPECT_TRUE(cfg.WriteInt("Board", "coordinate", "dotNum", 4));
        EXPECT_TRUE(cfg.WriteIntPair("Global", "port", "pair", -4, 17)); // creates the attribute
        EXPECT_TRUE(cfg.WriteAttr("Global", "Device", "path", "/dev/x"));
        EXPECT_FALSE(cfg.WriteAttr("Global", "CurrentRun", "TYPE", "x")); // second Global only
        EXPECT_FALSE(cfg.WriteInt("Nowhere", "port", "num", 1));
        EXPECT_FALSE(cfg.WriteInt("Global", "Nothing", "num", 1));
        EXPECT_TRUE(cfg.Save());
        cfg.Close();
    }
    const std::string text = home.ReadConfig();
    // Doubles are written with six decimals and integers with none, e.g. 1000.125 becomes
    // "1000.125000" and the pair -4,17 becomes "(-4,17)".
    EXPECT_NE(std::string::npos, text.find("dot0=\"(1000.000000,500.000000)\""));
    EXPECT_NE(std::string::npos, text.find("dot1=\"(1000.125000,32000.000000)\""));
    EXPECT_NE(std::string::npos, text.find("dot2=\"(32000.000000,500.500000)\""));
    EXPECT_NE(std::string::npos, text.find("dot3=\"(32000.000000,32000.000000)\""));
    EXPECT_NE(std::string::npos, text.find("dot4=\"(9.000000,9.000000)\"")); // stale, kept
    EXPECT_NE(std::string::npos, text.find("pair=\"(-4,17)\""));
    EXPECT_NE(std::string::npos, text.find("path=\"/dev/x\""));
    EXPECT_EQ(std::string::npos, text.find("Nothing"));
    EXPECT_EQ(std::string::npos, text.find("TYPE=\"x\""));
    // The save keeps the unusual root name and the comment node from the loaded file.
    EXPECT_NE(std::string::npos, text.find("<SomethingElse>"));
    EXPECT_NE(std::string::npos, text.find("a comment is not a section"));

    // A fresh object reading dotNum back shows that the saved file parses and holds the write.
    CConfigXML again;
    ASSERT_TRUE(again.Open(home.ConfigPath().c_str()));
    int n = 0;
    EXPECT_TRUE(again.ReadInt("Board", "coordinate", "dotNum", &n, 0));
    EXPECT_EQ(4, n);
}

TEST(ConfigXML, UnloadedObjectAnswersNothing)
{
    // The port element is never closed, so parsing fails; afterwards reads and writes report
    // failure, ReadInt still stores its default, and Save leaves the broken file byte for byte.
    TempHome home("<Broken><Global><port num=\"1\"></Global>");
    CConfigXML cfg;
    EXPECT_FALSE(cfg.Open(home.ConfigPath().c_str()));
    EXPECT_FALSE(cfg.IsLoaded());
    int v = 7;
    EXPECT_FALSE(cfg.ReadInt("Global", "port", "num", &v, 4869));
    EXPECT_EQ(4869, v);
    EXPECT_FALSE(cfg.WriteInt("Global", "port", "num", 2));
    EXPECT_FALSE(cfg.Save());
    EXPECT_EQ("<Broken><Global><port num=\"1\"></Global>", home.ReadConfig()); // untouched

    // An object that was never opened answers the same way, with FindItem giving nullptr.
    CConfigXML never;
    EXPECT_EQ(nullptr, never.FindItem("Global", "port"));
    EXPECT_FALSE(never.Save());
}

TEST(ConfigXML, OpenWaitsForAFileThatAppearsLate)
{
    TempHome home;
    const std::string text = home.ReadConfig();
    // With the file removed, Open can only succeed if it keeps trying until the writer thread
    // recreates it about 100 ms later.
    std::remove(home.ConfigPath().c_str());
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        home.WriteConfig(text);
    });
    CConfigXML cfg;
    bool opened = cfg.Open(home.ConfigPath().c_str());
    // Joined before the assertion, because an ASSERT returning early with a joinable std::thread
    // would call std::terminate.
    writer.join();
    ASSERT_TRUE(opened);
    int port = 0;
    EXPECT_TRUE(cfg.ReadInt("Global", "port", "num", &port, 1));
    EXPECT_EQ(4869, port);
}

TEST(ConfigXML, SaveKeepsModeAndReplacesALinksTarget)
{
    TempHome home;
    const std::string real = home.Path() + "/real.xml";
    // The settings path becomes a symlink to real.xml with mode 0640; the save must write through
    // the link, leaving the link in place and the target's mode unchanged.
    ASSERT_EQ(0, std::rename(home.ConfigPath().c_str(), real.c_str()));
    ASSERT_EQ(0, symlink(real.c_str(), home.ConfigPath().c_str()));
    ASSERT_EQ(0, chmod(real.c_str(), 0640));
    {
        CConfigXML cfg;
        ASSERT_TRUE(cfg.Open(home.ConfigPath().c_str()));
        EXPECT_TRUE(cfg.WriteAttr("Global", "CurrentRun", "TYPE", "PlexaWorkZorvik"));
        EXPECT_TRUE(cfg.Save());
    }
    struct stat st;
    // lstat inspects the link itself and stat its target; 07777 keeps only the permission, setuid,
    // setgid and sticky bits.
    ASSERT_EQ(0, lstat(home.ConfigPath().c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(0, stat(real.c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 07777);
    EXPECT_NE(std::string::npos,
              testsupport::ReadFile(real).find("TYPE=\"PlexaWorkZorvik\""));
}
