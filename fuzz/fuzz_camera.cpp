// Camera frames through the spot finding and the pen-key rhythms. The input
// gives the settings (as CAMERSET may hold them), the watched region (any
// ints, as the work area may give them), then the frame and the background
// as runs of bytes placed into 320 x 240 RGB images, so a short input can
// put bright spots anywhere. The rhythm keys see each frame's pen verdict
// and then a run of frames the input spells out bit by bit.
#include "FuzzSupport.h"

#include "CRhythmKeys.h"
#include "SpotFinding.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

void Paint(fuzzsupport::Input& in, std::vector<unsigned char>& image, int runs)
{
    for (int i = 0; i < runs && in.Left() > 0; ++i) {
        const size_t at = (static_cast<size_t>(in.U16()) * 4) % image.size();
        const size_t len = in.Byte() + 1;
        const unsigned char value = in.Byte();
        for (size_t k = 0; k < len; ++k)
            image[(at + k * 3 + (k % 3)) % image.size()] = value;
        // Whole pixels too: three channels of one value.
        for (size_t k = 0; k < 3 * (len / 2); ++k)
            image[(at + k) % image.size()] = value;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::Input in(data, size);
    CamSettings s;
    s.nBkUpV = static_cast<int16_t>(in.U16());
    s.nNewV = static_cast<int16_t>(in.U16());
    s.nSqrV = static_cast<int8_t>(in.Byte());
    s.nSqrLtV = in.I32();
    s.nSqrPenVMax = in.I32();
    s.nSqrPenVMin = in.I32();
    s.nSqrPenHWV = in.I32();
    s.nKeyMax = static_cast<int8_t>(in.Byte());
    CamRegion region{in.I32(), in.I32(), in.I32(), in.I32()};
    if (in.Byte() & 1)
        region = CamRegion{kCamImgWidth, 0, 0, kCamImgHeight};
    const int maxBoxes = in.Byte() % 130;

    // Kept between runs (cleared each time): two fresh images per run would
    // cost more than the search itself.
    static std::vector<unsigned char> frame(kCamImgBytes);
    static std::vector<unsigned char> background(kCamImgBytes);
    std::fill(frame.begin(), frame.end(), 0);
    std::fill(background.begin(), background.end(), 0);
    Paint(in, background, in.Byte() % 8);
    Paint(in, frame, 64);

    (void)MeanBrightness(frame.data());
    AccumulateBackground(background.data(), frame.data(), s.nBkUpV);
    const CamRegion clamped = ClampRegion(region);
    std::vector<SpotBox> boxes(maxBoxes > 0 ? maxBoxes : 1);
    const int n = FindSpots(frame.data(), background.data(), clamped, s, boxes.data(), maxBoxes);
    if (n < 0 || n > maxBoxes)
        fuzzsupport::Fail("more boxes than room for them");
    CRhythmKeys rhythm;
    rhythm.SetKeyMax(s.nKeyMax);
    bool pen = false;
    for (int i = 0; i < n; ++i) {
        const SpotBox& b = boxes[i];
        if (b.xMin < clamped.xMin || b.xMax >= clamped.xMax || b.yMin < clamped.yMin ||
            b.yMax >= clamped.yMax)
            fuzzsupport::Fail("a box outside the region");
        (void)BoxArea(b);
        (void)IsLargeSpot(b, s);
        if (!IsPenSpot(b, s))
            continue;
        double x = -1, y = -1;
        Centroid(frame.data(), b, clamped, &x, &y);
        if (!std::isfinite(x) || !std::isfinite(y) || x < 0 || y < 0 || x > kCamImgWidth ||
            y > kCamImgHeight)
            fuzzsupport::Fail("a pen centre off the image");
        pen = true;
    }
    (void)rhythm.Track(pen);
    while (in.Left() > 0) {
        const uint8_t bits = in.Byte();
        for (int b = 0; b < 8; ++b)
            (void)rhythm.Track((bits >> b) & 1);
    }
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::Start();
    return 0;
}
