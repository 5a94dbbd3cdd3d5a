// The per-frame image work of the camera processing, as functions of the
// images alone: brightness, background learning, the bright spots that are
// not background, and the sub-pixel centre of a pen spot. Images are
// kCamImgWidth x kCamImgHeight pixels of R, G, B; a pixel's "sum" is
// R + G + B.
#ifndef SLATEWICK_SPOTFINDING_H
#define SLATEWICK_SPOTFINDING_H

#include "CamRecords.h"

// Sum of all pixel sums / 65280, truncated.
int MeanBrightness(const unsigned char* image);

// Keeps the brightest value seen per channel; pixels of a frame brighter
// than bkUpV (sum) are held at bkUpV per channel or more.
void AccumulateBackground(unsigned char* background, const unsigned char* frame, int bkUpV);

// The region limited to the image; an empty region stays empty.
CamRegion ClampRegion(const CamRegion& region);

// Boxes the spot pixels of the region (sum > NewV and more than BkUpV above
// the background's sum) into at most maxBoxes boxes, in scan order; a pixel
// within SqrV of a box joins the first such box. Pixels that would open a
// box beyond maxBoxes are left out. Returns the number of boxes.
int FindSpots(const unsigned char* frame, const unsigned char* background,
              const CamRegion& region, const CamSettings& settings, SpotBox* boxes,
              int maxBoxes);

int BoxArea(const SpotBox& box);
bool IsLargeSpot(const SpotBox& box, const CamSettings& settings);
bool IsPenSpot(const SpotBox& box, const CamSettings& settings);

// The weighted centre of the 19 x 19 window around the box centre, moved
// to lie inside the region and clipped to it where the region is smaller.
void Centroid(const unsigned char* frame, const SpotBox& box, const CamRegion& region, double* x,
              double* y);

#endif
