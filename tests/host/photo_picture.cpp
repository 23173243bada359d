// Makes one photo of a printed alignment test for the real-program tests, as the corpus does:
//
//   photo-picture SHEET.png OUT.jpg OFFSET_X OFFSET_Y [TILT_DEGREES] [SCALE]
//
// SHEET is the test as the page prints it, rasterised at 150 dpi in gray (pdftoppm -r 150 -gray);
// the printer moves it by OFFSET_X right and OFFSET_Y down (inches) and scales it by SCALE; the
// paper lies on a wooden table, photographed with the camera tilted by TILT_DEGREES.
#include "photo_corpus.hpp"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstdlib>
#include <exception>

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: photo-picture SHEET.png OUT.jpg OFFSET_X OFFSET_Y [TILT_DEGREES] [SCALE]\n");
        return 2;
    }
    try {
        using namespace pennaloft::corpus;
        use_sheet(cv::imread(argv[1], cv::IMREAD_GRAYSCALE));
        Case c;
        c.ground = Ground::Wood;
        double scale = argc > 6 ? std::atof(argv[6]) : 1.0;
        c.print = {std::atof(argv[3]), std::atof(argv[4]), scale, scale, 0.1};
        c.camera.width = 2000;
        c.camera.height = 1500;
        c.camera.turn_deg = 90;
        c.camera.tilt_deg = argc > 5 ? std::atof(argv[5]) : 12;
        c.camera.tilt_towards_deg = 35;
        c.camera.lens_k = 0.01;
        c.camera.blur_sigma = 0.7;
        c.camera.noise_sigma = 2;
        c.camera.light = 0.5;
        c.seed = 29;
        cv::Mat colour;
        cv::cvtColor(render(c), colour, cv::COLOR_GRAY2BGR);
        if (!cv::imwrite(argv[2], colour, {cv::IMWRITE_JPEG_QUALITY, 88})) {
            std::fprintf(stderr, "photo-picture: couldn't write %s\n", argv[2]);
            return 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "photo-picture: %s\n", error.what());
        return 1;
    }
    return 0;
}
