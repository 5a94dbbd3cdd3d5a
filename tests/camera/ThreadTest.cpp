// The processing thread running on its own while the work thread's side
// reads pen records and moves the watched region.
#include "CProcessImage.h"
#include "CameraV4L2.h"
#include "TestSupport.h"
#include "VirtualCamera.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace {

TEST(CameraThread, PenRecordsReachTheReaderWhileTheRegionChanges)
{
    testsupport::TempHome home;
    home.Enter();
    vcam::CameraOptions options;
    options.frameIntervalUs = 2000;
    vcam::VirtualCamera device(options);
    vcam::CameraScene scene;
    scene.Texture(20, 30, 156).Noise(2);
    device.SetScene(scene);
    CameraV4L2 camera(&device);
    ASSERT_TRUE(camera.Open("/dev/null", 320, 240, 90));

    CProcessImage* process = new CProcessImage(&camera, wxTHREAD_JOINABLE);
    ASSERT_EQ(process->Create(), wxTHREAD_NO_ERROR);
    ASSERT_EQ(process->Run(), wxTHREAD_NO_ERROR);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!process->IsDetecting() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(process->IsDetecting());

    // A pen along y = 120 from x = 40 to 280, then lifted.
    scene.Pens([](int n) {
        return n < 120 ? std::vector<vcam::Spot>{{40.0 + 2.0 * n, 120.4}} : std::vector<vcam::Spot>();
    });
    device.SetScene(scene);
    int down = 0;
    int released = 0;
    int turn = 0;
    int out[6];
    while (released == 0 && std::chrono::steady_clock::now() < deadline) {
        // The region flips between the whole image and its left part; spots
        // stay inside it either way.
        if (++turn % 50 == 0)
            process->SetRegion(turn % 100 ? 320 : 300, 0, 0, 240);
        if (!process->ReadPen(out)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        if (out[2] == 1) {
            ++down;
            EXPECT_NEAR(out[1] / 10.0, 120.4, 0.5);
            EXPECT_GE(out[0], 395);
            EXPECT_LE(out[0], 2805);
        }
        released += out[2] == 2;
    }
    EXPECT_GT(down, 50);
    EXPECT_EQ(released, 1);

    process->Delete();
    delete process;
}

} // namespace
