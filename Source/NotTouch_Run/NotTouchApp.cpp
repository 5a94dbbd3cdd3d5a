// NotTouch_Run: "Do not touch the board" while the driver measures the
// board's idle level. The window closes by itself when the driver runs the
// program again at the end of the measurement, after --seconds (15 unless
// given), or on a click.
#include "CNoticeFrame.h"
#include "NotTouchPeer.h"
#include "RandrMonitors.h"
#include "SlatewickHome.h"

#include <wx/app.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

const char kProgram[] = "NotTouch_Run";
const int kDefaultSeconds = 15;

// --seconds N (1 to 600); the default for anything else.
int SecondsOption(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0) {
            const int n = std::atoi(argv[i + 1]);
            if (n >= 1 && n <= 600)
                return n;
        }
    }
    return kDefaultSeconds;
}

int g_nSeconds = kDefaultSeconds;

} // namespace

class NotTouchApp : public wxApp {
public:
    bool OnInit() override
    {
        m_strPidFile = NotTouchPidFile();
        NoteShowingNotice(m_strPidFile);
        SetSignalHandler(SIGTERM, &NotTouchApp::OnStop);
        if (chdir(SlatewickHome()) != 0) {
            // Without the settings the notice shows on the whole screen.
        }
        const ScreenGeometry g = ReadScreenGeometry(ReadMonitorSetting(), nullptr);
        CNoticeFrame* frame = new CNoticeFrame("Slatewick", "Do not touch the board", g.rcTarget,
                                               g_nSeconds);
        frame->Show();
        std::printf("NotTouch_Run: showing\n");
        std::fflush(stdout);
        return true;
    }

    int OnExit() override
    {
        ForgetNotice(m_strPidFile);
        return wxApp::OnExit();
    }

private:
    static void OnStop(int)
    {
        if (wxTheApp)
            wxTheApp->ExitMainLoop();
    }

    std::string m_strPidFile;
};

wxIMPLEMENT_APP_NO_MAIN(NotTouchApp);

int main(int argc, char** argv)
{
    if (CloseShowingNotice(NotTouchPidFile(), kProgram)) {
        // The measurement the showing notice was for has ended.
        std::printf("NotTouch_Run: the measurement is over, the notice is closed\n");
        return 0;
    }
    g_nSeconds = SecondsOption(argc, argv);
    return wxEntry(argc, argv);
}
