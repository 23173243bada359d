// What measuring a photo of the alignment test costs (not a test: it prints figures).
//
//   photo-measure-bench [runs]
//
// For a 12-megapixel phone photo (4000 x 3000 JPEG, the page tilted 15°) and a 600 dpi flatbed
// scan (5100 x 6600 JPEG) from the test corpus it prints the median of runs (default 7) of:
//   decode      the JPEG decoded alone (the floor: every measurement starts with it)
//   measure     measure_photo_bytes without the stock photo (decode included)
//   +stock      the same with the rectified 100 dpi stock photo made
// and each one's ratio to the decode. Target: measure+stock of the 12-megapixel photo under 1 s.
#include "photo_corpus.hpp"
#include "photo_measure.hpp"
#include "timing.hpp"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstdlib>
#include <string_view>

using bench::median;
using bench::now_ms;
using namespace pennaloft;

namespace {

void run(const char* name, const std::vector<uchar>& jpeg, int runs)
{
    std::string_view bytes(reinterpret_cast<const char*>(jpeg.data()), jpeg.size());
    std::vector<double> decode, measure, stock;
    for (int i = 0; i < runs; ++i) {
        double start = now_ms();
        cv::Mat image = cv::imdecode(jpeg, cv::IMREAD_COLOR);
        decode.push_back(now_ms() - start);

        start = now_ms();
        auto bare = measure_photo_bytes(bytes, {.rectify = false});
        measure.push_back(now_ms() - start);

        start = now_ms();
        auto full = measure_photo_bytes(bytes, {.rectify = true});
        stock.push_back(now_ms() - start);
        if (!bare || !full) {
            std::fprintf(stderr, "photo-measure-bench: %s was refused: %s\n", name,
                         (bare ? full.error() : bare.error()).message.c_str());
            std::exit(1);
        }
    }
    double floor = median(decode);
    std::printf("%-28s %8.1f ms decode   %8.1f ms measure (%.2f x)   %8.1f ms +stock (%.2f x)\n", name, floor,
                median(measure), median(measure) / floor, median(stock), median(stock) / floor);
}

} // namespace

int main(int argc, char** argv)
{
    int runs = argc > 1 ? std::atoi(argv[1]) : 7;
    if (runs < 1)
        runs = 7;
    std::printf("photo-measure-bench: median of %d runs, %d threads for OpenCV\n", runs, cv::getNumThreads());

    corpus::Case photo;
    photo.ground = corpus::Ground::Wood;
    photo.print = {0.12, -0.07, 0.98, 0.98, 0.3};
    photo.camera.width = 4000;
    photo.camera.height = 3000;
    photo.camera.turn_deg = 90;
    photo.camera.tilt_deg = 15;
    photo.camera.tilt_towards_deg = 30;
    photo.camera.lens_k = 0.02;
    photo.camera.blur_sigma = 1.2;
    photo.camera.noise_sigma = 3;
    photo.camera.jpeg_quality = 90;
    photo.seed = 7;
    cv::Mat gray = corpus::render(photo);
    cv::Mat colour;
    cv::cvtColor(gray, colour, cv::COLOR_GRAY2BGR);
    std::vector<uchar> jpeg;
    cv::imencode(".jpg", colour, jpeg, {cv::IMWRITE_JPEG_QUALITY, 90});
    run("12 MP photo (4000 x 3000)", jpeg, runs);

    corpus::Case scan;
    scan.kind = corpus::Kind::Scan;
    scan.print = photo.print;
    scan.camera.blur_sigma = 0.5;
    scan.seed = 8;
    cv::Mat scanned, scanned_colour;
    cv::resize(corpus::render(scan), scanned, {5100, 6600}, 0, 0, cv::INTER_CUBIC);
    cv::cvtColor(scanned, scanned_colour, cv::COLOR_GRAY2BGR);
    cv::imencode(".jpg", scanned_colour, jpeg, {cv::IMWRITE_JPEG_QUALITY, 90});
    run("600 dpi scan (5100 x 6600)", jpeg, runs);
    return 0;
}
