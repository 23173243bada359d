// Photos of the printed alignment test, made up from its raster (tests/host/data/alignment-test.png,
// the page's own print at 150 dpi): the page printed with a known offset, scale and turn, the paper
// laid on a table and photographed with a tilted camera, a bending lens, blur, noise, uneven light
// and JPEG compression, or scanned on a flatbed under a white lid. The same seed makes the same
// corpus on every machine.
#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace pennaloft::corpus {

enum class Kind { Photo, Scan, NoSheet };
enum class Ground { Dark, Wood, White };
// What a no-sheet picture shows.
enum class Empty { Table, BlankPaper, PageWithoutMarks };

struct Print {
    // Where the page's centre lands on the paper, right and down, inches.
    double offset_x = 0;
    double offset_y = 0;
    double scale_x = 1;
    double scale_y = 1;
    double rotation_deg = 0; // clockwise
};

struct Camera {
    int width = 2000;
    int height = 1500;
    double turn_deg = 0; // the paper turned in the picture
    double tilt_deg = 0;
    double tilt_towards_deg = 0;
    double lens_k = 0; // barrel bend, as the measuring core's lens model
    double blur_sigma = 0;
    double noise_sigma = 1;
    double light = 0; // 0 even .. 1 strongly uneven
    int jpeg_quality = 90;
    double fill = 0.8; // of the picture's shorter side the paper's long side takes
};

struct Case {
    std::string name;
    Kind kind = Kind::Photo;
    Ground ground = Ground::Dark;
    Empty empty = Empty::Table;
    Print print;
    Camera camera;
    uint32_t seed = 0;
};

// The corpus: photos, scans and pictures without a sheet, drawn from seed.
std::vector<Case> make_corpus(uint32_t seed, int photos, int scans, int empties);

// The sheet raster, 8-bit gray, 150 dpi (loaded once), or the one given to use_sheet.
const cv::Mat& sheet_raster();
void use_sheet(cv::Mat sheet);

// The picture of one case as the camera's JPEG decodes: 8-bit, gray.
cv::Mat render(const Case& c);

// The JPEG bytes of one case's picture.
std::vector<uchar> render_jpeg(const Case& c);

} // namespace pennaloft::corpus
