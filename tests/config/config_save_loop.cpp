// Saves the settings file over and over until killed: round n writes n into
// every calibration dot and "run<n>" into the current-run item, so a reader
// can tell one complete save from a mix of two.
#include "CConfigXML.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    int n = 0;
    if (std::sscanf(argv[2], "%d", &n) != 1)
        return 2;
    for (;; ++n) {
        CConfigXML cfg;
        if (!cfg.Open(argv[1]))
            return 1;
        double dots[50];
        for (double& d : dots)
            d = n;
        char run[20];
        std::snprintf(run, sizeof run, "run%d", n);
        cfg.WriteDoublePairs("PlexaWorkZorvik", "coordinate", "dot", 25, dots);
        cfg.WriteAttr("Global", "CurrentRun", "TYPE", run);
        if (!cfg.Save())
            return 1;
        cfg.Close();
    }
}
