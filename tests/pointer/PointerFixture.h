// Shared set-up of the pointer tests: a driver home with small settings, a
// recorder on the test's X server, and helpers that drive one of the three
// injecting variants and read back what the server received.
#ifndef SLATEWICK_POINTERFIXTURE_H
#define SLATEWICK_POINTERFIXTURE_H

#include "CMouseCtrlBase.h"
#include "TestSupport.h"
#include "XEventRecorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace pointertest {

// Sections of the fixture settings.
extern const char* const kFixtureConfig;
const char* const kQuick = "PlexaWorkQuick"; // LIMIT_COUNT 5, LIMIT_MOVE 3, 0.4, 0.6
const char* const kNoLong = "PlexaWorkNoLong"; // LIMIT_COUNT 0, LIMIT_MOVE 3, 0.4, 0.6
const char* const kSlow = "PlexaWorkSlow";   // LIMIT_COUNT 120, LIMIT_MOVE 3, 0.4, 0.6
const char* const kBare = "PlexaWorkBare";   // no Constants item
const char* const kWide = "PlexaWorkWide";   // LIMIT_COUNT 2, LIMIT_MOVE 7, 0.5, 0.5
const char* const kJunk = "PlexaWorkJunk";   // LIMIT_COUNT and RC1 not numbers
const char* const kPartial = "PlexaWorkPartial"; // LIMIT_MOVE 7 and RC1 0.5 only

// The fence: a motion no gesture of the tests produces.
const int kMarkX = 1901;
const int kMarkY = 1061;

enum Variant { PLAIN, SMOOTH, FILTERED };
const char* VariantName(Variant v);
void Send(CMouseCtrlBase& mouse, Variant v, int x, int y, int action);

class PointerTest : public ::testing::Test {
protected:
    void SetUp() override;

    std::unique_ptr<CMouseCtrlBase> Make(const char* section);
    // Everything the server received from `mouse` since the last call.
    std::string Drain(CMouseCtrlBase& mouse);
    std::vector<XRecordedEvent> DrainEvents(CMouseCtrlBase& mouse);
    // Everything the server received before a fence motion this test sends
    // itself, for an injector that may send nothing (closed, no display).
    std::string DrainFromOutside();
    // What destroying the injector printed.
    template <class Mouse> static std::string PrintedByDestroying(std::unique_ptr<Mouse>& mouse)
    {
        testing::internal::CaptureStdout();
        mouse.reset();
        return testing::internal::GetCapturedStdout();
    }

    std::unique_ptr<testsupport::TempHome> m_home;
    XEventRecorder m_recorder;
};

} // namespace pointertest

#endif
