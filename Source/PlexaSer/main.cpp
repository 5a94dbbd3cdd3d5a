// The driver program: the framework creates the one CPlexaApp and runs it.
#include "CPlexaApp.h"
#include "ToolkitEnv.h"

// Defined with the application object in the driver's library. Handing it to
// the framework here also makes the linker take the application object into
// the program (nothing else in main refers to it).
wxAppConsole* wxCreateApp();

int main(int argc, char** argv)
{
    wxDISABLE_DEBUG_SUPPORT();
    KeepToolkitFromOpenGL();
    wxApp::SetInitializerFunction(wxCreateApp);
    return wxEntry(argc, argv);
}
