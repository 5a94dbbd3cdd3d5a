// Per-frame work of the camera processing at 320 x 240: YUYV to RGB
// conversion plus pen-spot detection (spots against the background, pen
// boxes, sub-pixel centres), beside the same job written with OpenCV
// (background difference, threshold, connected components with
// statistics, centroids) on the same synthetic frames. OpenCV runs on one
// thread, as the processing thread does. The "allocs" counter is heap
// allocations per frame.
#include "AllocCounter.h"
#include "CameraV4L2.h"
#include "SpotFinding.h"
#include "VirtualCamera.h"

#include <benchmark/benchmark.h>

#ifdef SLATEWICK_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// Both pipelines cycle through this many frames; the loops wrap the index modulo kFrames.
const int kFrames = 64;
const CamRegion kRegion = {kCamImgWidth, 0, 0, kCamImgHeight};

// A fresh pen-less scene on each call, so the background and the pen frames share the same texture
// and noise settings.
vcam::CameraScene Scene()
{
    vcam::CameraScene scene;
    scene.Texture(10, 15, 0).Noise(3);
    return scene;
}

// The frames both pipelines see: two pens moving across a noisy surface.
struct Frames {
    vcam::VirtualCamera device;
    CameraV4L2 camera{&device};
    std::vector<std::vector<unsigned char>> rgb;
    std::vector<std::vector<unsigned char>> yuyv;
    std::vector<unsigned char> background = std::vector<unsigned char>(kCamImgBytes);
    std::vector<unsigned char> backgroundYuyv =
        std::vector<unsigned char>(kCamImgWidth * kCamImgHeight * 2);

    // The order matters. The device first shows the pen-less scene, and one capture converted to
    // RGB becomes the background. The YUYV background is rendered straight from the same scene
    // settings. Only then are the pens switched on, and 64 frames are captured and converted. The
    // YUYV frames are rendered from the scene at frame index i rather than captured.
    Frames()
    {
        vcam::CameraScene scene = Scene();
        scene.Pens(vcam::Both(vcam::LinePath({20, 30}, {300, 200}, kFrames),
                              vcam::LinePath({300, 40}, {30, 180}, kFrames)));
        device.SetScene(Scene());
        camera.Open("/dev/null", kCamImgWidth, kCamImgHeight, 90);
        camera.Capture(10000, 500);
        camera.ConvertToRGB(background.data());
        Scene().Render(0, 0, kCamImgWidth, kCamImgHeight, backgroundYuyv.data());
        device.SetScene(scene);
        for (int i = 0; i < kFrames; ++i) {
            camera.Capture(10000, 500);
            rgb.emplace_back(kCamImgBytes);
            camera.ConvertToRGB(rgb.back().data());
            yuyv.emplace_back(kCamImgWidth * kCamImgHeight * 2);
            scene.Render(i, 0, kCamImgWidth, kCamImgHeight, yuyv.back().data());
        }
    }
};

// The frames are built once, on first use, and shared by all benchmarks. Each benchmark calls this
// before its timed loop, so the build is not timed.
Frames& SharedFrames()
{
    static Frames frames;
    return frames;
}

// The processing's detection of one frame.
int Detect(const unsigned char* frame, const unsigned char* background, SpotBox* boxes,
           double* centres)
{
    // The detection uses the default CamSettings thresholds.
    const CamSettings settings;
    // 128 matches the box arrays of both callers.
    const int count = FindSpots(frame, background, kRegion, settings, boxes, 128);
    int pens = 0;
    // At most two pens are taken, because centres holds two x, y pairs.
    for (int i = 0; i < count && pens < 2; ++i) {
        if (IsLargeSpot(boxes[i], settings) || !IsPenSpot(boxes[i], settings))
            continue;
        Centroid(frame, boxes[i], kRegion, &centres[2 * pens], &centres[2 * pens + 1]);
        ++pens;
    }
    return pens;
}

// Each iteration repeats the conversion on the camera object without a new capture, then runs
// detection on a stored RGB frame. Both counters are totals over the loop divided by its
// iterations.
void BM_CameraFrame(benchmark::State& state)
{
    Frames& f = SharedFrames();
    std::vector<unsigned char> converted(kCamImgBytes);
    SpotBox boxes[128];
    double centres[4];
    int i = 0;
    int pens = 0;
    const long before = testkit::AllocationCount();
    for (auto _ : state) {
        f.camera.ConvertToRGB(converted.data());
        pens += Detect(f.rgb[i].data(), f.background.data(), boxes, centres);
        // These keep the results from being optimised away.
        benchmark::DoNotOptimize(converted.data());
        benchmark::DoNotOptimize(centres);
        i = (i + 1) % kFrames;
    }
    state.counters["pens"] = benchmark::Counter(pens, benchmark::Counter::kAvgIterations);
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(testkit::AllocationCount() - before),
                                                  benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CameraFrame);

void BM_CameraDetectOnly(benchmark::State& state)
{
    Frames& f = SharedFrames();
    SpotBox boxes[128];
    double centres[4];
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Detect(f.rgb[i].data(), f.background.data(), boxes, centres));
        i = (i + 1) % kFrames;
    }
}
BENCHMARK(BM_CameraDetectOnly);

#ifdef SLATEWICK_HAVE_OPENCV
// Conversion, then the sum-like grey picture, its lead over the background,
// the spot mask and its components; pen-sized components give centroids.
int DetectOpenCV(const cv::Mat& yuyv, const cv::Mat& backgroundGrey, cv::Mat& rgb, cv::Mat& grey,
                 cv::Mat& diff, cv::Mat& mask, cv::Mat& labels, cv::Mat& stats,
                 cv::Mat& centroids, bool convert)
{
    if (convert)
        cv::cvtColor(yuyv, rgb, cv::COLOR_YUV2RGB_YUYV);
    // The grey picture comes from the YUYV frame directly, with no RGB step.
    cv::cvtColor(yuyv, grey, cv::COLOR_YUV2GRAY_YUYV);
    // On 8-bit images cv::subtract saturates, so pixels darker than the background give 0.
    cv::subtract(grey, backgroundGrey, diff);
    // Pixels with a lead above 50 become 255 in the mask.
    cv::threshold(diff, mask, 50, 255, cv::THRESH_BINARY);
    // Label 0 is the background, so the loop below starts at 1. 8 selects 8-connectivity.
    const int n = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);
    int pens = 0;
    for (int k = 1; k < n && pens < 2; ++k) {
        // Subtracting 1 gives the same max - min extent that SpotBox uses, so the area and
        // squareness test compares like with like.
        const int w = stats.at<int>(k, cv::CC_STAT_WIDTH) - 1;
        const int h = stats.at<int>(k, cv::CC_STAT_HEIGHT) - 1;
        if (w * h > 3 && w * h < 400 && std::abs(w - h) < 5)
            ++pens;
    }
    return pens;
}

void RunOpenCV(benchmark::State& state, bool convert)
{
    // This keeps OpenCV on one thread, like the processing thread.
    cv::setNumThreads(1);
    Frames& f = SharedFrames();
    std::vector<cv::Mat> frames;
    // These Mats wrap the stored YUYV buffers without copying; the static frames outlive them.
    for (auto& y : f.yuyv)
        frames.emplace_back(kCamImgHeight, kCamImgWidth, CV_8UC2, y.data());
    cv::Mat bg(kCamImgHeight, kCamImgWidth, CV_8UC2, f.backgroundYuyv.data());
    cv::Mat bgGrey, rgb, grey, diff, mask, labels, stats, centroids;
    // The grey background is built once, outside the timed loop.
    cv::cvtColor(bg, bgGrey, cv::COLOR_YUV2GRAY_YUYV);
    int i = 0;
    int pens = 0;
    for (auto _ : state) {
        pens += DetectOpenCV(frames[i], bgGrey, rgb, grey, diff, mask, labels, stats, centroids,
                             convert);
        benchmark::DoNotOptimize(centroids.data);
        i = (i + 1) % kFrames;
    }
    state.counters["pens"] = benchmark::Counter(pens, benchmark::Counter::kAvgIterations);
}

void BM_OpenCVFrame(benchmark::State& state)
{
    // With conversion, matching BM_CameraFrame.
    RunOpenCV(state, true);
}
BENCHMARK(BM_OpenCVFrame);

void BM_OpenCVDetectOnly(benchmark::State& state)
{
    // Without conversion, matching BM_CameraDetectOnly.
    RunOpenCV(state, false);
}
BENCHMARK(BM_OpenCVDetectOnly);
#endif

} // namespace

BENCHMARK_MAIN();
