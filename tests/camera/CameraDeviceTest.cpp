// The camera device of camera boards against the virtual camera: pen
// records out of Read, the open failures, and a Close that leaves no thread
// behind.
#include "CDeviceCam.h"
#include "TestSupport.h"
#include "VirtualCamera.h"

#include <gtest/gtest.h>

#include <linux/videodev2.h>

#include <chrono>
#include <cstring>
#include <dirent.h>
#include <thread>

namespace {

int ThreadCount()
{
    int n = 0;
    DIR* d = opendir("/proc/self/task");
    while (d && readdir(d))
        ++n;
    if (d)
        closedir(d);
    return n - 2; // "." and ".."
}

DeviceInfo CameraEntry(char* path)
{
    return DeviceInfo{0x9001, 0x1d6b, DEVICE_KIND_CAMERA, 0, path, 17, 0};
}

TEST(CameraDevice, WithoutAPathNothingStartsAndReadsGiveNothing)
{
    CDeviceCam dev(CameraEntry(nullptr));
    const int before = ThreadCount();
    ASSERT_TRUE(dev.Open());
    EXPECT_TRUE(dev.Init());
    EXPECT_FALSE(dev.IsCapturing());
    EXPECT_EQ(nullptr, dev.m_pCamera);
    EXPECT_EQ(before, ThreadCount());
    unsigned char buf[24];
    std::memset(buf, 0xA5, sizeof buf);
    EXPECT_EQ(0, dev.Read(buf, sizeof buf));
    for (unsigned char b : buf)
        ASSERT_EQ(0xA5, b) << "an empty read leaves the buffer as it was";
    EXPECT_EQ(-1, dev.Read(buf, 23)) << "too small for a record";
    EXPECT_EQ(0, dev.Write(buf, 8));
    EXPECT_EQ(0, dev.SendStartCommand()) << "the start command reaches no camera";
    EXPECT_EQ(-1, dev.ReadRaw(buf, 24));
    dev.SetRegion(300, 10, 10, 230); // no thread to tell: nothing happens
    dev.Close();
}

TEST(CameraDevice, ACameraThatCannotOpenLeavesNothingRunning)
{
    testsupport::TempHome home;
    home.Enter();
    vcam::CameraOptions options;
    options.failures[VIDIOC_QUERYCAP] = EIO;
    vcam::VirtualCamera camera(options);
    char path[] = "/dev/null";
    CDeviceCam dev(CameraEntry(path), &camera);
    const int before = ThreadCount();
    EXPECT_FALSE(dev.Open());
    EXPECT_FALSE(dev.IsCapturing());
    EXPECT_EQ(nullptr, dev.m_pCamera);
    EXPECT_EQ(before, ThreadCount());
    unsigned char buf[24];
    EXPECT_EQ(0, dev.Read(buf, sizeof buf));
}

TEST(CameraDevice, PenRecordsArriveAndCloseJoinsTheProcessing)
{
    testsupport::TempHome home;
    home.Enter();
    vcam::CameraOptions options;
    options.frameIntervalUs = 2000;
    vcam::VirtualCamera camera(options);
    vcam::CameraScene scene;
    scene.Texture(20, 30, 156).Noise(2);
    camera.SetScene(scene);
    char path[] = "/dev/null";
    // A sanitizer starts a helper thread of its own with the first thread
    // the program makes: let that happen before counting.
    std::thread([] {}).join();
    const int before = ThreadCount();
    std::unique_ptr<CDeviceCam> dev(new CDeviceCam(CameraEntry(path), &camera));
    ASSERT_TRUE(dev->Open());
    ASSERT_TRUE(dev->Init());
    ASSERT_TRUE(dev->IsCapturing());
    EXPECT_EQ(before + 1, ThreadCount());

    // Set-up takes about a hundred frames; then a pen goes right along y 100.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    scene.Pens(vcam::LinePath({40, 100}, {280, 100}, 2000));
    camera.SetScene(scene);
    int record[6];
    int down = 0;
    while (down < 20 && std::chrono::steady_clock::now() < deadline) {
        if (dev->Read(record, sizeof record) != CDeviceCam::RECORD_LEN) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        if (record[2] != 1)
            continue;
        ++down;
        EXPECT_NEAR(1000, record[1], 10);
        EXPECT_GE(record[0], 390);
        EXPECT_LE(record[0], 2810);
        EXPECT_EQ(0, record[5]);
    }
    EXPECT_GE(down, 20);

    // A watched region that leaves the pen out: no more pen-down records.
    dev->SetRegion(320, 0, 160, 240);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    while (dev->Read(record, sizeof record) > 0) {
    }
    int downOutside = 0;
    for (int i = 0; i < 50; ++i) {
        if (dev->Read(record, sizeof record) > 0 && record[2] == 1)
            ++downOutside;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(0, downOutside);

    dev->Close();
    EXPECT_FALSE(dev->IsCapturing());
    EXPECT_EQ(nullptr, dev->m_pCamera);
    EXPECT_EQ(before, ThreadCount()) << "Close returns after the processing thread has ended";
    EXPECT_EQ(0, dev->Read(record, sizeof record));
    dev.reset(); // a second Close from the destructor
}

} // namespace
