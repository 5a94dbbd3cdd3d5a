// Contact identities from report to report.
#include "CTouchTracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace {

const double kPi = 3.14159265358979323846;

using Frame = std::vector<TouchPoint>;

// Builds one frame from (x, y) pairs. Update then fills in identities and motion fields in place.
Frame Contacts(std::initializer_list<std::pair<double, double>> pts)
{
    Frame f;
    for (const auto& p : pts)
        f.emplace_back(p.first, p.second, 1, 0, 0);
    return f;
}

} // namespace

TEST(TouchTracker, SingleContactKeepsItsIdentityAndIsReleasedOnce)
{
    CTouchTracker tracker;
    // The contact moves 5 units right per step. At step 1 it is at 105, so the previous x is 100,
    // which is 95 + 5·1, and the step length is 5.
    for (int step = 0; step < 4; ++step) {
        Frame f = Contacts({{100.0 + 5 * step, 200.0}});
        ASSERT_TRUE(tracker.Update(f));
        ASSERT_EQ(1u, f.size());
        EXPECT_EQ(0, f[0].nId) << step;
        EXPECT_EQ(1, f[0].nState);
        EXPECT_EQ(step == 0 ? 1 : 0, f[0].bNew) << step;
        if (step > 0) {
            EXPECT_DOUBLE_EQ(5.0, f[0].dStep);
            EXPECT_DOUBLE_EQ(95.0 + 5 * step, f[0].dPrevX);
        }
    }
    // An empty report after a touch returns the last position once, with state 0. The next empty
    // report returns nothing.
    Frame lifted;
    ASSERT_TRUE(tracker.Update(lifted));
    ASSERT_EQ(1u, lifted.size());
    EXPECT_EQ(0, lifted[0].nId);
    EXPECT_EQ(0, lifted[0].nState);
    EXPECT_DOUBLE_EQ(115.0, lifted[0].x);

    Frame none;
    ASSERT_TRUE(tracker.Update(none));
    EXPECT_TRUE(none.empty());

    // The released identity 0 is not handed out again at once: the next contact gets 1.
    Frame next = Contacts({{100, 200}});
    ASSERT_TRUE(tracker.Update(next));
    EXPECT_EQ(1, next[0].nId);
}

// The contacts are 30 apart, so each lies within the other's reach and the
// score has to tell them apart.
TEST(TouchTracker, ParallelContactsKeepIdentitiesWhenListedInSwappedOrder)
{
    CTouchTracker tracker;
    Frame f0 = Contacts({{100, 100}, {130, 100}});
    ASSERT_TRUE(tracker.Update(f0));
    EXPECT_EQ(0, f0[0].nId);
    EXPECT_EQ(1, f0[1].nId);

    // The contacts are listed in swapped order, yet each one continues the track it is nearest in
    // motion. Identities therefore follow positions, not list order.
    Frame f1 = Contacts({{130, 110}, {100, 110}});
    ASSERT_TRUE(tracker.Update(f1));
    ASSERT_EQ(2u, f1.size());
    EXPECT_EQ(1, f1[0].nId);
    EXPECT_EQ(0, f1[1].nId);

    Frame f2 = Contacts({{100, 120}, {130, 120}});
    ASSERT_TRUE(tracker.Update(f2));
    ASSERT_EQ(2u, f2.size());
    EXPECT_EQ(0, f2[0].nId);
    EXPECT_EQ(1, f2[1].nId);
}

TEST(TouchTracker, GateOfAFreshTrackIsFiftyUnitsPerAxis)
{
    struct Case {
        double dx, dy;
        bool continues;
    };
    // Reach is measured per axis and is inclusive. An offset of 50 on each axis continues the
    // track, including the diagonal (-50, 50), while 50.5 on either axis starts a new contact.
    const Case cases[] = {
        {50, 0, true}, {0, -50, true}, {-50, 50, true},
        {50.5, 0, false}, {0, 50.5, false}, {60, 0, false},
    };
    for (const Case& c : cases) {
        CTouchTracker tracker;
        Frame f0 = Contacts({{500, 500}});
        ASSERT_TRUE(tracker.Update(f0));
        Frame f1 = Contacts({{500 + c.dx, 500 + c.dy}});
        ASSERT_TRUE(tracker.Update(f1));
        if (c.continues) {
            ASSERT_EQ(1u, f1.size()) << c.dx << "," << c.dy;
            EXPECT_EQ(0, f1[0].nId);
            EXPECT_EQ(0, f1[0].bNew);
        } else {
            // A new identity, and the old track released in the same update.
            ASSERT_EQ(2u, f1.size()) << c.dx << "," << c.dy;
            // The new contact is listed first, and the released track is appended after it.
            EXPECT_EQ(1, f1[0].nId);
            EXPECT_EQ(1, f1[0].nState);
            EXPECT_EQ(1, f1[0].bNew);
            EXPECT_EQ(0, f1[1].nId);
            EXPECT_EQ(0, f1[1].nState);
        }
    }
}

// A track's reach grows with its last step.
TEST(TouchTracker, GateOfAMovingTrackAddsItsLastStep)
{
    // After the first step of 40 the reach is 40 + 50 = 90. After the step of 90 it grows to 140.
    CTouchTracker tracker;
    Frame f0 = Contacts({{100, 100}});
    Frame f1 = Contacts({{140, 100}});
    ASSERT_TRUE(tracker.Update(f0));
    ASSERT_TRUE(tracker.Update(f1));
    Frame f2 = Contacts({{230, 100}}); // 90 = 40 + 50 further
    ASSERT_TRUE(tracker.Update(f2));
    ASSERT_EQ(1u, f2.size());
    EXPECT_EQ(0, f2[0].nId);
    Frame f3 = Contacts({{370.5, 100}}); // 140.5 > 90 + 50
    ASSERT_TRUE(tracker.Update(f3));
    ASSERT_EQ(2u, f3.size());
    // Beyond reach, the contact takes the next identity, 1, and the old track is released in the
    // same update.
    EXPECT_EQ(1, f3[0].nId);
}

TEST(TouchTracker, ScoreFavoursRepeatingTheLastStep)
{
    CTouchTracker tracker;
    Frame f0 = Contacts({{0, 0}});
    Frame f1 = Contacts({{10, 0}});
    ASSERT_TRUE(tracker.Update(f0));
    ASSERT_TRUE(tracker.Update(f1));
    const TouchPoint& track = f1[0];
    // Scores below are computed against this track, whose last step is 10 along x.
    ASSERT_DOUBLE_EQ(10.0, track.dStep);
    struct Case {
        double x, y;
        int score;
    };
    const Case cases[] = {
        {20, 0, 1000},   // the same step again
        {10, -10, 414},  // 10 up: the step differs by 14.1
        {10, 10, 414},   // 10 down
        {10, 0, 1000},   // standing still against a step of 10: a + e = 10
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.score, CTouchTracker::Score(TouchPoint(c.x, c.y, 1, 0, 0), track))
            << c.x << "," << c.y;
    // A fresh track: the score is 10000 / (2 a), or 10000 on the spot.
    const TouchPoint fresh(0, 0, 1, 0, 0);
    // For a fresh track moved 10, the score is 10000 / (2·10) = 500.
    EXPECT_EQ(500, CTouchTracker::Score(TouchPoint(10, 0, 1, 0, 0), fresh));
    EXPECT_EQ(10000, CTouchTracker::Score(TouchPoint(0, 0, 1, 0, 0), fresh));
    // A sub-unit step is capped instead of overflowing int.
    EXPECT_EQ(10000000, CTouchTracker::Score(TouchPoint(1e-6, 0, 1, 0, 0), fresh));
}

TEST(TouchTracker, DirectionRunsClockwiseFromDown)
{
    struct Case {
        double dx, dy, dir;
    };
    // Angles start at straight down (+y) and grow toward -x. For example, (-10, 0) gives a quarter
    // turn and (10, 0) three quarters. No movement gives pi, the same as straight up. A tiny x
    // offset with y 5 still rounds to 0 within the tolerance.
    const Case cases[] = {
        {0, 5, 0.0},          {0, -5, kPi},           {0, 0, kPi},
        {0.0005, 5, 0.0},     {10, 0, 1.5 * kPi},     {-10, 0, 0.5 * kPi},
        {10, 10, 1.75 * kPi}, {-10, -10, 0.75 * kPi}, {-10, 10, 0.25 * kPi},
    };
    const TouchPoint from(100, 100, 1, 0, 0);
    for (const Case& c : cases)
        EXPECT_NEAR(c.dir, CTouchTracker::Direction(from, TouchPoint(100 + c.dx, 100 + c.dy, 1, 0, 0)),
                    1e-9)
            << c.dx << "," << c.dy;
}

TEST(TouchTracker, MotionFieldsDescribeTheStep)
{
    CTouchTracker tracker;
    Frame f0 = Contacts({{100, 100}});
    // The path goes from (100,100) to (103,104), a step of 5, then to (103,114), a step of 10
    // straight down. So the step change is 5, the direction is 0, and the previous position is
    // (103,104).
    Frame f1 = Contacts({{103, 104}});
    Frame f2 = Contacts({{103, 114}});
    ASSERT_TRUE(tracker.Update(f0));
    ASSERT_TRUE(tracker.Update(f1));
    ASSERT_TRUE(tracker.Update(f2));
    const TouchPoint& p = f2[0];
    EXPECT_DOUBLE_EQ(10.0, p.dStep);
    EXPECT_DOUBLE_EQ(0.0, p.dAbsDx);
    EXPECT_DOUBLE_EQ(10.0, p.dAbsDy);
    EXPECT_DOUBLE_EQ(0.0, p.dDir);
    EXPECT_DOUBLE_EQ(p.dDir, p.dDir2);
    // dDirChange is the absolute difference between the last two directions.
    EXPECT_NEAR(std::fabs(f1[0].dDir - p.dDir), p.dDirChange, 1e-12);
    EXPECT_DOUBLE_EQ(5.0, p.dStepChange);
    EXPECT_DOUBLE_EQ(103.0, p.dPrevX);
    EXPECT_DOUBLE_EQ(104.0, p.dPrevY);
}

TEST(TouchTracker, SmoothingWeighsSevenTenthsOfTheNewPosition)
{
    CTouchTracker tracker;
    Frame f0 = Contacts({{100, 50}});
    ASSERT_TRUE(tracker.Update(f0));
    // The first report has no history, so the smoothed position equals the raw one.
    EXPECT_DOUBLE_EQ(100.0, f0[0].SmoothX());
    EXPECT_DOUBLE_EQ(50.0, f0[0].SmoothY());
    Frame f1 = Contacts({{110, 60}});
    ASSERT_TRUE(tracker.Update(f1));
    // The smoothed values are 0.7·110 + 0.3·100 = 107 and 0.7·60 + 0.3·50 = 57.
    EXPECT_DOUBLE_EQ(107.0, f1[0].SmoothX());
    EXPECT_DOUBLE_EQ(57.0, f1[0].SmoothY());
}

TEST(TouchTracker, NewContactsTakeIdentitiesFromARotatingPool)
{
    CTouchTracker tracker;
    Frame f0 = Contacts({{100, 100}, {1000, 100}});
    ASSERT_TRUE(tracker.Update(f0));
    // The first lifts, a third appears: it gets 2, not the freed 0.
    Frame f1 = Contacts({{1000, 105}, {500, 500}});
    ASSERT_TRUE(tracker.Update(f1));
    ASSERT_EQ(3u, f1.size());
    EXPECT_EQ(1, f1[0].nId);
    EXPECT_EQ(2, f1[1].nId);
    // Released tracks follow the live contacts in the output. Only the live tracks remain in
    // GetTracks.
    EXPECT_EQ(0, f1[2].nId);
    EXPECT_EQ(0, f1[2].nState);
    EXPECT_EQ(2u, tracker.GetTracks().size());
}

namespace {

// n contacts on a grid 200 units apart, shifted by `shift`.
Frame GridFrame(int n, double shift)
{
    // Each row holds ten contacts: contact k sits at column k % 10 and row k / 10.
    Frame f;
    for (int k = 0; k < n; ++k)
        f.emplace_back(200.0 * (k % 10) + shift, 200.0 * (k / 10) + shift, 1, 0, 0);
    return f;
}

std::set<int> Ids(const Frame& f, int state)
{
    std::set<int> ids;
    for (const TouchPoint& p : f)
        if (p.nState == state)
            ids.insert(p.nId);
    return ids;
}

} // namespace

TEST(TouchTracker, MoreThanAHundredContactsAreRefused)
{
    CTouchTracker tracker;
    Frame f0 = GridFrame(3, 0);
    ASSERT_TRUE(tracker.Update(f0));

    // 101 contacts exceed the limit, so Update returns false and sets every contact's identity to
    // -1.
    Frame tooMany = GridFrame(101, 5);
    EXPECT_FALSE(tracker.Update(tooMany));
    ASSERT_EQ(101u, tooMany.size());
    for (const TouchPoint& p : tooMany)
        EXPECT_EQ(-1, p.nId);
    // The tracks of the last accepted report are untouched.
    ASSERT_EQ(3u, tracker.GetTracks().size());
    // This frame is shifted 5 units from the accepted frame, within reach, so the three tracks
    // continue with identities 0 to 2.
    Frame f1 = GridFrame(3, 5);
    ASSERT_TRUE(tracker.Update(f1));
    ASSERT_EQ(3u, f1.size());
    EXPECT_EQ((std::set<int>{0, 1, 2}), Ids(f1, 1));
}

// A hundred live tracks and a hundred contacts that continue none of them:
// every identity is in use when the new ones are needed.
TEST(TouchTracker, AHundredNewContactsBesideAHundredEndingTracksGetDistinctIdentities)
{
    CTouchTracker tracker;
    Frame f0 = GridFrame(100, 0);
    ASSERT_TRUE(tracker.Update(f0));
    EXPECT_EQ(100u, Ids(f0, 1).size());

    Frame f1 = GridFrame(100, 100); // 100 units off on both axes: out of reach
    ASSERT_TRUE(tracker.Update(f1));
    ASSERT_EQ(200u, f1.size());
    // The new contacts take all of 0..99, the same identities the ending tracks report as released
    // in this output.
    const std::set<int> live = Ids(f1, 1);
    EXPECT_EQ(100u, live.size());
    EXPECT_EQ(0, *live.begin());
    EXPECT_EQ(99, *live.rbegin());
    EXPECT_EQ(100u, Ids(f1, 0).size());

    Frame f2 = GridFrame(100, 105);
    ASSERT_TRUE(tracker.Update(f2));
    ASSERT_EQ(100u, f2.size());
    // A further shift of 5 keeps every contact in reach. The live contacts come first in f1, so
    // contact k continues the identity at index k.
    for (size_t k = 0; k < f2.size(); ++k)
        EXPECT_EQ(f1[k].nId, f2[k].nId) << k;
}
