// Tool verdicts from contact sizes.
#include "ToolVerdict.h"

#include "CPlexaApp.h"

#include <cstdio>

ToolKind ClassifyTool(int measure, int value1, int value2)
{
    if (measure < value1)
        return TOOL_PEN;
    if (measure > value2)
        return TOOL_ERASER;
    return TOOL_MOUSE;
}

const char* ToolCode(ToolKind tool)
{
    switch (tool) {
    case TOOL_PEN: return "pend";
    case TOOL_ERASER: return "earh";
    default: return "moue";
    }
}

void AnnounceTool(int measure, bool sizeReport, int value1, int value2, unsigned style)
{
    if (sizeReport) {
        wxGetApp().AdviseCompanion(wxString::Format("%i", measure));
        return;
    }
    AnnounceVerdict(ClassifyTool(measure, value1, value2), style);
}

void AnnounceVerdict(ToolKind tool, unsigned style)
{
    if (style & VERDICT_PRINT) {
        static const char* const lines[] = {"****pen****", "****mouse****", "earh"};
        std::printf("%s\n", lines[tool]);
        std::fflush(stdout);
    }
    bool companion = !(style & VERDICT_NEEDS_COMPANION) || g_bSoftConnected;
    // An eraser starts the companion software: always for the plain style,
    // in place of the code when the code cannot go out yet.
    if (tool == TOOL_ERASER && (!(style & VERDICT_NEEDS_COMPANION) || !companion))
        wxGetApp().PostAppEvent(APP_EVENT_START_SOFTWARE);
    if (companion)
        wxGetApp().OnSend(ToolCode(tool), 4);
}
