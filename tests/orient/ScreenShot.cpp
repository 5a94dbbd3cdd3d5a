/*
 * Captures the default X screen into a row-major array of 8-bit RGB pixels, then answers questions
 * about that copy: the mean position of pixels matching a predicate, and a PNG of a rectangle.
 * Grab must succeed before At, Centroid or SavePng are used, since all three index the stored
 * pixels by the stored width.
 */
#include "ScreenShot.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

namespace {

// The 8 bits of a channel given by `mask` in `pixel`.
uint8_t Channel(unsigned long pixel, unsigned long mask)
{
    // A zero mask would make the shift loop below run forever, so an absent channel reads as 0.
    if (!mask)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    // Scales the field to 0..255: a mask 0xF800 gives shift 11 and max 31, so a field of 16
    // becomes 16*255/31 = 131.
    const unsigned long max = mask >> shift;
    return static_cast<uint8_t>(((pixel & mask) >> shift) * 255 / max);
}

} // namespace

bool ScreenShot::Grab()
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return false;
    const int screen = DefaultScreen(dpy);
    const int w = DisplayWidth(dpy, screen);
    const int h = DisplayHeight(dpy, screen);
    XImage* img = XGetImage(dpy, RootWindow(dpy, screen), 0, 0, w, h, AllPlanes, ZPixmap);
    if (!img) {
        XCloseDisplay(dpy);
        return false;
    }
    // The size is stored only after XGetImage succeeds, so a failed Grab keeps any earlier
    // picture.
    m_nWidth = w;
    m_nHeight = h;
    m_px.assign(static_cast<size_t>(w) * h, Rgb{0, 0, 0});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned long p = XGetPixel(img, x, y);
            m_px[static_cast<size_t>(y) * w + x] = {Channel(p, img->red_mask),
                                                    Channel(p, img->green_mask),
                                                    Channel(p, img->blue_mask)};
        }
    XDestroyImage(img);
    XCloseDisplay(dpy);
    return true;
}

bool ScreenShot::Centroid(const std::function<bool(Rgb)>& match, int x0, int y0, int w, int h,
                          double& cx, double& cy, int* count) const
{
    double sx = 0, sy = 0;
    int n = 0;
    // The rectangle is cut at the right and bottom edges of the picture.
    for (int y = y0; y < y0 + h && y < m_nHeight; ++y)
        for (int x = x0; x < x0 + w && x < m_nWidth; ++x)
            if (match(At(x, y))) {
                sx += x;
                sy += y;
                ++n;
            }
    // The count is written even when nothing matches, so callers get 0 for an empty region.
    if (count)
        *count = n;
    if (n == 0)
        return false;
    cx = sx / n;
    cy = sy / n;
    return true;
}

bool ScreenShot::SavePng(const std::string& path, int x, int y, int w, int h) const
{
    if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > m_nWidth || y + h > m_nHeight)
        return false;
    std::vector<uint8_t> rgb;
    rgb.reserve(static_cast<size_t>(w) * h * 3);
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) {
            const Rgb p = At(i, j);
            rgb.insert(rgb.end(), {p.r, p.g, p.b});
        }
    // The simplified libpng writer needs a zeroed png_image with its version set; a row stride of
    // 0 means rows packed at width times 3 bytes.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}
