// The main of every test program: one CPlexaApp exists for wxGetApp(), and
// the framework is initialised (with a GUI when a display is available) so
// tests can run the application's event loop, timers and sockets.
#include "CPlexaApp.h"

#include <gtest/gtest.h>
#include <wx/init.h>

#include <clocale>
#include <cstdlib>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    wxApp::SetInstance(new CPlexaApp());
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv)) {
        std::fprintf(stderr, "cannot initialise the framework (is DISPLAY set?)\n");
        return 2;
    }
    std::setlocale(LC_NUMERIC, "C");
    int rc = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}
