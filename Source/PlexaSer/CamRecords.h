// What the camera processing hands to the camera device: one detection
// record per pen frame, or a marker record filled entirely with one byte
// (the two pen-key patterns and the release), and the settings of the
// processing read from the CAMERSET element of the camera board's section.
#ifndef SLATEWICK_CAMRECORDS_H
#define SLATEWICK_CAMRECORDS_H

// The processing works on frames of this size, 3 bytes per pixel.
const int kCamImgWidth = 320;
const int kCamImgHeight = 240;
const int kCamImgBytes = kCamImgWidth * kCamImgHeight * 3;

// Up to two pen spots of one frame, in camera pixels.
struct CamDetection {
    double dAx;
    double dAy;
    double dBx;
    double dBy;
    unsigned char bValidA;
    unsigned char bValidB;
};

// Marker bytes: the front and back pen-key patterns and a release.
const unsigned char kMarkerFrontKey = 0x08;
const unsigned char kMarkerBackKey = 0x09;
const unsigned char kMarkerRelease = 0x07;

// A record with every byte, padding included, set to `value`.
CamDetection MakeMarker(unsigned char value);
// A record of zero bytes: no spot.
CamDetection EmptyDetection();
bool IsMarker(const CamDetection& record, unsigned char value);

// A box around the pixels of one bright spot, bounds included.
struct SpotBox {
    int xMax;
    int xMin;
    int yMin;
    int yMax;
};

// The watched part of the image: [xMin, xMax) x [yMin, yMax).
struct CamRegion {
    int xMax;
    int xMin;
    int yMin;
    int yMax;
};

struct CamSettings {
    int nBkUpV = 150;     // a spot pixel's lead over the background's sum
    int nNewV = 400;      // a spot pixel's least sum
    int nSqrV = 8;        // how near a box a pixel must be to join it
    int nSqrLtV = 500;    // larger box areas are large spots
    int nSqrPenVMax = 400; // pen box areas lie below this
    int nSqrPenVMin = 3;  // and above this
    int nSqrPenHWV = 5;   // and width and height differ by less than this
    int nBkUdV = 40;      // frames a large spot may stay before relearning
    int nBkAreaV = 30;    // how far a staying large spot's edges may move
    int nPtNum = 2;       // pens the board is made for
    int nKeyMax = 38;     // a key pattern's last gap is shorter than this
    int nExposure = -7;   // exposure exponent: 10000 x 2^e
    int nBright = 60;
    int nContrast = 85;
    int nGain = 100;
    int nExpCount = 80;   // set-up frames before detection
};

#endif
