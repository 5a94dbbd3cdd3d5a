// The virtual camera's scripts: the timeline they describe, and the lines
// that are refused without touching the script in use.
#include "CameraScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vcam::Spot;

// Lists the pens at a frame with coordinates times ten, truncated to int, so a pen at 15, 30
// prints as (150,300); a frame with no pen prints -.
std::string Pens(const vcam::CameraScript& s, int frame)
{
    std::string out;
    for (const Spot& p : vcam::PensOfMoves(s.moves, frame))
        out += "(" + std::to_string(static_cast<int>(p.x * 10)) + "," +
               std::to_string(static_cast<int>(p.y * 10)) + ")";
    return out.empty() ? "-" : out;
}

TEST(CameraScript, MovesFollowOneAnotherAndThePenIsGoneAfterTheLast)
{
    vcam::CameraScript s;
    std::string error;
    // The text mixes a comment line, a blank line and an indented move, and the parser accepts all
    // three.
    ASSERT_TRUE(vcam::ParseCameraScript("# a stroke and a key\n"
                                        "surface 10 40 200 3\n"
                                        "\n"
                                        "pen 300 2.5\n"
                                        "rest 2\n"
                                        "line 10 20 30 60 4\n"
                                        "  hold 30 60 2\n"
                                        "blink 5.5 6 1 2 1\n",
                                        s, error))
        << error;
    EXPECT_EQ(10, s.base);
    EXPECT_EQ(40, s.amplitude);
    EXPECT_EQ(200, s.reference);
    EXPECT_EQ(3, s.noise);
    EXPECT_EQ(300, s.peak);
    EXPECT_DOUBLE_EQ(2.5, s.sigma);
    EXPECT_FALSE(s.unplugged);
    EXPECT_EQ(12, s.Length());

    // The line covers frames 2..5, moving a quarter of the way each frame, and stops short of its
    // end point, which the hold then shows at (30, 60).
    const std::vector<std::string> expected = {
        "-", "-",                                             // rest
        "(100,200)", "(150,300)", "(200,400)", "(250,500)",   // line, a quarter a frame
        "(300,600)", "(300,600)",                             // hold
        "(55,60)", "-", "-", "(55,60)",                       // blink 1 2 1
        "-", "-"};                                            // after the end
    for (size_t n = 0; n < expected.size(); ++n)
        EXPECT_EQ(expected[n], Pens(s, static_cast<int>(n))) << "frame " << n;

    // The scene renders the same timeline.
    const vcam::CameraScene scene = s.Scene();
    // PensAt works in unscaled coordinates: frame 3 is the second line frame, at x 15.
    EXPECT_TRUE(scene.PensAt(1).empty());
    ASSERT_EQ(1u, scene.PensAt(3).size());
    EXPECT_DOUBLE_EQ(15, scene.PensAt(3)[0].x);
}

TEST(CameraScript, UnpluggedAndEmptyScripts)
{
    vcam::CameraScript s;
    std::string error;
    ASSERT_TRUE(vcam::ParseCameraScript("unplugged\n", s, error));
    EXPECT_TRUE(s.unplugged);
    // Parsing into the same script replaces it, so the unplugged flag set just before is gone.
    ASSERT_TRUE(vcam::ParseCameraScript("", s, error));
    EXPECT_FALSE(s.unplugged) << "a new script starts from the defaults";
    EXPECT_EQ(0, s.Length());
    EXPECT_EQ("-", Pens(s, 0));
}

struct Refusal {
    const char* text;
    const char* error; // start of the message
};

class CameraScriptRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(CameraScriptRefusal, IsReportedWithItsLineAndLeavesTheScriptAlone)
{
    vcam::CameraScript s;
    std::string error;
    // A one-move script of 3 frames is parsed first, so the refused text can be shown to leave it
    // unchanged.
    ASSERT_TRUE(vcam::ParseCameraScript("hold 1 2 3\n", s, error));
    EXPECT_FALSE(vcam::ParseCameraScript(GetParam().text, s, error));
    // The message must start with the expected text (find returns 0), so only its beginning and
    // the line number are fixed.
    EXPECT_EQ(0u, error.find(GetParam().error)) << error;
    ASSERT_EQ(1u, s.moves.size());
    EXPECT_EQ(vcam::PenMove::HOLD, s.moves[0].kind);
    EXPECT_EQ(3, s.Length());
}

// Counts must be whole numbers above zero and below 100001, a move takes no extra words,
// coordinates must be plain finite decimals within range, and a blink needs durations that are
// positive and not too many.
const Refusal kRefusals[] = {
    {"jump 1 2\n", "line 1: unknown word 'jump'"},
    {"rest 2\nline 1 2 3 4\n", "line 2: line:"},
    {"rest 0\n", "line 1: rest:"},
    {"rest 2.5\n", "line 1: rest:"},
    {"rest 100001\n", "line 1: rest:"},
    {"rest 2 more\n", "line 1: rest:"},
    {"hold nan 2 3\n", "line 1: hold:"},
    {"hold inf 2 3\n", "line 1: hold:"},
    {"hold 1e300 2 3\n", "line 1: hold:"},
    {"hold 10001 2 3\n", "line 1: hold:"},
    {"hold 0x10 2 3\n", "line 1: hold:"},
    {"line 1 2 3 4 -5\n", "line 1: line:"},
    {"blink 1 2\n", "line 1: blink"},
    {"blink 1 2 3 x\n", "line 1: blink"},
    {"blink 1 2 3 0\n", "line 1: blink"},
    {"blink 1 2 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1"
     " 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n",
     "line 1: blink"},
    {"surface 256 30 156 2\n", "line 1: surface"},
    {"surface 20 30 156\n", "line 1: surface"},
    {"pen 400 0.1\n", "line 1: pen"},
    {"unplugged now\n", "line 1: unplugged"},
};

INSTANTIATE_TEST_SUITE_P(Lines, CameraScriptRefusal, testing::ValuesIn(kRefusals));

TEST(CameraScript, AThousandMovesAtMost)
{
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += "rest 1\n";
    vcam::CameraScript s;
    std::string error;
    ASSERT_TRUE(vcam::ParseCameraScript(text, s, error)) << error;
    EXPECT_EQ(1000, s.Length());
    // The 1001st move is refused, and the error names its own line.
    EXPECT_FALSE(vcam::ParseCameraScript(text + "rest 1\n", s, error));
    EXPECT_EQ("line 1001: more than 1000 moves", error);
}

} // namespace
