// Orient_Run: the calibration program of the Slatewick driver. The driver
// runs it from its home when the board's "orient" key is touched; a user may
// run it too. It connects to the driver's IPC server, starts the capture of
// the marks and shows them one by one where the board maps to (the monitor
// of the setting Global/Monitor/name, or the whole screen).
//
// Exit status: 0 stored, 1 no driver or no board (or the driver went away),
// 2 cancelled (Esc or no touch for the idle time), 64 unusable options.
#include "CNoticeFrame.h"
#include "COrientFrame.h"
#include "COrientLink.h"
#include "COrientRun.h"
#include "OrientOptions.h"
#include "RandrMonitors.h"
#include "SlatewickHome.h"

#include <wx/app.h>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

const int kUsageStatus = 64;
const int kNoticeSeconds = 10;

OrientOptions g_options;

} // namespace

class OrientApp : public wxApp {
public:
    bool OnInit() override
    {
        const ScreenGeometry g = ReadScreenGeometry(g_options.strMonitor, nullptr);
        m_pRun = std::make_unique<COrientRun>(g_options.bSideKeys, g_options.nMarks, g.rcTarget);
        const COrientLink::Result r =
            m_link.Open(g_options.nPort, m_pRun->Topic(), m_pRun->AdviseItem());
        if (r != COrientLink::LINK_OK) {
            const char* text = r == COrientLink::LINK_NO_DRIVER
                                   ? "The Slatewick driver is not running: nothing to calibrate."
                                   : "No board is connected to the Slatewick driver: nothing to calibrate.";
            std::fprintf(stderr, "Orient_Run: %s\n", text);
            m_nStatus = ORIENT_FAILED;
            (new CNoticeFrame("Slatewick calibration", text, g.rcTarget, kNoticeSeconds))->Show();
            return true;
        }
        std::printf("Orient_Run: %s with %d marks on %dx%d+%d+%d\n", m_pRun->Topic(),
                    m_pRun->MarkCount(), g.rcTarget.width, g.rcTarget.height, g.rcTarget.x,
                    g.rcTarget.y);
        std::fflush(stdout);
        COrientFrame* frame = new COrientFrame(*m_pRun, m_link, g.rcTarget, g_options.nIdleSeconds,
                                               [this](OrientEnd end) { m_nStatus = end; });
        frame->Show();
        frame->TakeKeyboard();
        return true;
    }

    int OnRun() override
    {
        wxApp::OnRun();
        return m_nStatus;
    }

    int OnExit() override
    {
        m_link.Close();
        return wxApp::OnExit();
    }

private:
    COrientLink m_link;
    std::unique_ptr<COrientRun> m_pRun;
    int m_nStatus = ORIENT_FAILED;
};

wxIMPLEMENT_APP_NO_MAIN(OrientApp);

int main(int argc, char** argv)
{
    // The settings are the driver's, in its home.
    if (chdir(SlatewickHome()) != 0) {
        // Carry on with the defaults.
    }
    std::vector<std::string> args(argv + 1, argv + argc);
    g_options = ParseOrientOptions(args, ReadOrientSettings());
    if (g_options.bHelp) {
        std::fputs(OrientUsage(), stdout);
        return 0;
    }
    if (!g_options.strError.empty()) {
        std::fprintf(stderr, "Orient_Run: %s\n%s", g_options.strError.c_str(), OrientUsage());
        return kUsageStatus;
    }
    // The toolkit sees no options of ours.
    int wxArgc = 1;
    return wxEntry(wxArgc, argv);
}
