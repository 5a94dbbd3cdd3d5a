// The processing on rendered scenes whose truth is known: where the pens
// are, which frames show a key rhythm, what is no pen at all.
#include "SceneFixture.h"
#include "SpotFinding.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Only the control writes whose id equals this value are read as exposure settings from the pairs
// that device->ControlsSet() returns.
const int kExposureId = 0x9A0902;

using ScenePenRecords = std::vector<std::vector<PenRecord>>;


// Pen records carry positions in tenths of a pixel, so a stored 1234 is read back as 123.4.
double Tenths(int v)
{
    return v / 10.0;
}

class Processing : public SceneFixture {
protected:
    // Each Step is followed by one Drain, so perFrame[n] holds exactly the records that frame n
    // produced. A Step returning false fails the test but does not stop the loop, which keeps the
    // vector at its full length.
    ScenePenRecords Play(const vcam::CameraScene& scene, int frames)
    {
        Show(scene);
        ScenePenRecords perFrame;
        for (int i = 0; i < frames; ++i) {
            EXPECT_TRUE(Step());
            perFrame.push_back(Drain());
        }
        return perFrame;
    }
};

TEST_F(Processing, OnePenCentreFollowsItsPathWithinAFractionOfAPixel)
{
    ASSERT_TRUE(RunSetUp());
    vcam::CameraScene scene = Surface();
    // The path has one position per frame over 300 frames. Its start and end lie between pixel
    // centres, so the measured centres are checked at sub-pixel positions.
    const vcam::PenScript path = vcam::LinePath({12.3, 15.8}, {306.6, 226.1}, 300);
    scene.Pens(path);
    ScenePenRecords records = Play(scene, 300);
    // The largest absolute x or y error over every frame, in pixels.
    double worst = 0;
    for (int n = 0; n < 300; ++n) {
        ASSERT_EQ(records[n].size(), 1u) << "frame " << n;
        const PenRecord& r = records[n][0];
        // STATE1 of 1 is the first pen down. STATE2 of 0 means no second pen is reported.
        ASSERT_EQ(r[STATE1], 1) << "frame " << n;
        EXPECT_EQ(r[STATE2], 0);
        const vcam::Spot truth = path(n)[0];
        worst = std::max({worst, std::fabs(Tenths(r[X1]) - truth.x),
                          std::fabs(Tenths(r[Y1]) - truth.y)});
    }
    // An error under 0.4 pixel is under four tenths in the record's units.
    EXPECT_LT(worst, 0.4) << "worst error in pixels";
    std::printf("largest centre error along the path: %.3f pixel\n", worst);
}

TEST_F(Processing, TwoPensKeepTheirNumbersThroughCrossingPaths)
{
    ASSERT_TRUE(RunSetUp());
    // The paths cross; the pens pass the crossing at different times and
    // change places in the scan order halfway.
    const vcam::PenScript first = vcam::LinePath({40, 100}, {280, 100}, 150);
    // One path goes left to right along y = 100 and the other goes down from y = 30 to 170, both
    // over the same 150 frames.
    const vcam::PenScript second = vcam::LinePath({250, 30}, {170, 170}, 150);
    vcam::CameraScene scene = Surface();
    scene.Pens(vcam::Both(first, second));
    ScenePenRecords records = Play(scene, 150);

    // Both pens come in one record a frame: the first in X1/Y1/STATE1, the second in X2/Y2/STATE2.
    ASSERT_EQ(records[0].size(), 1u);
    // Pen numbers go by scan order on landing: the upper spot is pen 1.
    const vcam::PenScript pen1 = second;
    const vcam::PenScript pen2 = first;
    for (int n = 0; n < 150; ++n) {
        ASSERT_EQ(records[n].size(), 1u) << "frame " << n;
        const PenRecord& r = records[n][0];
        ASSERT_EQ(r[STATE1], 1) << "frame " << n;
        ASSERT_EQ(r[STATE2], 1) << "frame " << n;
        // Each coordinate may be off by up to half a pixel. A swap of pen numbers at the crossing
        // would make these checks fail on the later frames.
        EXPECT_NEAR(Tenths(r[X1]), pen1(n)[0].x, 0.5) << "frame " << n;
        EXPECT_NEAR(Tenths(r[Y1]), pen1(n)[0].y, 0.5) << "frame " << n;
        EXPECT_NEAR(Tenths(r[X2]), pen2(n)[0].x, 0.5) << "frame " << n;
        EXPECT_NEAR(Tenths(r[Y2]), pen2(n)[0].y, 0.5) << "frame " << n;
    }
}

TEST_F(Processing, LargePatchIsNoPenAndBecomesBackgroundWhenItStays)
{
    ASSERT_TRUE(RunSetUp());
    vcam::CameraScene scene = Surface();
    // The patch stays in the scene for the whole test. No pen record may come from it, either
    // before or after it is taken into the background.
    scene.AddPatch({100, 80, 140, 120, 230});
    ScenePenRecords records = Play(scene, 45);
    for (const auto& frame : records)
        EXPECT_TRUE(frame.empty());
    EXPECT_FALSE(process->IsDetecting()) << "a patch staying 41 frames relearns the background";

    // Once the background has been relearned, detection must run again. The scene still holds the
    // patch when the pen is added, so the pen has to be found beside it.
    ASSERT_TRUE(RunSetUp());
    const vcam::PenScript pen = vcam::LinePath({200, 200}, {260, 200}, 20);
    scene.Pens(pen);
    records = Play(scene, 20);
    for (int n = 0; n < 20; ++n) {
        ASSERT_EQ(records[n].size(), 1u) << "frame " << n;
        EXPECT_EQ(records[n][0][STATE1], 1);
        EXPECT_NEAR(Tenths(records[n][0][X1]), pen(n)[0].x, 0.5);
    }
}

// One blink pattern, with the key state it should yield.
struct RhythmCase {
    const char* name;
    // The runs alternate lit and dark frames, starting with a lit run. For example, {6, 6, 6, 12,
    // 6} means 6 lit, 6 dark, 6 lit, 12 dark, 6 lit.
    std::vector<int> runs; // pen, gap, pen, ... frames
    int key;               // 8 front, 9 back, 0 none
};

class Rhythm : public SceneFixture, public testing::WithParamInterface<RhythmCase> {};

TEST_P(Rhythm, KeyPatternsAreRecognisedAndTouchesAreNot)
{
    const RhythmCase& c = GetParam();
    ASSERT_TRUE(RunSetUp());
    vcam::CameraScene scene = Surface();
    scene.Pens(vcam::Blinking({150.2, 120.7}, c.runs));
    Show(scene);
    // Twenty dark frames follow the script so that the last run can end and be released. For
    // front_key this gives 20 + 36 = 56 frames.
    int frames = 20;
    for (int r : c.runs)
        frames += r;
    std::vector<int> keys;
    int releases = 0;
    for (int n = 0; n < frames; ++n) {
        ASSERT_TRUE(Step());
        for (const PenRecord& r : Drain()) {
            // States 8 and 9 are keys. A key record carries the same state in both state fields.
            if (r[STATE1] >= 8) {
                EXPECT_EQ(r[STATE2], r[STATE1]);
                keys.push_back(r[STATE1]);
            }
            // State 2 is a release. Every case must yield at least one release.
            releases += r[STATE1] == 2;
        }
    }
    if (c.key)
        EXPECT_EQ(keys, std::vector<int>{c.key});
    else
        EXPECT_TRUE(keys.empty());
    EXPECT_GE(releases, 1) << "the pen is released when the light goes";
}

// front_key and back_key differ only in the long gap, 12 or 24 frames. A 40-frame gap or a pattern
// without the blink rhythm yields no key.
const RhythmCase kRhythms[] = {
    {"front_key", {6, 6, 6, 12, 6}, 8},
    {"back_key", {6, 6, 6, 24, 6}, 9},
    {"front_key_slow", {8, 8, 8, 16, 8}, 8},
    {"gap_too_long", {10, 10, 10, 40, 10}, 0},
    {"plain_touch", {30}, 0},
    {"two_touches", {20, 15, 25}, 0},
};

INSTANTIATE_TEST_SUITE_P(Camera, Rhythm, testing::ValuesIn(kRhythms),
                         [](const testing::TestParamInfo<RhythmCase>& i) { return i.param.name; });

// Nothing is drained for 230 frames.
TEST_F(Processing, RingKeepsTheNewestRecordsWhenNobodyReads)
{
    ASSERT_TRUE(RunSetUp());
    const vcam::PenScript path = vcam::LinePath({20, 50}, {280, 50}, 260);
    vcam::CameraScene scene = Surface();
    scene.Pens(path);
    Show(scene);
    for (int n = 0; n < 230; ++n)
        ASSERT_TRUE(Step());
    // 230 records through a ring of 100: the last 30 are there, in order.
    std::vector<PenRecord> records = Drain();
    // The first record left is the one from frame 200, so records[i] is compared with the path at
    // frame 200 + i.
    ASSERT_EQ(records.size(), 30u);
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_NEAR(Tenths(records[i][X1]), path(200 + static_cast<int>(i))[0].x, 0.5) << i;
    // The drain emptied the queue, so one more frame must give exactly one record.
    ASSERT_TRUE(Step());
    EXPECT_EQ(Drain().size(), 1u);
}

struct ExposureCase {
    const char* name;
    int base;
    // The two values are passed to Texture as given, together with the reference.
    int amplitude;
    int reference; // 0: the picture ignores the exposure
};

class ExposureSearch : public SceneFixture, public testing::WithParamInterface<ExposureCase> {};

TEST_P(ExposureSearch, EndsAndStaysWithinTheCamerasRange)
{
    const ExposureCase& c = GetParam();
    // The scene starts empty instead of from Surface. It is shown before RunSetUp because the
    // exposure search happens during that setup.
    vcam::CameraScene scene;
    scene.Texture(c.base, c.amplitude, c.reference);
    Show(scene);
    ASSERT_TRUE(RunSetUp());
    std::vector<int> exposures;
    // The exposure writes are kept in the order the device received them.
    for (const auto& set : device->ControlsSet()) {
        if (set.first == kExposureId)
            exposures.push_back(set.second);
    }
    ASSERT_GE(exposures.size(), 2u);
    // The search may only lower or keep the exposure from one write to the next.
    for (size_t i = 1; i < exposures.size(); ++i)
        EXPECT_LE(exposures[i], exposures[i - 1]);
    EXPECT_GE(exposures.back(), 1);
    // When the picture ignores the exposure there is no brightness to reach. In that case only the
    // order and the lower bound are checked.
    if (c.reference) {
        std::vector<unsigned char> rgb(kCamImgBytes);
        camera->ConvertToRGB(rgb.data());
        EXPECT_LE(MeanBrightness(rgb.data()), CProcessImage::kDarkEnough);
    }
}

const ExposureCase kExposures[] = {
    {"dims_with_exposure", 40, 30, 156},
    {"already_dark", 2, 4, 156},
    {"lamp_never_dims", 200, 40, 0},
};

INSTANTIATE_TEST_SUITE_P(Camera, ExposureSearch, testing::ValuesIn(kExposures),
                         [](const testing::TestParamInfo<ExposureCase>& i) { return i.param.name; });

} // namespace
