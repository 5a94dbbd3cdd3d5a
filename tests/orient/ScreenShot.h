// A picture of the X screen taken with XGetImage, for tests that look at
// what a program drew: where pixels of a colour lie, and a PNG copy.
#ifndef SLATEWICK_TESTS_SCREENSHOT_H
#define SLATEWICK_TESTS_SCREENSHOT_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ScreenShot {
public:
    struct Rgb {
        uint8_t r, g, b;
    };

    // Takes the whole default screen of the default display; false without one.
    bool Grab();

    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    Rgb At(int x, int y) const { return m_px[static_cast<size_t>(y) * m_nWidth + x]; }

    // Centre of the pixels for which `match` holds, inside the rectangle
    // (x, y, w, h); false when there are none.
    bool Centroid(const std::function<bool(Rgb)>& match, int x, int y, int w, int h, double& cx,
                  double& cy, int* count = nullptr) const;
    bool Centroid(const std::function<bool(Rgb)>& match, double& cx, double& cy,
                  int* count = nullptr) const
    {
        return Centroid(match, 0, 0, m_nWidth, m_nHeight, cx, cy, count);
    }

    // Writes the part (x, y, w, h) as an RGB PNG file.
    bool SavePng(const std::string& path, int x, int y, int w, int h) const;
    bool SavePng(const std::string& path) const { return SavePng(path, 0, 0, m_nWidth, m_nHeight); }

private:
    int m_nWidth = 0;
    int m_nHeight = 0;
    std::vector<Rgb> m_px;
};

#endif
