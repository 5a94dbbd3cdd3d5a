// What a virtual camera in another process shows, as a few lines of text:
// the surface, then the pen's moves one after another. After the last move
// the pen is gone.
//
//     # comment
//     surface BASE AMPLITUDE REFERENCE NOISE   texture and noise (20 30 156 2)
//     pen PEAK SIGMA                           spot brightness and width
//     rest FRAMES                              no pen
//     hold X Y FRAMES                          the pen stays at (X, Y)
//     line X0 Y0 X1 Y1 FRAMES                  the pen moves from one point to
//                                              the other, one step a frame
//     blink X Y RUN...                         the pen is seen and hidden by
//                                              turns (frames per run)
//     unplugged                                the camera is gone: every
//                                              request fails with ENODEV
//
// Positions are camera pixels; numbers are decimal. A script with a line it
// cannot read is refused as a whole, with the line's number and why.
#ifndef SLATEWICK_VCAM_CAMERASCRIPT_H
#define SLATEWICK_VCAM_CAMERASCRIPT_H

#include "CameraScene.h"

#include <string>
#include <vector>

namespace vcam {

// One stretch of the pen's timeline.
struct PenMove {
    enum Kind { REST, HOLD, LINE, BLINK } kind;
    Spot from;
    Spot to;
    int frames;            // REST, HOLD, LINE
    std::vector<int> runs; // BLINK
    int Length() const;
};

struct CameraScript {
    int base = 20;
    int amplitude = 30;
    int reference = 156;
    int noise = 2;
    int peak = 400;
    double sigma = 1.8;
    std::vector<PenMove> moves;
    bool unplugged = false;

    // The scene these lines describe.
    CameraScene Scene() const;
    // Frames until the last move has ended.
    int Length() const;
};

// Reads a script; false, with `error` as "line N: why", when a line cannot
// be used (the script is then left as it was).
bool ParseCameraScript(const std::string& text, CameraScript& script, std::string& error);

// The pens at frame n of a timeline of moves.
std::vector<Spot> PensOfMoves(const std::vector<PenMove>& moves, int frame);

} // namespace vcam

#endif
