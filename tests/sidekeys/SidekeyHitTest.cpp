// Soft-key settings and hit test against real config.xml files.
#include "CConfigXML.h"
#include "CSidekeyProcess.h"
#include "SidekeyLayout.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

using sidekeytest::kLayout;
using sidekeytest::StripLayout;
using sidekeytest::WriteEnable;
using sidekeytest::WriteKeys;
using testsupport::TempHome;

namespace {

class SidekeyHit : public ::testing::Test {
protected:
    void SetUp() override { m_home.Enter(); }

    // Writes the layout and enable switch to config.xml, then builds a fresh processor that reads
    // them. EXPECT is used rather than ASSERT, because an ASSERT cannot return from a function
    // with a value.
    std::unique_ptr<CSidekeyProcess> Load(const std::string& workType, bool hasHand,
                                          const StripLayout& layout, int enable)
    {
        EXPECT_TRUE(WriteKeys(m_home.ConfigPath(), workType, layout, enable));
        std::unique_ptr<CSidekeyProcess> p(new CSidekeyProcess(hasHand, workType));
        p->LoadSettings();
        return p;
    }

    TempHome m_home;
};

// One probe point: the key index HitTest should return (-1 for no key), and a label for failure
// messages.
struct HitCase {
    const char* workType;
    int x;
    int y;
    int expected;
    const char* what;
};

// Boxes are open at both ends. With key 0 centred at x 100 and half-width 325, x 424 is inside but
// both 425 and -225 are outside. The same holds in y with half-height 300 around 2000. x values
// above 60000 are expected to be read as negative positions.
const HitCase kHitCases[] = {
    {"PlexaWorkZorvik", 100, 2000, 0, "centre of key 0"},
    {"PlexaWorkZorvik", 59950, 6000, 18, "centre of key 18 (second strip, fifth key)"},
    {"PlexaWorkZorvik", 100, 2500, -1, "between two keys"},
    {"PlexaWorkZorvik", 424, 2000, 0, "just inside the half-width 325"},
    {"PlexaWorkZorvik", 425, 2000, -1, "right box edge is outside"},
    {"PlexaWorkZorvik", -225, 2000, -1, "left box edge is outside"},
    {"PlexaWorkZorvik", 100, 2299, 0, "just inside the half-height 300"},
    {"PlexaWorkZorvik", 100, 2300, -1, "lower box edge is outside"},
    {"PlexaWorkZorvik", 100, 1700, -1, "upper box edge is outside"},
    {"PlexaWorkZorv", 424, 2000, 0, "Zorv has the wide box too"},
    {"PlexaWorkMelkat", 324, 2000, 0, "other work types: inside half-width 225"},
    {"PlexaWorkMelkat", 325, 2000, -1, "other work types: edge at 225"},
    {"PlexaWorkZorvik", 65535, 2000, 0, "65535 wraps to 0, near key 0 at x 100"},
    {"PlexaWorkZorvik", 65435, 3000, 1, "65435 wraps to -100"},
    {"PlexaWorkZorvik", 60000, 2000, 14, "60000 is tested unchanged (key 14 at x 59950)"},
    {"PlexaWorkZorvik", 60001, 2000, -1, "60001 wraps to -5534, far from both strips"},
};

TEST_F(SidekeyHit, TableOfPoints)
{
    // Each row writes its own file and loads a new processor, so the rows share no state.
    for (const HitCase& c : kHitCases) {
        auto p = Load(c.workType, false, kLayout, 1);
        EXPECT_EQ(c.expected, p->HitTest(c.x, c.y)) << c.what << " (" << c.workType << " " << c.x
                                                    << "," << c.y << ")";
    }
}

TEST_F(SidekeyHit, HardwareKeysAlwaysMiss)
{
    // With hasHand set, soft keys are never active, so even the exact centres miss, both before
    // and after ReloadFlag.
    auto p = Load("PlexaWorkZorvik", true, kLayout, 1);
    EXPECT_FALSE(p->IsSoftKeyActive());
    EXPECT_EQ(-1, p->HitTest(100, 2000));
    EXPECT_EQ(-1, p->HitTest(59950, 6000));
    p->ReloadFlag();
    EXPECT_EQ(-1, p->HitTest(100, 2000));
}

TEST_F(SidekeyHit, SwitchFollowsReloadFlag)
{
    // ReloadFlag rereads only the enable switch. The positions from the first LoadSettings stay in
    // use when keys are switched back on.
    auto p = Load("PlexaWorkZorvik", false, kLayout, 0);
    EXPECT_EQ(-1, p->HitTest(100, 2000)) << "switched off in the file";
    ASSERT_TRUE(WriteEnable(m_home.ConfigPath(), "PlexaWorkZorvik", 1));
    p->ReloadFlag();
    EXPECT_EQ(0, p->HitTest(100, 2000)) << "switched on, positions kept";
    ASSERT_TRUE(WriteEnable(m_home.ConfigPath(), "PlexaWorkZorvik", 0));
    p->ReloadFlag();
    EXPECT_EQ(-1, p->HitTest(100, 2000)) << "switched off again";
}

TEST_F(SidekeyHit, UnreadableConfigLeavesKeysOff)
{
    auto p = Load("PlexaWorkZorvik", false, kLayout, 1);
    ASSERT_EQ(0, p->HitTest(100, 2000));
    // Deleting the file and reloading the flag turns the keys off. A processor that never had a
    // file has a key size of 0 and misses every point.
    ASSERT_EQ(0, std::remove(m_home.ConfigPath().c_str()));
    p->ReloadFlag();
    EXPECT_EQ(-1, p->HitTest(100, 2000));

    CSidekeyProcess fresh(false, "PlexaWorkZorvik");
    fresh.LoadSettings();
    EXPECT_FALSE(fresh.IsSoftKeyActive());
    EXPECT_EQ(0, fresh.GetKeySize());
    EXPECT_EQ(-1, fresh.HitTest(0, 0));
}

TEST_F(SidekeyHit, StripMeasuredUpwardsStillHits)
{
    // The strip spacing is negative, so keys run downwards. The key size comes from the magnitude:
    // 6 * 1001 * 5 = 30030, and 30030 / 48 = 625.6, which truncates to 625.
    const StripLayout upwards = {100.0, 59950.0, 20000.0, -1001.0};
    auto p = Load("PlexaWorkZorvik", false, upwards, 1);
    EXPECT_EQ(625, p->GetKeySize()) << "trunc(6 * 1001 * 5 / 48)";
    EXPECT_EQ(0, p->HitTest(100, 20000));
    EXPECT_EQ(1, p->HitTest(100, 18999));
    // Key 27 is the fourteenth key of the second strip, 13 steps of 1001 below its first key.
    EXPECT_EQ(27, p->HitTest(59950, 20000 - 13 * 1001));
}

TEST_F(SidekeyHit, FirstKeyWinsWhereBoxesOverlap)
{
    // Both strips start at x 100. Key 5 of the first strip (2000 + 5 * 1000) meets the second
    // strip's first key at y 7000, and the lower index is returned.
    const StripLayout same = {100.0, 100.0, 2000.0, 1000.0};
    auto p = Load("PlexaWorkZorvik", false, same, 1);
    EXPECT_EQ(0, p->HitTest(100, 2000));
    EXPECT_EQ(5, p->HitTest(100, 7000));
}


// Positions that are not numbers, infinite or absurdly far never reach the
// integer key size: the key keeps the position it had, the others load.
TEST_F(SidekeyHit, DamagedKeyPositionsKeepTheOldOnes)
{
    struct Damage {
        const char* text;
        const char* what;
    };
    const Damage kDamage[] = {
        {"(100,nan)", "y not a number"},
        {"(nan,nan)", "neither a number"},
        {"(100,inf)", "y infinite"},
        {"(-inf,4000)", "x infinite"},
        {"(100,1e30)", "y far beyond any board"},
        {"(1e30,-1e30)", "both far beyond"},
        {"(100,1000001)", "just past the largest position"},
    };
    for (const Damage& d : kDamage) {
        SCOPED_TRACE(d.what);
        // Loaded once from a good file, then key 2 (a gap key) is damaged.
        auto p = Load("PlexaWorkZorvik", false, kLayout, 1);
        ASSERT_EQ(625, p->GetKeySize());
        {
            CConfigXML cfg;
            ASSERT_TRUE(cfg.Open(m_home.ConfigPath().c_str()));
            // Key 3 is moved in the same write, to show that the reload did happen and that only
            // the damaged key kept its old place.
            ASSERT_TRUE(cfg.WriteAttr("PlexaWorkZorvik", "HOTKEY", "key2", d.text));
            ASSERT_TRUE(cfg.WriteAttr("PlexaWorkZorvik", "HOTKEY", "key3", "(100,7000)"));
            ASSERT_TRUE(cfg.Save());
            cfg.Close();
        }
        testing::internal::CaptureStdout();
        p->LoadSettings();
        const std::string out = testing::internal::GetCapturedStdout();
        // Only key 2 is reported as damaged, and key 3's valid move produces no message.
        EXPECT_NE(std::string::npos, out.find("Sidekey: key 2 position")) << out;
        EXPECT_EQ(std::string::npos, out.find("key 3 position")) << out;
        // The key size keeps 625, because the damaged value never reaches the spacing.
        EXPECT_EQ(625, p->GetKeySize());
        EXPECT_EQ(2, p->HitTest(100, 4000)) << "key 2 where it was";
        EXPECT_EQ(3, p->HitTest(100, 7000)) << "key 3 moved as the file says";
        EXPECT_EQ(-1, p->HitTest(100, 5000)) << "key 3's old place";

        // Without an earlier position the key stays at the origin:
        // gaps 3000 (key 1 to key 2 at 0) + 5 * 1000 give trunc(8000 * 5 / 48).
        testing::internal::CaptureStdout();
        CSidekeyProcess fresh(false, "PlexaWorkZorvik");
        fresh.LoadSettings();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(833, fresh.GetKeySize());
    }
}

} // namespace
