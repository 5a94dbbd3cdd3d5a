/*
 * Defines the pointer tests' settings and helpers. Each test gets a new home holding
 * kFixtureConfig and a started recorder. Injectors are made per section with their constants
 * loaded. Reading back what the server received relies on a fence motion to kMarkX, kMarkY,
 * collected until it arrives or 3000 passes.
 */
#include "PointerFixture.h"

namespace pointertest {

// Bare lacks a Constants item, Junk holds non-numeric values, and Partial lacks LIMIT_COUNT and
// RC2.
const char* const kFixtureConfig =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<PlexaConfig>\n"
    "  <PlexaWorkQuick><Constants LIMIT_COUNT=\"5\" LIMIT_MOVE=\"3\" RC1=\"0.4\" RC2=\"0.6\"/>"
    "</PlexaWorkQuick>\n"
    "  <PlexaWorkNoLong><Constants LIMIT_COUNT=\"0\" LIMIT_MOVE=\"3\" RC1=\"0.4\" RC2=\"0.6\"/>"
    "</PlexaWorkNoLong>\n"
    "  <PlexaWorkSlow><Constants LIMIT_COUNT=\"120\" LIMIT_MOVE=\"3\" RC1=\"0.4\" RC2=\"0.6\"/>"
    "</PlexaWorkSlow>\n"
    "  <PlexaWorkBare><Flag Is_Had_Hand=\"0\"/></PlexaWorkBare>\n"
    "  <PlexaWorkWide><Constants LIMIT_COUNT=\"2\" LIMIT_MOVE=\"7\" RC1=\"0.5\" RC2=\"0.5\"/>"
    "</PlexaWorkWide>\n"
    "  <PlexaWorkJunk><Constants LIMIT_COUNT=\"many\" LIMIT_MOVE=\"3\" RC1=\"junk\" RC2=\"0.6\"/>"
    "</PlexaWorkJunk>\n"
    "  <PlexaWorkPartial><Constants LIMIT_MOVE=\"7\" RC1=\"0.5\"/></PlexaWorkPartial>\n"
    "</PlexaConfig>\n";

// FILTERED and any value outside the enum both give the filtered name.
const char* VariantName(Variant v)
{
    switch (v) {
    case PLAIN:
        return "MouseEvent";
    case SMOOTH:
        return "MouseEventSmooth";
    default:
        return "MouseEventFiltered";
    }
}

// A value outside the three variants sends nothing.
void Send(CMouseCtrlBase& mouse, Variant v, int x, int y, int action)
{
    switch (v) {
    case PLAIN:
        mouse.MouseEvent(x, y, action);
        break;
    case SMOOTH:
        mouse.MouseEventSmooth(x, y, action);
        break;
    case FILTERED:
        mouse.MouseEventFiltered(x, y, action);
        break;
    }
}

void PointerTest::SetUp()
{
    m_home.reset(new testsupport::TempHome(kFixtureConfig));
    m_home->Enter();
    // A fatal failure in SetUp stops the test body from running when there is no X server with
    // XInput2.
    ASSERT_TRUE(m_recorder.Start()) << "no X server with XInput2";
}

std::unique_ptr<CMouseCtrlBase> PointerTest::Make(const char* section)
{
    std::unique_ptr<CMouseCtrlBase> mouse(CreateMouseCtrl(section));
    mouse->LoadConstants();
    return mouse;
}

std::vector<XRecordedEvent> PointerTest::DrainEvents(CMouseCtrlBase& mouse)
{
    // The fence goes through the same injector, so it arrives after everything this injector sent
    // earlier.
    mouse.MoveTo(kMarkX, kMarkY);
    bool found = false;
    std::vector<XRecordedEvent> events = m_recorder.CollectUntil(kMarkX, kMarkY, 3000, &found);
    EXPECT_TRUE(found) << "the fence motion never arrived";
    return events;
}

std::string PointerTest::DrainFromOutside()
{
    // The recorder sends the fence itself, so this works even when the injector sends nothing.
    m_recorder.InjectMotion(kMarkX, kMarkY);
    bool found = false;
    std::vector<XRecordedEvent> events = m_recorder.CollectUntil(kMarkX, kMarkY, 3000, &found);
    EXPECT_TRUE(found) << "the fence motion never arrived";
    return XEventRecorder::Format(events);
}

std::string PointerTest::Drain(CMouseCtrlBase& mouse)
{
    return XEventRecorder::Format(DrainEvents(mouse));
}

} // namespace pointertest
