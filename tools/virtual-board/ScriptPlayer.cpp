/*
 * Runs a line-oriented script against a virtual USB bus. Each line is a verb with arguments that
 * plugs or unplugs boards, feeds them touches, frames or raw reports, waits, logs, or checks that
 * the program wrote output back. Play strips # comments and blank lines and hands each line to
 * RunLine, which dispatches to one handler per verb. Boards are kept by name in m_boards, and a
 * command without a name acts on m_lastBoard, the board last plugged or named. The program under
 * test starts through a hook at the first line that is not a plug, or at the end of the script if
 * no such line came.
 */
#include "ScriptPlayer.h"

#include "BoardTypes.h"
#include "UsbDescriptors.h"

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace {

long long NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::vector<std::string> Split(const std::string& line, char sep)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(line);
    if (sep == ' ') {
        // Splitting on spaces with >> folds runs of whitespace and drops leading and trailing
        // blanks, which the getline branch would keep as empty parts.
        while (in >> part)
            parts.push_back(part);
    } else {
        while (std::getline(in, part, sep))
            parts.push_back(part);
    }
    return parts;
}

bool ToInt(const std::string& text, int& value)
{
    char* end = nullptr;
    // Base 0 reads 0x1f as hex and 010 as octal 8. An empty text, or any character left after the
    // number, fails.
    long v = std::strtol(text.c_str(), &end, 0);
    if (text.empty() || *end)
        return false;
    value = (int)v;
    return true;
}

bool IsNumber(const std::string& text)
{
    int ignored;
    return ToInt(text, ignored);
}

} // namespace

ScriptPlayer::ScriptPlayer(vusb::VirtualUsb& bus, std::ostream& log)
    : m_bus(bus), m_log(log), m_bStarted(false), m_startMs(NowMs())
{
}

void ScriptPlayer::SetProgramHooks(std::function<bool()> startProgram,
                                   std::function<void()> stopProgram)
{
    m_startProgram = std::move(startProgram);
    m_stopProgram = std::move(stopProgram);
}

void ScriptPlayer::Log(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_logMutex);
    // Times are milliseconds since the player was built. The mutex keeps each line whole when the
    // board listeners set in Watch and the script both log.
    m_log << "[" << (NowMs() - m_startMs) << " ms] " << text << std::endl;
}

bool ScriptPlayer::Play(std::istream& script)
{
    std::string line;
    int number = 0;
    while (std::getline(script, line)) {
        ++number;
        size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        // A line left with only blanks, or only a comment, is skipped but still counted, so error
        // line numbers match the script.
        if (Split(line, ' ').empty())
            continue;
        std::string error;
        if (!RunLine(line, error)) {
            Log("script line " + std::to_string(number) + ": " + error);
            return false;
        }
    }
    std::string error;
    // A script that never reached a non-plug line still starts the program here; if that fails,
    // the error is logged and Play returns false.
    return StartOnce(error) || (Log(error), false);
}

bool ScriptPlayer::StartOnce(std::string& error)
{
    if (m_bStarted || !m_startProgram)
        return true;
    // The flag is set before the hook runs, so a program that fails to start is not tried again.
    m_bStarted = true;
    Log("start");
    if (m_startProgram())
        return true;
    error = "the program cannot be started";
    return false;
}

vusb::VirtualBoard* ScriptPlayer::Board(Args& args, std::string& error)
{
    std::string name = m_lastBoard;
    // The first argument is taken as a name only if m_boards holds a board by that name; otherwise
    // it stays as a coordinate or other argument.
    if (!args.empty() && m_boards.count(args[0])) {
        name = args[0];
        args.erase(args.begin());
    }
    auto it = m_boards.find(name);
    if (it == m_boards.end()) {
        error = "no board plugged";
        return nullptr;
    }
    m_lastBoard = name;
    return it->second;
}

void ScriptPlayer::Watch(const std::string& name, vusb::VirtualBoard& board)
{
    board.SetListener([this, name](const std::string& kind, const vusb::Bytes& data) {
        Log(kind + " " + name + ": " + vusb::Hex(data));
    });
}

// plug TYPE [as NAME] [bus N] [quiet]
bool ScriptPlayer::Plug(Args& args, std::string& error)
{
    if (args.empty() || !vusb::FindBoardType(args[0])) {
        error = "plug needs a board type:";
        for (const std::string& n : vusb::BoardTypeNames())
            error += " " + n;
        return false;
    }
    const vusb::BoardType& type = *vusb::FindBoardType(args[0]);
    // A second board of a type whose name is already taken gets the number of entries in m_boards
    // appended, so the type name followed by 1 when one board is held.
    std::string name = type.name + (m_boards.count(type.name) ? std::to_string(m_boards.size()) : "");
    vusb::PlugOptions options;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "as" && i + 1 < args.size()) {
            name = args[++i];
        } else if (args[i] == "bus" && i + 1 < args.size() && ToInt(args[i + 1], options.bus)) {
            ++i;
        } else if (args[i] == "quiet") {
            options.announce = false;
        } else {
            error = "unknown plug option " + args[i];
            return false;
        }
    }
    vusb::VirtualBoard& board = m_bus.Plug(type, options);
    // An existing entry with the same name is replaced, and the old board can no longer be reached
    // by that name.
    m_boards[name] = &board;
    m_lastBoard = name;
    Watch(name, board);
    Log("plugged " + name + " (" + type.name + ") at " + board.InterfaceDevPath());
    return true;
}

// down|move [NAME] X Y; up [NAME]; size [NAME] W H; key [NAME] X Y down|up
bool ScriptPlayer::Touch(const std::string& verb, Args& args, std::string& error)
{
    vusb::VirtualBoard* board = Board(args, error);
    if (!board)
        return false;
    int a = 0, b = 0;
    // two says the first two arguments are integers; each verb below also checks the total
    // argument count.
    bool two = args.size() >= 2 && ToInt(args[0], a) && ToInt(args[1], b);
    if (verb == "up" && args.empty()) {
        board->Up();
    } else if (verb == "key" && two && args.size() == 3 && (args[2] == "down" || args[2] == "up")) {
        board->Key(a, b, args[2] == "down");
    } else if (two && args.size() == 2 && verb != "up" && verb != "key") {
        if (verb == "down") board->Down(a, b);
        else if (verb == "move") board->Move(a, b);
        else board->SetContactSize(a, b);
    } else {
        error = "bad arguments for " + verb;
        return false;
    }
    return true;
}

// drag [NAME] X1 Y1 X2 Y2 STEPS MS: the touching contact moves in STEPS
// reports, MS apart, along the line to (X2, Y2). A drag that stays on one
// point is a still press held for STEPS reports.
bool ScriptPlayer::Drag(Args& args, std::string& error)
{
    vusb::VirtualBoard* board = Board(args, error);
    if (!board)
        return false;
    int v[6] = {};
    bool ok = args.size() == 6;
    for (size_t i = 0; ok && i < 6; ++i)
        ok = ToInt(args[i], v[i]);
    if (!ok || v[4] < 1 || v[4] > 100000 || v[5] < 0) {
        error = "drag needs X1 Y1 X2 Y2 STEPS MS (STEPS 1 to 100000)";
        return false;
    }
    // The sleep comes before each move, so the first report goes out MS after the command and (X1,
    // Y1) itself is never sent. The last step, where i equals STEPS, lands exactly on (X2, Y2).
    for (int i = 1; i <= v[4]; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(v[5]));
        // The product is taken in long long because 100000 steps times a span of 30000 would pass
        // the range of int.
        long long x = v[0] + (long long)(v[2] - v[0]) * i / v[4];
        long long y = v[1] + (long long)(v[3] - v[1]) * i / v[4];
        board->Move((int)x, (int)y);
    }
    return true;
}

// frame [NAME] id:x:y[:w:h[:up]] ...
bool ScriptPlayer::Frame(Args& args, std::string& error)
{
    vusb::VirtualBoard* board = Board(args, error);
    if (!board)
        return false;
    std::vector<vusb::Contact> contacts;
    for (const std::string& spec : args) {
        std::vector<std::string> f = Split(spec, ':');
        vusb::Contact c;
        int* fields[] = {&c.id, &c.x, &c.y, &c.width, &c.height};
        bool ok = f.size() >= 3 && f.size() <= 6;
        // Only the first five fields are numbers; with three fields, width and height keep the
        // Contact's own values.
        for (size_t i = 0; ok && i < f.size() && i < 5; ++i)
            ok = ToInt(f[i], *fields[i]);
        if (ok && f.size() == 6)
            ok = f[5] == "up";
        if (!ok) {
            error = "bad contact " + spec + " (id:x:y[:w:h[:up]])";
            return false;
        }
        // A sixth field, which must be up, makes the contact lifted.
        c.touching = f.size() < 6;
        contacts.push_back(c);
    }
    board->Frame(contacts);
    return true;
}

// report [NAME] HEX...   (bytes as hex pairs, spaces allowed)
bool ScriptPlayer::Report(Args& args, std::string& error)
{
    vusb::VirtualBoard* board = Board(args, error);
    if (!board)
        return false;
    std::string hex;
    // The arguments are joined first, so 01 02 0a and 01020a give the same three bytes. An odd
    // digit count ends in a one-character pair, which fails.
    for (const std::string& a : args)
        hex += a;
    vusb::Bytes bytes;
    for (size_t i = 0; i + 1 < hex.size() + 1 && i < hex.size(); i += 2) {
        char* end = nullptr;
        std::string two = hex.substr(i, 2);
        long v = std::strtol(two.c_str(), &end, 16);
        if (two.size() != 2 || *end) {
            error = "bad hex " + two;
            return false;
        }
        bytes.push_back((uint8_t)v);
    }
    if (bytes.empty()) {
        error = "empty report";
        return false;
    }
    board->QueueReport(bytes);
    return true;
}

// expect-output [NAME] MS: the program writes a new output report within MS.
bool ScriptPlayer::ExpectOutput(Args& args, std::string& error)
{
    vusb::VirtualBoard* board = Board(args, error);
    int ms = 0;
    if (!board || args.size() != 1 || !ToInt(args[0], ms)) {
        if (error.empty())
            error = "expect-output needs a time in ms";
        return false;
    }
    // Outputs are counted per board name, keyed by the board Board just chose; a new entry starts
    // at 0.
    size_t& seen = m_seenOutputs[m_lastBoard];
    if (!board->WaitForOutputs(seen + 1, ms)) {
        error = "no output from the program within " + args[0] + " ms";
        return false;
    }
    // Catching up to all outputs so far means several outputs written during one wait satisfy only
    // this one expect.
    seen = board->Outputs().size();
    return true;
}

bool ScriptPlayer::RunLine(const std::string& line, std::string& error)
{
    Args args = Split(line, ' ');
    std::string verb = args[0];
    args.erase(args.begin());
    if (verb == "plug")
        return Plug(args, error);
    // plug is handled before the start so boards can be present when the program comes up. Every
    // other verb, even an unknown one, starts the program first.
    if (!StartOnce(error))
        return false;
    int ms = 0;
    if (verb == "start")
        return true;
    if (verb == "wait" && args.size() == 1 && ToInt(args[0], ms) && ms >= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return true;
    }
    if (verb == "down" || verb == "move" || verb == "up" || verb == "size" || verb == "key")
        return Touch(verb, args, error);
    if (verb == "drag")
        return Drag(args, error);
    if (verb == "frame")
        return Frame(args, error);
    if (verb == "report")
        return Report(args, error);
    if (verb == "expect-output")
        return ExpectOutput(args, error);
    if (verb == "unplug") {
        vusb::VirtualBoard* board = Board(args, error);
        if (board) {
            m_bus.Unplug(*board);
            Log("unplugged " + m_lastBoard);
        }
        return board != nullptr;
    }
    if (verb == "stop") {
        if (m_stopProgram)
            m_stopProgram();
        return true;
    }
    if (verb == "log") {
        const size_t text = line.find("log") + 3;
        // Keeps the rest of the line after log and one separator unchanged, inner spacing
        // included.
        Log(text < line.size() ? line.substr(text + 1) : std::string());
        return true;
    }
    error = "unknown command " + verb + (IsNumber(verb) ? " (missing verb?)" : "");
    return false;
}
