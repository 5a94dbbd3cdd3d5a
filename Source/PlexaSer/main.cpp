// The driver program: the framework creates the one CPlexaApp and runs it.
#include "CPlexaApp.h"

wxIMPLEMENT_WXWIN_MAIN
