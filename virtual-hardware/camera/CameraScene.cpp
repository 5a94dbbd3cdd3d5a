// Rendering of the virtual camera's scenes.
#include "CameraScene.h"

#include <algorithm>
#include <cmath>

namespace vcam {

namespace {

// Spots are drawn this far around their centre.
const int kSpotReach = 6;

// A fixed pseudo-random value per pixel and frame.
uint32_t Hash(uint32_t a, uint32_t b, uint32_t c)
{
    // Multiplies each input by its own constant and xors the three products, then folds high bits
    // down twice so that the low byte callers keep depends on all three inputs. The same inputs
    // always give the same value.
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

} // namespace

// Like every setter here, returns the scene so that calls can be chained, as CameraScript::Scene
// does.
CameraScene& CameraScene::Texture(int base, int amplitude, int referenceExposure)
{
    m_nBase = base;
    m_nAmplitude = amplitude;
    m_nReference = referenceExposure;
    return *this;
}

CameraScene& CameraScene::Noise(int amplitude)
{
    m_nNoise = amplitude;
    return *this;
}

CameraScene& CameraScene::PenShape(int peakLuma, double sigma)
{
    m_nPeak = peakLuma;
    m_dSigma = sigma;
    return *this;
}

CameraScene& CameraScene::Pens(PenScript script)
{
    m_Pens = std::move(script);
    return *this;
}

CameraScene& CameraScene::AddPatch(const Patch& patch)
{
    m_Patches.push_back(patch);
    return *this;
}

CameraScene& CameraScene::ClearPatches()
{
    m_Patches.clear();
    return *this;
}

// With no script set, the scene never has pens and this returns an empty list.
std::vector<Spot> CameraScene::PensAt(int frame) const
{
    return m_Pens ? m_Pens(frame) : std::vector<Spot>();
}

void CameraScene::BuildTexture(int width, int height) const
{
    // The cached texture is reused while width and total size match. For example, a second 640x480
    // frame reuses it, and a switch to 320x240 rebuilds it.
    if (m_nTextureWidth == width && m_Texture.size() == static_cast<size_t>(width) * height)
        return;
    m_Texture.resize(static_cast<size_t>(width) * height);
    m_nTextureWidth = width;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Wood-like stripes with a finer grain on top.
            const double stripes = 0.5 + 0.5 * std::sin(x * 0.21 + 3.0 * std::sin(y * 0.05));
            // Seed 0 makes the grain fixed per pixel and different from the per-frame noise. The
            // low byte over 255 lies in 0..1, like the stripes, so the weighted sum below stays in
            // 0..1.
            const double grain = (Hash(x, y, 0) & 0xFF) / 255.0;
            m_Texture[y * width + x] = 0.7 * stripes + 0.3 * grain;
        }
    }
}

void CameraScene::Render(int frame, int exposure, int width, int height, uint8_t* yuyv) const
{
    BuildTexture(width, height);
    // Example: reference 156 and exposure 312 give scale 2, so base 30 and amplitude 20 give luma
    // 60..100. With reference 0 the scale stays 1.
    const double scale = m_nReference > 0 ? static_cast<double>(exposure) / m_nReference : 1.0;
    // Luma is kept in int so patches and spots can add past 255 before the clamp at the end.
    std::vector<int> luma(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int v = static_cast<int>((m_nBase + m_nAmplitude * m_Texture[y * width + x]) * scale);
            if (m_nNoise > 0)
                v += static_cast<int>(Hash(x, y, frame + 1) % (2 * m_nNoise + 1)) - m_nNoise;
            luma[y * width + x] = v;
        }
    }
    // Rectangles are clipped to the frame, and max means a patch only brightens pixels, never
    // darkens them.
    for (const Patch& p : m_Patches) {
        for (int y = std::max(0, p.y0); y < std::min(height, p.y1); ++y)
            for (int x = std::max(0, p.x0); x < std::min(width, p.x1); ++x)
                luma[y * width + x] = std::max(luma[y * width + x], p.luma);
    }
    const double twoSigma2 = 2.0 * m_dSigma * m_dSigma;
    for (const Spot& s : PensAt(frame)) {
        // The window is centred on the rounded position, but the distance below uses the exact
        // one, so a spot at x 10.4 is brighter at 10 than at 11.
        const int cx = static_cast<int>(std::lround(s.x));
        const int cy = static_cast<int>(std::lround(s.y));
        // The window is 13 by 13 pixels, clipped to the frame. A spot wholly outside the frame
        // leaves the loop bounds empty and draws nothing.
        for (int y = std::max(0, cy - kSpotReach); y <= std::min(height - 1, cy + kSpotReach); ++y)
            for (int x = std::max(0, cx - kSpotReach); x <= std::min(width - 1, cx + kSpotReach);
                 ++x) {
                const double d2 = (x - s.x) * (x - s.x) + (y - s.y) * (y - s.y);
                // Spots add, so overlapping pens sum. With peak 400 and sigma 1.8, a pixel 1.8 px
                // away gets 400 × exp(-0.5) ≈ 242.
                luma[y * width + x] += static_cast<int>(m_nPeak * std::exp(-d2 / twoSigma2));
            }
    }
    // Each pixel takes two bytes, luma then a chroma byte, so `yuyv` must hold 2 × width × height
    // bytes.
    for (size_t i = 0; i < luma.size(); ++i) {
        yuyv[2 * i] = static_cast<uint8_t>(std::clamp(luma[i], 0, 255));
        yuyv[2 * i + 1] = 128;
    }
}

PenScript LinePath(Spot from, Spot to, int frames)
{
    return [from, to, frames](int n) {
        // For frames <= 0 the pen sits at `to` at once. For a move from (0,0) to (10,0) in 5
        // frames, frame 2 gives t 0.4 and x 4. From frame 5 on, t stays 1.
        const double t = frames > 0 ? std::min(1.0, static_cast<double>(n) / frames) : 1.0;
        return std::vector<Spot>{{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}};
    };
}

PenScript Both(PenScript first, PenScript second)
{
    // Copies of both scripts are captured, and the first script's spots come first in the result.
    return [first, second](int n) {
        std::vector<Spot> spots = first(n);
        std::vector<Spot> more = second(n);
        spots.insert(spots.end(), more.begin(), more.end());
        return spots;
    };
}

PenScript Blinking(Spot at, std::vector<int> runs)
{
    return [at, runs](int n) {
        // Runs are laid end to end: runs {3,2} show the pen in frames 0-2, hide it in 3-4, and
        // leave nothing from frame 5 on. An even index means a shown run.
        int start = 0;
        for (size_t i = 0; i < runs.size(); ++i) {
            if (n < start + runs[i])
                return i % 2 == 0 ? std::vector<Spot>{at} : std::vector<Spot>();
            start += runs[i];
        }
        return std::vector<Spot>();
    };
}

} // namespace vcam
