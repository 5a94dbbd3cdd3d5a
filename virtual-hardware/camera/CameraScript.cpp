// Reading the virtual camera's scripts and playing their pen timelines.
#include "CameraScript.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace vcam {

namespace {

// These limits bound each number a script may give.
const double kReach = 10000;    // positions beyond this many pixels are refused
const int kMaxFrames = 100000;  // per move and per run
const size_t kMaxMoves = 1000;
const size_t kMaxRuns = 64;

// One whitespace-separated line, read number by number.
class Words {
public:
    explicit Words(const std::string& line) : m_in(line) {}

    bool Word(std::string& out) { return static_cast<bool>(m_in >> out); }
    // Consumes the next word and is true only when none is left, so trailing words make a line
    // fail.
    bool AtEnd()
    {
        std::string rest;
        return !(m_in >> rest);
    }
    bool Number(double lo, double hi, double& out)
    {
        std::string w;
        return Word(w) && NumberOf(w, lo, hi, out);
    }
    static bool NumberOf(const std::string& w, double lo, double hi, double& out)
    {
        // The character filter comes first, so strtod never sees words such as "inf", "nan" or
        // "0x10".
        if (w.find_first_not_of("0123456789+-.eE") != std::string::npos)
            return false;
        char* end = nullptr;
        errno = 0;
        const double v = std::strtod(w.c_str(), &end);
        // A partly read word such as "1e" leaves `end` on the 'e' and is refused. errno catches
        // values that overflow.
        if (end == w.c_str() || *end != '\0' || errno != 0 || !std::isfinite(v) || v < lo ||
            v > hi)
            return false;
        out = v;
        return true;
    }
    // The range is checked as a double and integrality afterwards, so "3.0" gives 3 and "2.5" is
    // refused.
    bool Int(int lo, int hi, int& out)
    {
        double v;
        if (!Number(lo, hi, v) || v != std::floor(v))
            return false;
        out = static_cast<int>(v);
        return true;
    }
    bool Point(Spot& out) { return Number(-kReach, kReach, out.x) && Number(-kReach, kReach, out.y); }

private:
    std::istringstream m_in;
};

bool ParseMove(const std::string& word, Words& w, PenMove& move, std::string& why)
{
    // The move is reset first, so fields its kind does not use stay zero. Any word that is not
    // rest, hold or line is read as blink, because ParseLine has already filtered the words.
    move = PenMove{PenMove::REST, {0, 0}, {0, 0}, 0, {}};
    bool ok;
    if (word == "rest") {
        ok = w.Int(1, kMaxFrames, move.frames);
    } else if (word == "hold") {
        move.kind = PenMove::HOLD;
        ok = w.Point(move.from) && w.Int(1, kMaxFrames, move.frames);
        // A hold is stored with `to` equal to `from`.
        move.to = move.from;
    } else if (word == "line") {
        move.kind = PenMove::LINE;
        ok = w.Point(move.from) && w.Point(move.to) && w.Int(1, kMaxFrames, move.frames);
    } else {
        move.kind = PenMove::BLINK;
        ok = w.Point(move.from);
        std::string item;
        // Blink takes every remaining word as a run, so it needs no end check. It fails on a 65th
        // run or on a word that is not an integer of 1 to 100000.
        while (ok && w.Word(item)) {
            double run = 0;
            ok = move.runs.size() < kMaxRuns && Words::NumberOf(item, 1, kMaxFrames, run) &&
                 run == std::floor(run);
            if (ok)
                move.runs.push_back(static_cast<int>(run));
        }
        ok = ok && !move.runs.empty();
        if (!ok)
            why = "blink needs X Y and 1 to 64 runs of 1 to 100000 frames";
        return ok;
    }
    if (!ok || !w.AtEnd())
        why = word + ": positions within 10000 pixels and 1 to 100000 frames expected";
    // The caller passes an empty `why`, so an empty `why` here means the move was read whole.
    return ok && why.empty();
}

bool ParseLine(const std::string& line, CameraScript& s, std::string& why)
{
    Words w(line);
    std::string word;
    // Blank lines and lines whose first word starts with '#' are skipped. A successful Word is
    // never empty, so word[0] exists.
    if (!w.Word(word) || word[0] == '#')
        return true;
    if (word == "surface") {
        // Fields may be partly written before a later number fails. The whole partly read script
        // is then dropped by ParseCameraScript.
        if (w.Int(0, 255, s.base) && w.Int(0, 255, s.amplitude) && w.Int(0, 5000, s.reference) &&
            w.Int(0, 64, s.noise) && w.AtEnd())
            return true;
        why = "surface needs BASE AMPLITUDE (0-255) REFERENCE (0-5000) NOISE (0-64)";
        return false;
    }
    if (word == "pen") {
        if (w.Int(1, 2000, s.peak) && w.Number(0.3, 20, s.sigma) && w.AtEnd())
            return true;
        why = "pen needs PEAK (1-2000) SIGMA (0.3-20)";
        return false;
    }
    if (word == "unplugged") {
        s.unplugged = w.AtEnd();
        if (!s.unplugged)
            why = "unplugged takes nothing";
        return s.unplugged;
    }
    if (word != "rest" && word != "hold" && word != "line" && word != "blink") {
        why = "unknown word '" + word + "'";
        return false;
    }
    // Count limits are checked before parsing, so the 1001st move is refused whatever it says.
    if (s.moves.size() >= kMaxMoves) {
        why = "more than 1000 moves";
        return false;
    }
    PenMove move;
    if (!ParseMove(word, w, move, why))
        return false;
    s.moves.push_back(move);
    return true;
}

} // namespace

int PenMove::Length() const
{
    // A blink lasts as long as all its runs together, for example 3 + 2 = 5 frames.
    if (kind != BLINK)
        return frames;
    int n = 0;
    for (int r : runs)
        n += r;
    return n;
}

int CameraScript::Length() const
{
    int n = 0;
    for (const PenMove& m : moves)
        n += m.Length();
    return n;
}

CameraScene CameraScript::Scene() const
{
    CameraScene scene;
    scene.Texture(base, amplitude, reference).Noise(noise).PenShape(peak, sigma);
    // The moves are copied into the closure, so the scene does not depend on this script living
    // on. No patches are added.
    std::vector<PenMove> timeline = moves;
    scene.Pens([timeline](int n) { return PensOfMoves(timeline, n); });
    return scene;
}

std::vector<Spot> PensOfMoves(const std::vector<PenMove>& moves, int frame)
{
    // Each passed move's length is subtracted, so `frame` becomes an offset within its move. With
    // rest 5 then hold 10, frame 7 is offset 2 of the hold. Past the last move there is no pen.
    for (const PenMove& m : moves) {
        const int length = m.Length();
        if (frame >= length) {
            frame -= length;
            continue;
        }
        switch (m.kind) {
        case PenMove::REST:
            return {};
        case PenMove::HOLD:
            return {m.from};
        case PenMove::LINE:
            // The offset never reaches m.frames here, so a 4-frame line shows t 0, 0.25, 0.5 and
            // 0.75 and never lands on `to`.
            return LinePath(m.from, m.to, m.frames)(frame);
        case PenMove::BLINK:
            return Blinking(m.from, m.runs)(frame);
        }
    }
    return {};
}

bool ParseCameraScript(const std::string& text, CameraScript& script, std::string& error)
{
    // Lines are read into a fresh script and copied out only when every line parsed, which leaves
    // `script` untouched on failure.
    CameraScript read;
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::string why;
        if (!ParseLine(line, read, why)) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
    }
    script = read;
    return true;
}

} // namespace vcam
