// Asking a placeholder board for its variant: the board answers the start
// command CE 00 .. with 8 bytes (after the 2-byte report header).
#include "HidBoardFixture.h"

#include <memory>
#include <vector>

using vusb::Bytes;

namespace {

const Bytes kStartCommand{0x02, 0x08, 0xCE, 0, 0, 0, 0, 0, 0, 0};

// A board that answers its n-th start command with answers[n] (the last
// answer again once they run out); an empty list keeps it silent.
void AnswerWith(vusb::VirtualBoard& board, std::vector<Bytes> answers)
{
    auto count = std::make_shared<size_t>(0);
    board.SetAnswer([answers, count](const Bytes& out) -> std::vector<Bytes> {
        if (answers.empty() || out.size() < 3 || out[2] != 0xCE)
            return {};
        Bytes report{0x02, 0x08};
        const Bytes& a = answers[std::min(*count, answers.size() - 1)];
        ++*count;
        report.insert(report.end(), a.begin(), a.end());
        report.resize(10, 0);
        return {report};
    });
}

} // namespace

class DetectBoardType : public HidBoardFixture {};

TEST_F(DetectBoardType, AnswersSetTheWorkTypeAndSideKeys)
{
    struct Case {
        int workType;
        std::vector<Bytes> answers;
        int resultType;
        bool hasHand;
        size_t commands;
    };
    const Case cases[] = {
        {30, {{0xC8, 0xCC}}, 2, true, 1},
        {31, {{0xC8, 0xCC}}, 4, true, 1},
        {30, {{0xE5, 0xEF}}, 0, false, 1},
        {31, {{0xEC, 0xED}}, 1, true, 1},
        {32, {{0xE5, 0xA5}}, 26, true, 1},
        {32, {{0xE6, 0xAF}}, 26, false, 1},
        {32, {{0xE8, 0x55}}, 25, true, 1},
        {32, {{0xE9, 0x5F}}, 25, false, 1},
        {32, {{0xC8, 0xCA}}, 32, true, 1},    // neither 5x nor Ax: stays 32
        {30, {{0x00, 0xCC}, {0xC8, 0xCC}}, 2, true, 2},  // unknown family: asked again
        // An unknown side-key byte asks again; the family change stays, so
        // the second answer finds work type 2 and leaves it.
        {30, {{0xC8, 0x00}, {0xE5, 0xDA}}, 2, false, 2},
    };
    for (const Case& c : cases) {
        m_dev = OpenReady(c.workType);
        AnswerWith(*m_board, c.answers);
        m_dev->m_bHasHand = !c.hasHand;
        EXPECT_TRUE(m_dev->DetectBoardType()) << c.workType;
        EXPECT_EQ(c.resultType, m_dev->m_nWorkType) << c.workType;
        EXPECT_EQ(c.hasHand, m_dev->m_bHasHand) << c.workType;
        std::vector<Bytes> out = m_board->Outputs();
        EXPECT_EQ(c.commands, out.size()) << c.workType;
        for (const Bytes& o : out)
            EXPECT_EQ(kStartCommand, o);
        m_dev->Close();
    }
}

TEST_F(DetectBoardType, OtherWorkTypesAskNothing)
{
    for (int workType : {22, 23, 0, 2, 25}) {
        m_dev = OpenReady(workType);
        AnswerWith(*m_board, {{0xC8, 0xCC}});
        m_dev->m_bHasHand = true;
        EXPECT_TRUE(m_dev->DetectBoardType()) << workType;
        EXPECT_EQ(workType, m_dev->m_nWorkType);
        EXPECT_FALSE(m_dev->m_bHasHand) << workType;
        EXPECT_TRUE(m_board->Outputs().empty()) << workType;
        m_dev->Close();
    }
}

TEST_F(DetectBoardType, GivesUpOnABoardThatNeverAnswersUnderstandably)
{
    struct Case { const char* what; std::vector<Bytes> answers; };
    const Case cases[] = {
        {"unknown bytes", {{0x00, 0x00}}},
        {"short answers", {{}}},
        {"silent", {}},
    };
    for (const Case& c : cases) {
        m_dev = OpenReady(30);
        m_dev->m_nTimeout = 50;
        m_dev->m_nDetectWindowMs = 300;
        if (c.answers.size() == 1 && c.answers[0].empty()) {
            // An answer of 9 bytes is one byte short of header + 8.
            m_board->SetAnswer([](const Bytes&) { return std::vector<Bytes>{Bytes(9, 0xC8)}; });
        } else {
            AnswerWith(*m_board, c.answers);
        }
        testing::internal::CaptureStdout();
        EXPECT_FALSE(m_dev->DetectBoardType()) << c.what;
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(std::string::npos, out.find("giving up")) << c.what;
        EXPECT_EQ(30, m_dev->m_nWorkType) << c.what;
        // Asked again and again until the window closed.
        EXPECT_GE(m_board->Outputs().size(), 2u) << c.what;
        m_dev->Close();
    }
}

// A pen board that was drawn on while it was plugged streams pen reports in
// front of its answer: more of them than a count of answers would allow.
TEST_F(DetectBoardType, BindsABoardThatStreamsPenReportsBeforeItAnswers)
{
    m_dev = OpenReady(32);
    auto asked = std::make_shared<int>(0);
    m_board->SetAnswer([asked](const Bytes& out) -> std::vector<Bytes> {
        if (out.size() < 3 || out[2] != 0xCE || ++*asked > 1)
            return {};
        std::vector<Bytes> reports;
        for (int i = 0; i < 20; ++i)
            reports.push_back({0x02, 0x08, 0xEE, 0x00, 0x81, 0x10, (uint8_t)i, 0x10, 0x00, 0x00});
        reports.push_back({0x02, 0x08, 0xE5, 0xA5, 0, 0, 0, 0, 0, 0});
        return reports;
    });
    testing::internal::CaptureStdout();
    EXPECT_TRUE(m_dev->DetectBoardType());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(26, m_dev->m_nWorkType);
    EXPECT_TRUE(m_dev->m_bHasHand);
    EXPECT_EQ(21u, m_board->Outputs().size());
}

TEST_F(DetectBoardType, QuitsWhenTheDeviceCannotRead)
{
    m_dev = OpenReady(31);
    m_dev->Close();
    ASSERT_TRUE(m_dev->Open());  // open but not initialised: Read refuses
    testing::internal::CaptureStdout();
    EXPECT_FALSE(m_dev->DetectBoardType());
    EXPECT_EQ("quit\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(31, m_dev->m_nWorkType);
}
