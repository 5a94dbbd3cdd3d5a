// The Pell board class on a camera device without a camera: pen records are
// put where the loop reads them, pointer primitives are recorded, and the
// second user's pointer arrives where the companion's dual-user port would
// listen. The calibration is four dots at 1.5 times their screen marks, so
// a board point maps to about two thirds of itself.
#include "BoardBench.h"
#include "CompanionListeners.h"
#include "RecordingMouse.h"

#include "CConfigXML.h"
#include "CDeviceCam.h"
#include "CPlexaApp.h"
#include "CPlexaWorkPell.h"
#include "CSidekeyProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

using testkit::DualListener;
using testkit::RecordingMouse;
using testsupport::TempHome;
using Events = std::vector<std::string>;

namespace {

const char* const kSection = "PlexaWorkPell";

std::string PellConfig()
{
    std::ostringstream ss;
    ss << "<?xml version=\"1.0\"?>\n<PlexaConfig>\n  <" << kSection << ">\n"
       << "    <coordinate dotNum=\"4\" dot0=\"(114,64.5)\" dot1=\"(114,1554)\" "
          "dot2=\"(2764.5,64.5)\" dot3=\"(2764.5,1554)\"/>\n"
       << "    <Constants RC1=\"1\" RC2=\"0\" ORIENT_RECV_DATA_SIZE=\"3\"/>\n"
       << "    <Flag Enable_Soft_Sidekey=\"0\"/>\n    <HOTKEY/>\n"
       << "  </" << kSection << ">\n"
       // The recording pointer reads the constants of the Zorvik section:
       // drags go exactly to the reported point.
       << "  <PlexaWorkZorvik>\n    <Constants RC1=\"1\" RC2=\"0\"/>\n  </PlexaWorkZorvik>\n"
       << "</PlexaConfig>\n";
    return ss.str();
}

struct Rec {
    int x1, y1, s1, x2, y2, s2;
};

class PellBoard : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_home.reset(new TempHome(PellConfig()));
        m_home->Enter();
        g_bSoftConnected = false;
        m_work = new CPlexaWorkPell();
        ASSERT_TRUE(m_work->Init(new CDeviceCam(DeviceInfo{0x9001, 0x1d6b, 3, 0, nullptr, 17, 0})));
        m_mouse = testkit::GiveRecordingMouse(*m_work, testkit::KeyPointer::Screen);
    }
    void TearDown() override
    {
        wxGetApp().CloseDualSock();
        delete m_work;
    }

    void Feed(const Rec& r)
    {
        std::memcpy(m_work->m_pData.get(), &r, sizeof r);
        m_work->ProcessPacket();
    }
    // "move x,y" of the board point's conversion.
    std::string MoveTo(double bx, double by) const
    {
        int out[2];
        const double in[2] = {bx, by};
        EXPECT_TRUE(m_work->m_pConversion->ConvertTo(in, out));
        return "move " + std::to_string(out[0]) + "," + std::to_string(out[1]);
    }

    std::unique_ptr<TempHome> m_home;
    CPlexaWorkPell* m_work = nullptr;
    RecordingMouse* m_mouse = nullptr; // owned by m_work
};

} // namespace

TEST_F(PellBoard, OneOrTwoContactsDriveTheLocalPointer)
{
    Feed({1000, 800, 1, 1200, 1000, 1});
    EXPECT_EQ(m_mouse->Take(), (Events{MoveTo(1100, 900), "down1"}));
    Feed({1300, 800, 1, 0, 0, 0});
    EXPECT_EQ(m_mouse->Take(), (Events{MoveTo(1300, 800)}));
    Feed({0, 0, 0, 1500, 800, 1});
    EXPECT_EQ(m_mouse->Take(), (Events{MoveTo(1500, 800)}));
    Feed({1500, 800, 2, 0, 0, 0});
    EXPECT_EQ(m_mouse->Take(), (Events{"up1"}));
    // A malformed record (an unknown state, a point off the board) is
    // dropped and releases nothing.
    Feed({1000, 800, 1, 0, 0, 0});
    m_mouse->Take();
    Feed({1000, 800, 5, 0, 0, 0});
    Feed({99999, 800, 1, 0, 0, 0});
    EXPECT_TRUE(m_mouse->Take().empty());
    // A point the calibration cannot map (beyond the screen) moves nothing.
    Feed({3200, 2400, 1, 0, 0, 0});
    EXPECT_TRUE(m_mouse->Take().empty());
}

TEST_F(PellBoard, SplitModeDividesTheScreenAtTheLine)
{
    DualListener dual;
    ASSERT_TRUE(m_work->Control(CONTROL_DUAL_SPLIT, dual.Port()));
    ASSERT_TRUE(m_work->Control(CONTROL_SPLIT_X, 960));
    EXPECT_EQ(960, m_work->GetMid());
    // Board x 1433, 1410 and 1470 land at screen x 955, 940 and 980.
    ASSERT_EQ("move 955,533", MoveTo(1433, 800));
    Feed({1433, 800, 1, 0, 0, 0});
    EXPECT_TRUE(m_mouse->Take().empty()) << "within the dead band";
    EXPECT_TRUE(dual.Collect(100).empty());

    Feed({1410, 800, 1, 0, 0, 0});
    EXPECT_EQ(m_mouse->Take(), (Events{MoveTo(1410, 800), "down1"}));
    EXPECT_TRUE(dual.Collect(100).empty()) << "no remote pointer was down";

    Feed({1470, 800, 1, 0, 0, 0});
    EXPECT_EQ(m_mouse->Take(), (Events{"up1"}));
    auto records = dual.Collect(500);
    ASSERT_FALSE(records.empty()) << "the right half is the second user's";
    EXPECT_NEAR(980, records.back()[3], 2);
    EXPECT_EQ(533, records.back()[4]);

    // Without a line from the companion, half the screen width divides.
    ASSERT_TRUE(m_work->Control(CONTROL_DUAL_OFF, 0));
    EXPECT_EQ(-1, m_work->GetMid());
}

TEST_F(PellBoard, FrontButtonClicksOnceWhileTheCompanionIsAbsent)
{
    Feed({1000, 800, 1, 0, 0, 0});
    Feed({0, 0, 0, 0, 0, 0});
    m_mouse->Take();
    const std::string at = MoveTo(1000, 800);
    Feed({0x08080808, 0x08080808, 8, 0x08080808, 0x08080808, 8});
    EXPECT_EQ(m_mouse->Take(), (Events{"down1", "up1"})) << "a click where the pointer is";
    Feed({0x08080808, 0x08080808, 8, 0x08080808, 0x08080808, 8});
    Feed({0, 0, 9, 0, 0, 9});
    EXPECT_TRUE(m_mouse->Take().empty()) << "a held button fires once";
    Feed({0, 0, 0, 0, 0, 0}); // the frame without contact clears the latch
    m_mouse->Take();
    Feed({0x08080808, 0x08080808, 8, 0x08080808, 0x08080808, 8});
    EXPECT_EQ(m_mouse->Take(), (Events{"down1", "up1"}));
    EXPECT_EQ(at, "move " + std::to_string(m_work->m_ptScreen.x.load()) + "," +
                      std::to_string(m_work->m_ptScreen.y.load()));
}

TEST_F(PellBoard, FullDualModeHandsTheLocalPointerToTheNextNewContact)
{
    DualListener dual;
    ASSERT_TRUE(m_work->Control(CONTROL_DUAL, dual.Port()));
    Feed({1000, 800, 1, 0, 0, 0});
    EXPECT_EQ(m_mouse->Take(), (Events{MoveTo(1000, 800), "down1"}));
    const int first = m_work->GetLocalId();
    ASSERT_GE(first, 0);
    EXPECT_EQ(-1, m_work->GetRemoteId());

    Feed({1005, 800, 1, 2000, 1500, 1});
    m_mouse->Take();
    EXPECT_EQ(first, m_work->GetLocalId());
    ASSERT_GE(m_work->GetRemoteId(), 0);
    EXPECT_FALSE(dual.Collect(500).empty()) << "the second contact is the remote pointer";

    // The first contact lifts: the local pointer is released.
    Feed({0, 0, 0, 2005, 1500, 1});
    Events lifted = m_mouse->Take();
    ASSERT_FALSE(lifted.empty());
    EXPECT_EQ("up1", lifted.back());
    EXPECT_EQ(-1, m_work->GetLocalId());

    // A new contact becomes the local pointer; the remote one stays.
    const int remote = m_work->GetRemoteId();
    Feed({600, 300, 1, 2010, 1500, 1});
    EXPECT_EQ(m_mouse->Take(), (Events{MoveTo(600, 300), "down1"}));
    EXPECT_GE(m_work->GetLocalId(), 0);
    EXPECT_NE(first, m_work->GetLocalId());
    EXPECT_EQ(remote, m_work->GetRemoteId());
}

TEST_F(PellBoard, SideKeyCalibrationIsStoredInScreenPixelsAndHitTestedAfterConversion)
{
    CConfigXML cfg;
    ASSERT_TRUE(cfg.Open(CONFIG_XML_PATH));
    ASSERT_TRUE(cfg.WriteInt(kSection, "Flag", "Enable_Soft_Sidekey", 1));
    ASSERT_TRUE(cfg.Save());
    cfg.Close();

    // The four ends of the two key strips, touched on the board.
    ASSERT_TRUE(m_work->Control(CONTROL_ORIENT_SIDEKEY, 4));
    const int ends[4][2] = {{150, 300}, {150, 1500}, {2700, 300}, {2700, 1500}};
    for (const auto& e : ends) {
        for (int i = 0; i < 12; ++i)
            Feed({e[0], e[1], 1, 0, 0, 0});
        Feed({0, 0, 0, 0, 0, 0});
    }
    EXPECT_EQ(WORK_NORMAL, m_work->m_state.load()) << "the run is complete";
    m_mouse->Take();

    ASSERT_TRUE(cfg.Open(CONFIG_XML_PATH));
    double keys[56];
    ASSERT_TRUE(cfg.ReadDoublePairs(kSection, "HOTKEY", "key", 28, keys));
    cfg.Close();
    // Key 0 is the first end, in screen pixels: board (150, 300) -> (100, 200).
    EXPECT_NEAR(100, keys[0], 1);
    EXPECT_NEAR(200, keys[1], 1);
    EXPECT_NEAR(1800, keys[2 * 27], 1);
    EXPECT_NEAR(1000, keys[2 * 27 + 1], 1);

    // A touch on key 0's board position presses the key, not the pointer.
    Feed({150, 300, 1, 0, 0, 0});
    EXPECT_TRUE(m_mouse->Take().empty());
    EXPECT_EQ(1, m_work->m_bKeyDown1.load());
    Feed({150, 300, 2, 0, 0, 0});
    EXPECT_EQ(0, m_work->m_bKeyDown1.load());
    // Board point (100, 200) is key 0's screen position read as board units:
    // it lies elsewhere on the screen and moves the pointer.
    Feed({0, 0, 0, 0, 0, 0});
    m_mouse->Take();
    Feed({1000, 800, 1, 0, 0, 0});
    EXPECT_EQ(m_mouse->Take(), (Events{MoveTo(1000, 800), "down1"}));
}
