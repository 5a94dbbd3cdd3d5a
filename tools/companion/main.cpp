// slatewick-companion: a stand-in for the companion whiteboard software.
#include "StandInApp.h"

wxIMPLEMENT_APP_CONSOLE(StandInApp);
