// A processing thread's steps driven frame by frame on the test thread,
// against a virtual camera showing a scene.
#ifndef SLATEWICK_TESTS_SCENEFIXTURE_H
#define SLATEWICK_TESTS_SCENEFIXTURE_H

#include "CProcessImage.h"
#include "CameraV4L2.h"
#include "TestSupport.h"
#include "VirtualCamera.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

using PenRecord = std::array<int, 6>;
enum { X1, Y1, STATE1, X2, Y2, STATE2 };

// The surface: a dark wood texture that follows the exposure, some noise.
vcam::CameraScene Surface();

class SceneFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Steps until detection runs; false when it does not within maxFrames.
    bool RunSetUp(int maxFrames = 3000);
    void Show(const vcam::CameraScene& scene) { device->SetScene(scene); }
    // One frame through the processing; false when the camera gave none.
    bool Step() { return process->Step(); }
    std::vector<PenRecord> Drain();

    testsupport::TempHome home;
    std::unique_ptr<vcam::VirtualCamera> device;
    std::unique_ptr<CameraV4L2> camera;
    std::unique_ptr<CProcessImage> process;
};

#endif
