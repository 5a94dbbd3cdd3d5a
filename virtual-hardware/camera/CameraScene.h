// Synthetic pictures for the virtual camera: a textured background whose
// brightness follows the exposure, sensor noise, bright pen spots at
// positions a script gives per frame, and a large bright patch.
#ifndef SLATEWICK_VCAM_CAMERASCENE_H
#define SLATEWICK_VCAM_CAMERASCENE_H

#include <cstdint>
#include <functional>
#include <vector>

namespace vcam {

struct Spot {
    double x; // pixel centre, in camera pixels
    double y;
};

struct Patch {
    int x0, y0, x1, y1; // pixels [x0, x1) x [y0, y1)
    int luma;
};

// Pens seen in frame n of the scene (zero, one or two).
using PenScript = std::function<std::vector<Spot>(int frame)>;

class CameraScene {
public:
    // Texture luma runs from base to base + amplitude at the reference
    // exposure and scales linearly with the exposure.
    CameraScene& Texture(int base, int amplitude, int referenceExposure);
    CameraScene& Noise(int amplitude);
    // A pen spot: a Gaussian of this peak luma and width (pixels).
    CameraScene& PenShape(int peakLuma, double sigma);
    CameraScene& Pens(PenScript script);
    CameraScene& AddPatch(const Patch& patch);
    CameraScene& ClearPatches();

    // Frame n as YUYV; U and V stay 128 (a grey picture).
    void Render(int frame, int exposure, int width, int height, uint8_t* yuyv) const;
    std::vector<Spot> PensAt(int frame) const;

private:
    void BuildTexture(int width, int height) const;

    // The texture at the reference exposure, built on first use.
    mutable std::vector<double> m_Texture;
    mutable int m_nTextureWidth = 0;

    int m_nBase = 30;
    int m_nAmplitude = 20;
    int m_nReference = 0; // 0: the texture ignores the exposure
    int m_nNoise = 0;
    int m_nPeak = 400;
    double m_dSigma = 1.8;
    PenScript m_Pens;
    std::vector<Patch> m_Patches;
};

// A pen moving on a straight line from `from` to `to` in `frames` frames,
// then resting at `to`.
PenScript LinePath(Spot from, Spot to, int frames);
// Two scripts together.
PenScript Both(PenScript first, PenScript second);
// A pen that is seen and hidden by turns: runs of frames, the first run
// with the pen, and nothing after the last run.
PenScript Blinking(Spot at, std::vector<int> runs);

} // namespace vcam

#endif
