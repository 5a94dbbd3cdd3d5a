/*
 * Helpers that set up a CPlexaWorkBase worker for tests. They swap its pointer injector for a
 * RecordingMouse, start its read loop, write settings into the config.xml at CONFIG_XML_PATH, and
 * map board points through the worker's conversion.
 */
#include "BoardBench.h"

#include "CConfigXML.h"
#include "CPlexaWorkBase.h"
#include "CSidekeyProcess.h"

#include <gtest/gtest.h>

#include <cctype>

namespace testkit {

namespace {

// Builds the last-point callback for the soft-key process. Screen reads the worker's m_ptScreen at
// call time through the captured pointer, Origin always yields 0,0, and NoPoint gives a null
// callback.
CSidekeyProcess::PointSource LastPoint(CPlexaWorkBase& work, KeyPointer keys)
{
    if (keys == KeyPointer::Screen) {
        CPlexaWorkBase* w = &work;
        return [w](int& x, int& y) {
            x = w->m_ptScreen.x;
            y = w->m_ptScreen.y;
        };
    }
    if (keys == KeyPointer::Origin)
        return [](int& x, int& y) { x = y = 0; };
    return nullptr;
}

} // namespace

RecordingMouse* GiveRecordingMouse(CPlexaWorkBase& work, KeyPointer keys, const wxString& section)
{
    auto* mouse = new RecordingMouse(section);
    mouse->LoadConstants();
    // With Untold the soft-key process keeps what it had. Otherwise it is pointed at the new mouse
    // before m_pMouseCtrl takes ownership of it.
    if (keys != KeyPointer::Untold)
        work.m_pSidekey->SetPointer(mouse, LastPoint(work, keys));
    work.m_pMouseCtrl.reset(mouse);
    return mouse;
}

RecordingMouse* StartLoop(CPlexaWorkBase& work, CDeviceBase* board, const wxString& section)
{
    if (!work.Init(board))
        return nullptr;
    RecordingMouse* mouse = GiveRecordingMouse(work, KeyPointer::Origin, section);
    // The mouse is installed after Init and before Create and Run, so the loop thread starts with
    // the recording mouse already in place.
    if (work.Create() != wxTHREAD_NO_ERROR || work.Run() != wxTHREAD_NO_ERROR)
        return nullptr;
    return mouse;
}

void SetConfig(const char* section, const char* item, const char* attr, const char* value)
{
    CConfigXML cfg;
    // ASSERT_* returns from this void function on failure, so a failed step skips the steps after
    // it.
    ASSERT_TRUE(cfg.Open(CONFIG_XML_PATH));
    ASSERT_TRUE(cfg.WriteAttr(section, item, attr, value));
    ASSERT_TRUE(cfg.Save());
    cfg.Close();
}

void SetConfig(const char* section, const char* item, const char* attr, int value)
{
    CConfigXML cfg;
    ASSERT_TRUE(cfg.Open(CONFIG_XML_PATH));
    ASSERT_TRUE(cfg.WriteInt(section, item, attr, value));
    ASSERT_TRUE(cfg.Save());
    cfg.Close();
}

void SetExactDrags(const char* section)
{
    SetConfig(section, "Constants", "RC1", "1");
    SetConfig(section, "Constants", "RC2", "0");
}

void EnableSoftKeyStrips(const char* section)
{
    CConfigXML cfg;
    ASSERT_TRUE(cfg.Open(CONFIG_XML_PATH));
    double xy[56];
    // Key 5 gets (100, 700); key 19, the sixth key of strip 2, also gets y 700 and gets x 3000.
    for (int i = 0; i < 28; ++i) {
        xy[2 * i] = i < 14 ? 100.0 : 3000.0;
        xy[2 * i + 1] = 200.0 + 100.0 * (i % 14);
    }
    ASSERT_TRUE(cfg.WriteDoublePairs(section, "HOTKEY", "key", 28, xy));
    ASSERT_TRUE(cfg.WriteInt(section, "Flag", "Enable_Soft_Sidekey", 1));
    ASSERT_TRUE(cfg.Save());
    cfg.Close();
}

std::string AsTestName(const std::string& name)
{
    std::string out = name;
    for (char& ch : out)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return out;
}

ScreenPoint ScreenOf(const CPlexaWorkBase& work, double bx, double by)
{
    return work.m_pConversion->Convert(BoardPoint{bx, by});
}

std::string MoveTo(const CPlexaWorkBase& work, double bx, double by)
{
    ScreenPoint p = ScreenOf(work, bx, by);
    return "move " + std::to_string(p.x) + "," + std::to_string(p.y);
}

} // namespace testkit
