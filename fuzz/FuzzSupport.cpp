/*
 * Holds the process-wide state the fuzz targets share and reads typed values from a fuzz input.
 * Start runs once: it registers the application, starts wxWidgets, fixes the numeric locale, makes
 * a temporary home holding a copy of the repository's config.xml, enters it and silences stdout.
 * Home, ConfigPath, DefaultConfig and WriteConfig use the globals Start fills, so Start must run
 * first.
 */
#include "FuzzSupport.h"

#include "CConfigXML.h"
#include "CPlexaApp.h"

#include <wx/init.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fuzzsupport {

namespace {

std::string g_home;
std::string g_defaultConfig;
bool g_started = false;

} // namespace

void Start()
{
    if (g_started)
        return;
    g_started = true;
    wxApp::SetInstance(new CPlexaApp());
    static char name[] = "slatewick-fuzz";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    if (!wxEntryStart(argc, argv))
        Fail("cannot initialise the framework (is DISPLAY set?)");
    // With the "C" locale, numbers are formatted and parsed with a dot as the decimal point,
    // whatever the environment sets.
    std::setlocale(LC_NUMERIC, "C");
    // A broken file is broken on every try here: one try, no pause.
    CConfigXML::SetLoadRetries(1, 0);

    char tmpl[] = "/tmp/slatewick-fuzz.XXXXXX";
    if (!mkdtemp(tmpl))
        Fail("cannot make a home");
    g_home = tmpl;
    mkdir((g_home + "/Config").c_str(), 0700);
    std::ifstream in(SLATEWICK_FUZZ_SOURCE_DIR "/Config/config.xml");
    std::stringstream ss;
    ss << in.rdbuf();
    g_defaultConfig = ss.str();
    if (g_defaultConfig.empty())
        Fail("no config.xml in the repository");
    // The copy is written before the chdir; this works because ConfigPath builds an absolute path
    // from g_home.
    WriteConfig(g_defaultConfig);
    if (chdir(g_home.c_str()) != 0)
        Fail("cannot enter the home");

    if (!std::getenv("SLATEWICK_FUZZ_VERBOSE")) {
        // Flushing first sends any text already buffered to the original stdout before the
        // descriptor is replaced.
        std::fflush(stdout);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            close(null);
        }
    }
}

const std::string& Home() { return g_home; }

std::string ConfigPath() { return g_home + "/Config/config.xml"; }

const std::string& DefaultConfig() { return g_defaultConfig; }

void WriteConfig(const std::string& text)
{
    std::ofstream out(ConfigPath(), std::ios::binary | std::ios::trunc);
    out << text;
}

void Fail(const char* what)
{
    std::fprintf(stderr, "FINDING: %s\n", what);
    std::abort();
}

double Input::Double()
{
    uint64_t bits = 0;
    // The first byte is the lowest, and memcpy keeps the exact bits. An exhausted input yields
    // eight zero bytes, which read as 0.0.
    for (int i = 0; i < 8; ++i)
        bits |= static_cast<uint64_t>(Byte()) << (8 * i);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

} // namespace fuzzsupport
