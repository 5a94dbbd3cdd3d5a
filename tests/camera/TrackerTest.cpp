// Pen numbering, release records and the rhythm recogniser's edges.
#include "CPenTracker.h"
#include "CRhythmKeys.h"

#include <gtest/gtest.h>

namespace {

// Spot B is set and marked valid only when bx is 0 or more. The default of -1 gives a detection
// with spot A alone.
CamDetection Spots(double ax, double ay, double bx = -1, double by = -1)
{
    CamDetection r = EmptyDetection();
    r.dAx = ax;
    r.dAy = ay;
    r.bValidA = 1;
    if (bx >= 0) {
        r.dBx = bx;
        r.dBy = by;
        r.bValidB = 1;
    }
    return r;
}

struct Report {
    int out[6];
};

Report Feed(CPenTracker& t, const CamDetection& r)
{
    Report rep;
    // Report writes the six-value record into rep.out.
    t.Report(r, rep.out);
    return rep;
}

TEST(CameraPens, SpotFarFromTheMovingPenIsASecondPen)
{
    CPenTracker t;
    // Pen 1 moves one pixel a frame along x: 100, 101, 102.
    Feed(t, Spots(100, 100));
    Feed(t, Spots(101, 100));
    Report r = Feed(t, Spots(102, 100));
    EXPECT_EQ(r.out[2], 1);
    // 60 pixels from where pen 1 was heading.
    r = Feed(t, Spots(163, 100));
    EXPECT_EQ(r.out[2], 1);
    // 1020 is x = 102.0 in tenths, the last position pen 1 had.
    EXPECT_EQ(r.out[0], 1020) << "pen 1 stays where it was";
    EXPECT_EQ(r.out[5], 1);
    EXPECT_EQ(r.out[3], 1630);
}

TEST(CameraPens, PositionsAreTenthsRoundedHalfAwayFromZero)
{
    CPenTracker t;
    Report r = Feed(t, Spots(12.345, 7.25));
    // 12.345 is 123.45 tenths and becomes 123. 7.25 is 72.5 tenths and rounds away from zero to
    // 73.
    EXPECT_EQ(r.out[0], 123);
    EXPECT_EQ(r.out[1], 73);
}

TEST(CameraPens, ReleaseReportsOnlyPensThatAreDown)
{
    CPenTracker t;
    Feed(t, Spots(50, 50));
    Report r = Feed(t, MakeMarker(kMarkerRelease));
    // The release carries the pen's last position of 50.0 as 500. STATE2 stays 0 because no second
    // pen was down.
    EXPECT_EQ(r.out[2], 2);
    EXPECT_EQ(r.out[5], 0);
    EXPECT_EQ(r.out[0], 500);
    r = Feed(t, MakeMarker(kMarkerRelease));
    // No pen is down any more, so a second release marker reports nothing.
    EXPECT_EQ(r.out[2], 0);
    r = Feed(t, MakeMarker(kMarkerBackKey));
    // A key marker reports 9 in both state fields with position 0.
    EXPECT_EQ(r.out[2], 9);
    EXPECT_EQ(r.out[5], 9);
    EXPECT_EQ(r.out[0], 0);
}

TEST(CameraPens, LostSpotReleasesThePenOnce)
{
    CPenTracker t;
    Feed(t, Spots(50, 50, 150, 150));
    // Spot B is gone. Pen 2 is reported released (2) in the first frame without it.
    Report r = Feed(t, Spots(51, 50));
    EXPECT_EQ(r.out[2], 1);
    EXPECT_EQ(r.out[5], 2);
    r = Feed(t, Spots(52, 50));
    // One frame later pen 2 is no longer reported at all.
    EXPECT_EQ(r.out[5], 0);
}

TEST(CameraPens, ZeroedDetectionIsNoMarker)
{
    // An all-zero detection must not read as any marker.
    EXPECT_FALSE(IsMarker(EmptyDetection(), kMarkerRelease));
    EXPECT_TRUE(IsMarker(MakeMarker(kMarkerFrontKey), kMarkerFrontKey));
    EXPECT_FALSE(IsMarker(Spots(8, 8), kMarkerFrontKey));
}

TEST(CameraRhythm, SinglePenFrameIsReleasedAtTheEleventhEmptyFrame)
{
    CRhythmKeys keys;
    // A lit frame asks for a detection to be pushed at once.
    EXPECT_EQ(keys.Track(true), CRhythmKeys::PUSH_DETECTION);
    // After a single lit frame, the release comes only at the eleventh dark frame, and dark frames
    // 1 to 10 return 0.
    for (int gap = 1; gap <= 11; ++gap)
        EXPECT_EQ(keys.Track(false), gap == 11 ? CRhythmKeys::PUSH_RELEASE : 0) << gap;
}

TEST(CameraRhythm, LongRunIsReleasedAtTheThirdEmptyFrame)
{
    CRhythmKeys keys;
    // Three lit frames count as a long run.
    for (int i = 0; i < 3; ++i)
        keys.Track(true);
    EXPECT_EQ(keys.Track(false), 0);
    EXPECT_EQ(keys.Track(false), 0);
    EXPECT_EQ(keys.Track(false), CRhythmKeys::PUSH_RELEASE);
    // After the release, further dark frames return 0.
    EXPECT_EQ(keys.Track(false), 0);
}

} // namespace
