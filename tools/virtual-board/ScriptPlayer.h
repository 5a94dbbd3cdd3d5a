// Plays a board script: plug and unplug virtual boards, touches, keys and
// raw reports with delays, and checks that the program under test wrote.
#ifndef SLATEWICK_VBOARD_SCRIPTPLAYER_H
#define SLATEWICK_VBOARD_SCRIPTPLAYER_H

#include "VirtualUsb.h"

#include <functional>
#include <istream>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

class ScriptPlayer {
public:
    // `startProgram` is run by "start" (and before the first line that is
    // not "plug" when the script has no "start"); `stopProgram` by "stop".
    ScriptPlayer(vusb::VirtualUsb& bus, std::ostream& log);

    void SetProgramHooks(std::function<bool()> startProgram, std::function<void()> stopProgram);
    // Plays the script; false on the first bad line or failed expectation
    // (the message is logged with its line number).
    bool Play(std::istream& script);
    // Runs one line; false with `error` set when it fails.
    bool RunLine(const std::string& line, std::string& error);
    void Log(const std::string& text);

private:
    using Args = std::vector<std::string>;
    vusb::VirtualBoard* Board(Args& args, std::string& error);
    bool Plug(Args& args, std::string& error);
    bool Touch(const std::string& verb, Args& args, std::string& error);
    bool Drag(Args& args, std::string& error);
    bool Frame(Args& args, std::string& error);
    bool Report(Args& args, std::string& error);
    bool ExpectOutput(Args& args, std::string& error);
    bool StartOnce(std::string& error);
    void Watch(const std::string& name, vusb::VirtualBoard& board);

    vusb::VirtualUsb& m_bus;
    std::ostream& m_log;
    std::mutex m_logMutex;
    std::map<std::string, vusb::VirtualBoard*> m_boards;
    std::string m_lastBoard;
    std::map<std::string, size_t> m_seenOutputs;
    std::function<bool()> m_startProgram;
    std::function<void()> m_stopProgram;
    bool m_bStarted;
    long long m_startMs;
};

#endif
