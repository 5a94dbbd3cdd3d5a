// Spot finding on RGB frames against the learned background.
#include "SpotFinding.h"

#include <algorithm>
#include <cstdlib>

namespace {

// MeanBrightness divides the total of all image bytes by this; the total is never negative, so the
// integer quotient is a truncation.
const int kBrightnessDivisor = 65280;
// The centre window reaches this far on each side of its middle pixel.
const int kHalfWindow = 9;
// Sizes the per-column and per-row sums in Centroid; a clipped window is never wider than this, so
// the indexes xx - x0 and yy - y0 stay below 19.
const int kWindow = 2 * kHalfWindow + 1;

// Ranges from 0 to 765.
int PixelSum(const unsigned char* p)
{
    return p[0] + p[1] + p[2];
}

// The pixel joins the first box whose bounds, widened by `near` on every side, contain it, and
// that box grows to include it; for example a box with x 10..12 and near 2 takes x = 14 and gets
// xMax 14. Boxes are never merged with each other, so two boxes can grow to overlap.
void JoinSpot(SpotBox* boxes, int* count, int maxBoxes, int x, int y, int near)
{
    for (int i = 0; i < *count; ++i) {
        SpotBox& b = boxes[i];
        if (x >= b.xMin - near && x <= b.xMax + near && y >= b.yMin - near &&
            y <= b.yMax + near) {
            b.xMin = std::min(b.xMin, x);
            b.xMax = std::max(b.xMax, x);
            b.yMin = std::min(b.yMin, y);
            b.yMax = std::max(b.yMax, y);
            return;
        }
    }
    // A new box is a single point (min equals max). When maxBoxes boxes already exist, the pixel
    // is dropped.
    if (*count < maxBoxes)
        boxes[(*count)++] = SpotBox{x, x, y, y};
}

// The middle of the window on one axis: the box centre moved so that the
// window lies inside [lo, hi); the lower bound wins when it cannot.
int WindowMiddle(int centre, int lo, int hi)
{
    // Example with hi 320: centre 315 becomes 310, and the window is 301..319.
    if (centre + kHalfWindow >= hi)
        centre = hi - kHalfWindow - 1;
    // Example with lo 0: centre 5 becomes 9, and the window is 0..18. This check runs last, so it
    // wins when the range is narrower than the window.
    if (centre - (kHalfWindow - 1) <= lo)
        centre = lo + kHalfWindow;
    return centre;
}

// Σ position x weight / Σ weight over one axis of the window.
double WeightedMean(const long long* sums, int first, int n, int fallback)
{
    // The fallback is returned when the window is all black or n is 0. Example: sums {0, 10, 30}
    // from first 100 give 4070 / 40 = 101.75.
    long long total = 0;
    long long moment = 0;
    for (int i = 0; i < n; ++i) {
        total += sums[i];
        moment += static_cast<long long>(first + i) * sums[i];
    }
    return total > 0 ? static_cast<double>(moment) / static_cast<double>(total) : fallback;
}

} // namespace

int MeanBrightness(const unsigned char* image)
{
    long long total = 0;
    for (int i = 0; i < kCamImgBytes; ++i)
        total += image[i];
    return static_cast<int>(total / kBrightnessDivisor);
}

void AccumulateBackground(unsigned char* background, const unsigned char* frame, int bkUpV)
{
    // The floor is clamped to what one channel byte can hold, but the test on the next line
    // compares against the unclamped bkUpV. The background only ever rises.
    const int floor = std::clamp(bkUpV, 0, 255);
    for (int i = 0; i < kCamImgBytes; i += 3) {
        // Example with bkUpV 40: the frame pixel (20, 15, 10) sums to 45, so each background
        // channel ends at least at 40. A hold of 0 imposes nothing.
        const int hold = PixelSum(frame + i) > bkUpV ? floor : 0;
        for (int c = i; c < i + 3; ++c)
            background[c] = static_cast<unsigned char>(
                std::max<int>(std::max(background[c], frame[c]), hold));
    }
}

// Each upper bound is clamped to be no lower than its lower bound, so an inverted region becomes
// empty. For example xMin 100 and xMax 50 become 100..100.
CamRegion ClampRegion(const CamRegion& region)
{
    CamRegion r;
    r.xMin = std::clamp(region.xMin, 0, kCamImgWidth);
    r.xMax = std::clamp(region.xMax, r.xMin, kCamImgWidth);
    r.yMin = std::clamp(region.yMin, 0, kCamImgHeight);
    r.yMax = std::clamp(region.yMax, r.yMin, kCamImgHeight);
    return r;
}

// The region's upper bounds are exclusive. The region must lie within the image, because pixels
// are read at row + x * 3 without checks. Boxes past the returned count are left as they were.
int FindSpots(const unsigned char* frame, const unsigned char* background,
              const CamRegion& region, const CamSettings& settings, SpotBox* boxes,
              int maxBoxes)
{
    int count = 0;
    for (int y = region.yMin; y < region.yMax; ++y) {
        const int row = y * kCamImgWidth * 3;
        for (int x = region.xMin; x < region.xMax; ++x) {
            const int at = row + x * 3;
            const int sum = PixelSum(frame + at);
            // Both tests are strict. A pixel darker than the background gives a negative lead and
            // fails.
            if (sum > settings.nNewV && sum - PixelSum(background + at) > settings.nBkUpV)
                JoinSpot(boxes, &count, maxBoxes, x, y, settings.nSqrV);
        }
    }
    return count;
}

// The extents are max - min, so a single-pixel box has area 0; x 10..14 by y 20..22 gives 4 * 2 =
// 8.
int BoxArea(const SpotBox& box)
{
    return (box.xMax - box.xMin) * (box.yMax - box.yMin);
}

bool IsLargeSpot(const SpotBox& box, const CamSettings& settings)
{
    return BoxArea(box) > settings.nSqrLtV;
}

// Both area bounds are exclusive. The squareness test compares the same max - min extents.
bool IsPenSpot(const SpotBox& box, const CamSettings& settings)
{
    const int area = BoxArea(box);
    const int w = box.xMax - box.xMin;
    const int h = box.yMax - box.yMin;
    return area > settings.nSqrPenVMin && area < settings.nSqrPenVMax &&
           std::abs(w - h) < settings.nSqrPenHWV;
}

// The window is centred on the box middle through WindowMiddle, then clipped to the region and the
// image. The pixel sums are added up per column and per row, and each axis gets its weighted mean.
// A dark or empty window falls back to the integer box middle.
void Centroid(const unsigned char* frame, const SpotBox& box, const CamRegion& region, double* x,
              double* y)
{
    const int cx = WindowMiddle((box.xMin + box.xMax) / 2, region.xMin, region.xMax);
    const int cy = WindowMiddle((box.yMin + box.yMax) / 2, region.yMin, region.yMax);
    // A region narrower than the window clips it.
    const int x0 = std::max({cx - kHalfWindow, region.xMin, 0});
    // The inclusive end is region.xMax - 1 because the region's bounds are exclusive.
    const int x1 = std::min({cx + kHalfWindow, region.xMax - 1, kCamImgWidth - 1});
    const int y0 = std::max({cy - kHalfWindow, region.yMin, 0});
    const int y1 = std::min({cy + kHalfWindow, region.yMax - 1, kCamImgHeight - 1});
    // These start at zero; only the first x1 - x0 + 1 entries are filled and read.
    long long columns[kWindow] = {};
    long long rows[kWindow] = {};
    for (int yy = y0; yy <= y1; ++yy) {
        const unsigned char* p = frame + (yy * kCamImgWidth + x0) * 3;
        for (int xx = x0; xx <= x1; ++xx, p += 3) {
            const int sum = PixelSum(p);
            columns[xx - x0] += sum;
            rows[yy - y0] += sum;
        }
    }
    *x = WeightedMean(columns, x0, std::max(0, x1 - x0 + 1), (box.xMin + box.xMax) / 2);
    *y = WeightedMean(rows, y0, std::max(0, y1 - y0 + 1), (box.yMin + box.yMax) / 2);
}
