/*
 * Builds the objects that every scene test runs on: a virtual camera device, a CameraV4L2 reading
 * from it, and a CProcessImage that is prepared but never started as a thread, so tests drive its
 * Step on the test thread. RunSetUp steps frames until detection begins. Drain then empties the
 * pen records produced so far. TearDown destroys the three objects in the reverse order of their
 * creation.
 */
#include "SceneFixture.h"

vcam::CameraScene Surface()
{
    vcam::CameraScene scene;
    scene.Texture(20, 30, 156).Noise(2);
    return scene;
}

void SceneFixture::SetUp()
{
    home.Enter();
    device.reset(new vcam::VirtualCamera());
    device->SetScene(Surface());
    camera.reset(new CameraV4L2(device.get()));
    // The device node is never used, because frames come from the virtual camera passed to the
    // constructor.
    ASSERT_TRUE(camera->Open("/dev/null", 320, 240, 90));
    process.reset(new CProcessImage(camera.get(), wxTHREAD_JOINABLE));
    process->Prepare();
}

void SceneFixture::TearDown()
{
    // The process was built from camera.get() and the camera from device.get(). This order
    // destroys each object before the one it points to.
    process.reset();
    camera.reset();
    device.reset();
}

bool SceneFixture::RunSetUp(int maxFrames)
{
    // The loop stops as soon as detection runs, and steps at most maxFrames times. The result is
    // read after the loop, so detection that starts on the last step still counts.
    for (int i = 0; i < maxFrames && !process->IsDetecting(); ++i)
        process->Step();
    return process->IsDetecting();
}

std::vector<PenRecord> SceneFixture::Drain()
{
    std::vector<PenRecord> records;
    PenRecord r;
    // The one record buffer is reused and copied in on each successful ReadPen.
    while (process->ReadPen(r.data()))
        records.push_back(r);
    return records;
}
