/*
 * Builds the calibration options. ReadOrientSettings reads the port, mark count and monitor name
 * from the config file, keeping defaults for anything missing or out of range. ParseOrientOptions
 * starts from those settings and walks the arguments in order, stopping at the first error. Valued
 * options accept "--name value" or "--name=value", and their numbers are checked by ParseNumber
 * against fixed ranges.
 */
#include "OrientOptions.h"

#include "CConfigXML.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// A whole decimal number in [lo, hi], else false.
bool ParseNumber(const std::string& text, long lo, long hi, int& out)
{
    // The nine-digit cap keeps any accepted text within a long before strtol.
    if (text.empty() || text.size() > 9)
        return false;
    // Digits only, so "+5", " 5" or "0x10" are refused.
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    const long v = std::strtol(text.c_str(), nullptr, 10);
    if (v < lo || v > hi)
        return false;
    out = static_cast<int>(v);
    return true;
}

// Splits "--name=value" into name and value; `hasValue` tells whether "="
// was there.
void SplitOption(const std::string& arg, std::string& name, std::string& value, bool& hasValue)
{
    const size_t eq = arg.find('=');
    hasValue = eq != std::string::npos;
    name = hasValue ? arg.substr(0, eq) : arg;
    // Example: "--idle=30" gives name "--idle", value "30" and hasValue true. "--idle=" gives an
    // empty value, which ParseNumber refuses.
    value = hasValue ? arg.substr(eq + 1) : std::string();
}

bool TakesValue(const std::string& name)
{
    // Only these take a value; --sidekeys and --help are flags.
    return name == "--marks" || name == "--idle" || name == "--port" || name == "--monitor";
}

// Applies option `name` with `value`; an error text, empty when it was used.
std::string Apply(OrientOptions& o, const std::string& name, const std::string& value)
{
    int n = 0;
    // Example: "16" is within 0 to 100 but not an allowed count, so it is refused with the list of
    // counts.
    if (name == "--marks") {
        if (!ParseNumber(value, 0, 100, n) || !IsMarkCount(n))
            return "--marks takes 4, 9, 12, 20 or 25, not \"" + value + "\"";
        o.nMarks = n;
    } else if (name == "--idle") {
        if (!ParseNumber(value, 1, 3600, n))
            return "--idle takes seconds from 1 to 3600, not \"" + value + "\"";
        o.nIdleSeconds = n;
    } else if (name == "--port") {
        if (!ParseNumber(value, 1, 65535, n))
            return "--port takes a port number, not \"" + value + "\"";
        o.nPort = n;
    } else if (name == "--monitor") {
        // Any text is taken, including an empty one from "--monitor=".
        o.strMonitor = value;
    }
    // Names other than the four valued options reach here without error; the parser only passes
    // those four.
    return std::string();
}

} // namespace

bool IsMarkCount(int n)
{
    return n == 4 || n == 9 || n == 12 || n == 20 || n == 25;
}

OrientSettings ReadOrientSettings()
{
    OrientSettings s;
    CConfigXML cfg;
    // Without a readable config file every setting keeps its default.
    if (!cfg.Open(CONFIG_XML_PATH))
        return s;
    int port = s.nPort;
    // A port outside 1 to 65535 keeps the default.
    if (cfg.ReadInt("Global", "port", "num", &port, s.nPort) && port >= 1 && port <= 65535)
        s.nPort = port;
    int marks = s.nMarks;
    if (cfg.ReadInt("Global", "Orient", "marks", &marks, s.nMarks) && IsMarkCount(marks))
        s.nMarks = marks;
    char name[128] = "";
    if (cfg.ReadAttr("Global", "Monitor", "name", name, sizeof name))
        s.strMonitor = name;
    cfg.Close();
    return s;
}

OrientOptions ParseOrientOptions(const std::vector<std::string>& args, const OrientSettings& settings)
{
    OrientOptions o;
    o.nMarks = settings.nMarks;
    o.nPort = settings.nPort;
    o.strMonitor = settings.strMonitor;
    // Parsing stops at the first error, so the rest of the arguments are not checked.
    for (size_t i = 0; i < args.size() && o.strError.empty(); ++i) {
        std::string name, value;
        bool hasValue = false;
        SplitOption(args[i], name, value, hasValue);
        // "--sidekeys=1" matches no branch and is reported as an unknown option.
        if (name == "--sidekeys" && !hasValue) {
            o.bSideKeys = true;
        } else if ((name == "--help" || name == "-h") && !hasValue) {
            o.bHelp = true;
        } else if (TakesValue(name)) {
            if (!hasValue) {
                // A valued option at the end of the arguments with nothing after it is an error.
                if (i + 1 >= args.size()) {
                    o.strError = name + " needs a value";
                    break;
                }
                // The next argument is taken as the value whatever it is. "--monitor --idle" sets
                // the monitor to "--idle".
                value = args[++i];
            }
            o.strError = Apply(o, name, value);
        } else {
            o.strError = "unknown option \"" + args[i] + "\"";
        }
    }
    return o;
}

const char* OrientUsage()
{
    return "Usage: Orient_Run [--marks 4|9|12|20|25] [--sidekeys] [--idle SECONDS]\n"
           "                  [--monitor NAME] [--port N]\n"
           "Calibrates the board bound to the Slatewick driver: touch each mark as it is\n"
           "highlighted. --sidekeys calibrates the soft side keys (the two ends of each\n"
           "key strip). Esc, or no touch for the idle time (60 s), keeps the old calibration.\n";
}
