// The camera interface of camera boards: open a video device, wait for
// frames, convert the last frame and steer the camera's controls. The base
// does nothing and reports success; CameraV4L2 is the Linux camera.
#ifndef SLATEWICK_CCAMERABASE_H
#define SLATEWICK_CCAMERABASE_H

class CCameraBase {
public:
    CCameraBase() = default;
    virtual ~CCameraBase();
    CCameraBase(const CCameraBase&) = delete;
    CCameraBase& operator=(const CCameraBase&) = delete;

    // Converts the last frame into width x height pixels of R, G, B bytes.
    virtual void ConvertToRGB(unsigned char* out);
    // Writes the last frame's luma into all three bytes of each pixel.
    virtual void ConvertToGrey(unsigned char* out);
    virtual bool Open(const char* dev, int width, int height, int fps);
    virtual bool SetControl(unsigned index, int value);
    // Waits for the next frame, polling every pollUs, at most waitMs.
    virtual bool Capture(int pollUs, int waitMs);
    virtual int GetControlMin(unsigned index);
    virtual int GetControlMax(unsigned index);
    virtual int GetControlDefault(unsigned index);
};

#endif
