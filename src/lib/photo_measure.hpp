// Measures a photo or scan of the printed alignment test: where the printer put the page on the
// paper. Pixels in, a measurement or a refusal out; no file, no window, no thread of its own.
//
// The four ArUco marks of the test (page/compose/fiducials.ts) give where the page content is in
// the picture; the paper's four edges (or, for a flatbed scan, the scan's own frame) give where
// the paper is. The homography from the paper to the picture maps the marks back onto the paper,
// and a least-squares fit of the page onto the paper gives offset, scale and rotation. A fit that
// leaves more than a small residual is refused, never answered.
#pragma once

#include "result.hpp"

#include <opencv2/core.hpp>

#include <array>
#include <optional>
#include <string_view>

namespace pennaloft {

inline constexpr double paper_width_in = 8.5;
inline constexpr double paper_height_in = 11.0;
inline constexpr double marker_size_in = 0.5;
// The marks move down (the upper pair) or up (the lower pair) in half-inch steps to stay clear of
// the check, and a mark's id says where it is: id = 4 × step + corner, the corner 0 at the top
// left, then clockwise. page/compose/fiducials.ts places them by the same rule.
inline constexpr int marker_steps = 10;
inline constexpr int marker_ids = 4 * marker_steps;
// Top-left corner of the mark with this id on the page, in inches.
inline cv::Point2d marker_origin_in(int id)
{
    const int corner = id % 4;
    const double step = id / 4;
    return {corner == 0 || corner == 3 ? 0.5 : 7.5, corner < 2 ? 0.5 + 0.5 * step : 10.0 - 0.5 * step};
}
// The rectified stock photo's resolution.
inline constexpr double stock_photo_dpi = 100.0;

enum class PhotoFrame {
    Paper, // the paper's edges against the table
    Scan,  // a flatbed scan: the scan's own frame is the paper's
};

struct PhotoMeasurement {
    PhotoFrame frame = PhotoFrame::Paper;
    // In the given image's pixels: the paper's corners (top left, top right, bottom right,
    // bottom left of the paper) and the marks' centres (top left, then clockwise).
    std::array<cv::Point2d, 4> paper_corners{};
    std::array<cv::Point2d, 4> marker_centres{};
    // Where the page's centre landed on the paper, from where it belongs: right and down, inches.
    double offset_x_in = 0;
    double offset_y_in = 0;
    // Printed length over page length, across and down.
    double scale_x = 1;
    double scale_y = 1;
    // The page turned on the paper, clockwise, degrees.
    double rotation_deg = 0;
    // The 4-inch scale bar's printed length, measured along it; empty when it isn't clear.
    std::optional<double> scale_bar_in;
    // Root mean square distance of the marks' corners from the fitted page, inches.
    double residual_in = 0;
    // The paper at its true size, stock_photo_dpi, in the image's colours (empty unless asked).
    cv::Mat rectified;
};

struct PhotoOptions {
    bool rectify = true;
};

// image: 8-bit gray, BGR or BGRA.
Result<PhotoMeasurement> measure_photo(const cv::Mat& image, const PhotoOptions& options = {});

// Decodes a JPEG, PNG or WebP file's bytes, then measures.
Result<PhotoMeasurement> measure_photo_bytes(std::string_view bytes, const PhotoOptions& options = {});

} // namespace pennaloft
