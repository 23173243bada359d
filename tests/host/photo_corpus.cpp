/*
 * Draws gray pictures of a printed sheet whose offset, scale and turn are known, so that a
 * measurement can be held against them. make_corpus turns a seed into a list of cases, and render
 * turns one case into a picture: print_paper lays the page on the paper, photograph or scan brings
 * the paper into view, and finish adds blur, noise and JPEG loss. Random values are drawn in a
 * fixed order, so a draw added or moved changes those after it. The sheet is shared state:
 * use_sheet has to come before the renders that are meant to use it.
 */
#include "photo_corpus.hpp"

#include <opencv2/aruco.hpp>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <random>
#include <stdexcept>

#ifndef PENNALOFT_PHOTO_SHEET
#error "PENNALOFT_PHOTO_SHEET names the alignment test's raster"
#endif

namespace pennaloft::corpus {

namespace {

// With the paper size below this gives 1275 x 1650 pixels, the size that use_sheet and
// sheet_raster check for as plain numbers; change them together.
constexpr double dpi = 150;
constexpr double paper_w = 8.5, paper_h = 11;

double uniform(std::mt19937& random, double lo, double hi)
{
    return std::uniform_real_distribution<double>(lo, hi)(random);
}

// Gently varying field: a few random values blown up smoothly over the picture.
cv::Mat smooth_field(std::mt19937& random, cv::Size size, int cells, double amplitude)
{
    // Each value spans about 1/cells of the picture, so fewer cells vary more slowly. Cubic
    // interpolation can overshoot amplitude a little.
    cv::Mat small(cells, cells, CV_32F);
    for (int y = 0; y < cells; ++y)
        for (int x = 0; x < cells; ++x)
            small.at<float>(y, x) = static_cast<float>(uniform(random, -amplitude, amplitude));
    cv::Mat field;
    cv::resize(small, field, size, 0, 0, cv::INTER_CUBIC);
    return field;
}

// Returns floats, as do the steps that follow, so that light and noise are applied without
// rounding or clipping until finish makes bytes.
cv::Mat table(std::mt19937& random, Ground ground, cv::Size size)
{
    cv::Mat bg;
    if (ground == Ground::Wood) {
        bg.create(size, CV_32F);
        double base = uniform(random, 95, 150), depth = uniform(random, 12, 30);
        double period = uniform(random, 14, 40), angle = uniform(random, 0, CV_PI);
        double wave = uniform(random, 40, 120), wobble = uniform(random, 0.1, 0.4);
        double c = std::cos(angle), s = std::sin(angle);
        for (int y = 0; y < size.height; ++y) {
            auto* row = bg.ptr<float>(y);
            for (int x = 0; x < size.width; ++x) {
                // u runs along the grain and v across it. Brightness is a sine over v, one stripe
                // per period pixels, and the wobble term shifts its phase along u by up to 0.4 of
                // a stripe, which bends the lines.
                double u = x * c + y * s, v = -x * s + y * c;
                row[x] = static_cast<float>(base + depth * std::sin(2 * CV_PI * (v / period + wobble * std::sin(u / wave))));
            }
        }
        bg += smooth_field(random, size, 5, 15);
    } else {
        // Even the white table stays darker than the paper: at most about 205 plus 8, against 255
        // * 0.92 = 235 for the dimmest paper. Without that gap the paper would have no edge to
        // find.
        double base = ground == Ground::Dark ? uniform(random, 20, 70) : uniform(random, 175, 205);
        bg = cv::Mat(size, CV_32F, cv::Scalar(base));
        bg += smooth_field(random, size, 6, ground == Ground::Dark ? 12 : 8);
    }
    return bg;
}

// The printed paper at 150 dpi: the page moved, scaled and turned as the case's printer does.
cv::Mat print_paper(const Case& c, bool with_page, bool with_marks)
{
    cv::Size size(static_cast<int>(paper_w * dpi), static_cast<int>(paper_h * dpi));
    if (!with_page)
        return cv::Mat(size, CV_8U, cv::Scalar(255));
    // A copy, because wiping the marks writes into it and sheet_raster hands out the one shared
    // raster.
    cv::Mat page = sheet_raster().clone();
    if (!with_marks) {
        // Wherever the test put them: the detector finds them on the clean raster.
        std::vector<std::vector<cv::Point2f>> marks;
        std::vector<int> ids;
        cv::aruco::detectMarkers(page, cv::aruco::getPredefinedDictionary(cv::aruco::DICT_4X4_50), marks, ids);
        if (marks.size() != 4)
            throw std::runtime_error("the alignment test's raster should show four marks");
        for (const auto& mark : marks) {
            cv::Rect box = cv::boundingRect(mark);
            // 0.1 in is 15 pixels on each side, so a mark 75 pixels wide is wiped with a box of
            // about 105. The box must stay inside the page, or OpenCV throws.
            const int quiet = static_cast<int>(0.1 * dpi);
            page(cv::Rect(box.x - quiet, box.y - quiet, box.width + 2 * quiet, box.height + 2 * quiet)).setTo(255);
        }
    }
    const Print& p = c.print;
    double r = p.rotation_deg * CV_PI / 180;
    // Scales along the page's own axes first and turns the result. As y runs down, a positive
    // angle turns clockwise.
    cv::Matx22d a(std::cos(r) * p.scale_x, -std::sin(r) * p.scale_y, std::sin(r) * p.scale_x, std::cos(r) * p.scale_y);
    cv::Vec2d centre(paper_w / 2, paper_h / 2);
    // paper_px = A page_px + A (0.5 - dpi C) + dpi (C + offset) - 0.5
    cv::Vec2d half(0.5, 0.5);
    // The halves are there because pixel i has its centre at i + 0.5. With no turn and scale 1, an
    // offset of 0.12 in comes out as b = 18 pixels; with scale 0.97 and no offset, b is 0.97 *
    // -637 + 637 = 19.11 across, which keeps the page's centre in place.
    cv::Vec2d b = a * (half - dpi * centre) + dpi * (centre + cv::Vec2d(p.offset_x, p.offset_y)) - half;
    cv::Matx23d m(a(0, 0), a(0, 1), b[0], a(1, 0), a(1, 1), b[1]);
    cv::Mat paper;
    cv::warpAffine(page, paper, m, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(255));
    return paper;
}

// Works in place on the caller's pixels, since a cv::Mat passed by value shares them; callers must
// not use the picture afterwards. Noise comes after the blur, which would otherwise smooth it
// away.
cv::Mat finish(std::mt19937& random, cv::Mat picture, const Camera& camera)
{
    // The kernel size is worked out from sigma, so a sigma of zero can't be passed on.
    if (camera.blur_sigma > 0.05)
        cv::GaussianBlur(picture, picture, {0, 0}, camera.blur_sigma);
    cv::Mat noise(picture.size(), CV_32F);
    cv::randn(noise, 0, camera.noise_sigma);
    picture += noise;
    cv::Mat bytes;
    // Values outside 0..255 are clipped here, not wrapped around.
    picture.convertTo(bytes, CV_8U);
    std::vector<uchar> jpeg;
    cv::imencode(".jpg", bytes, jpeg, {cv::IMWRITE_JPEG_QUALITY, camera.jpeg_quality});
    (void)random;
    return cv::imdecode(jpeg, cv::IMREAD_GRAYSCALE);
}

// Builds the homography h from paper pixels to photo pixels, moves the camera back until the paper
// fits, then works backwards: for each photo pixel it finds the paper point seen there through the
// lens and the inverse of h. Paper and table are blended by how far that point lies inside the
// paper's edge.
cv::Mat photograph(const Case& c, std::mt19937& random, const cv::Mat& paper_8u)
{
    const Camera& cam = c.camera;
    cv::Size size(cam.width, cam.height);
    double f = 0.9 * std::max(cam.width, cam.height);
    double turn = cam.turn_deg * CV_PI / 180, tilt = cam.tilt_deg * CV_PI / 180,
           towards = cam.tilt_towards_deg * CV_PI / 180;
    cv::Matx33d rz(std::cos(turn), -std::sin(turn), 0, std::sin(turn), std::cos(turn), 0, 0, 0, 1);
    cv::Matx33d tilt_r;
    // The vector's direction is the tilt axis, lying in the picture plane, and its length is the
    // angle. The paper is turned in its own plane first and tilted after.
    cv::Rodrigues(cv::Vec3d(std::cos(towards), std::sin(towards), 0) * tilt, tilt_r);
    cv::Matx33d rot = tilt_r * rz;
    double cx = (cam.width - 1) / 2.0 + uniform(random, -0.04, 0.04) * cam.width;
    double cy = (cam.height - 1) / 2.0 + uniform(random, -0.04, 0.04) * cam.height;
    // A pinhole camera shows an inch as f / distance pixels. With the default camera f is 1800 and
    // the distance 1800 * 11 / (0.8 * 1500) = 16.5, so the 11 in side takes 1200 pixels, 0.8 of
    // 1500.
    double distance = f * paper_h / (cam.fill * std::min(cam.width, cam.height));
    cv::Matx33d h;
    for (int attempt = 0; attempt < 30; ++attempt) {
        cv::Matx33d k(f, 0, cx, 0, f, cy, 0, 0, 1);
        // The paper is the plane z = 0, so the rotation's third column drops out and the
        // translation takes its place.
        cv::Matx33d rt(rot(0, 0), rot(0, 1), 0, rot(1, 0), rot(1, 1), 0, rot(2, 0), rot(2, 1), distance);
        // Paper pixels to inches from the paper's centre: x = 637 gives 637.5 / 150 - 4.25 = 0.
        cv::Matx33d to_inches(1 / dpi, 0, 0.5 / dpi - paper_w / 2, 0, 1 / dpi, 0.5 / dpi - paper_h / 2, 0, 0, 1);
        h = k * rt * to_inches;
        bool inside = true;
        for (auto corner : {cv::Vec3d(-0.5, -0.5, 1), cv::Vec3d(paper_w * dpi - 0.5, -0.5, 1),
                            cv::Vec3d(paper_w * dpi - 0.5, paper_h * dpi - 0.5, 1), cv::Vec3d(-0.5, paper_h * dpi - 0.5, 1)}) {
            cv::Vec3d p = h * corner;
            double x = p[0] / p[2], y = p[1] / p[2];
            // The corners must clear the picture's border by 5 % of its shorter side, 75 pixels of
            // 1500.
            double margin = 0.05 * std::min(cam.width, cam.height);
            inside = inside && x > margin && y > margin && x < cam.width - margin && y < cam.height - margin;
        }
        if (inside)
            break;
        // Tilt brings one side nearer and larger, so the first distance may not do. After 30 tries
        // the last view is used as it is.
        distance *= 1.06;
    }
    cv::Matx33d to_paper = h.inv();
    // Photo pixels per paper pixel near the page's centre, for the paper's soft edge.
    cv::Vec3d centre_px = h * cv::Vec3d(paper_w * dpi / 2, paper_h * dpi / 2, 1);
    cv::Vec3d right_px = h * cv::Vec3d(paper_w * dpi / 2 + 100, paper_h * dpi / 2, 1);
    // Measured over a step of 100 paper pixels. Untilted at 16.5 in, 1800 / 16.5 = 109 photo
    // pixels per inch, divided by 150, gives about 0.73.
    double px_scale = std::hypot(right_px[0] / right_px[2] - centre_px[0] / centre_px[2],
                                 right_px[1] / right_px[2] - centre_px[1] / centre_px[2]) / 100;

    cv::Mat map_x(size, CV_32F), map_y(size, CV_32F), alpha(size, CV_32F);
    double lcx = (cam.width - 1) / 2.0, lcy = (cam.height - 1) / 2.0, radius = std::hypot(cam.width, cam.height) / 2;
    const double pw = paper_w * dpi, ph = paper_h * dpi;
    for (int y = 0; y < size.height; ++y) {
        auto* mx = map_x.ptr<float>(y);
        auto* my = map_y.ptr<float>(y);
        auto* al = alpha.ptr<float>(y);
        for (int x = 0; x < size.width; ++x) {
            double dx = x - lcx, dy = y - lcy;
            // Each photo pixel looks a little further out than where it lies, by lens_k at the
            // corner: 0.015 there, 1250 pixels from the centre, is about 19 pixels. This pulls the
            // picture's outer parts inwards.
            double grow = 1 + cam.lens_k * (dx * dx + dy * dy) / (radius * radius);
            double ux = lcx + dx * grow, uy = lcy + dy * grow;
            double w = to_paper(2, 0) * ux + to_paper(2, 1) * uy + to_paper(2, 2);
            double u = (to_paper(0, 0) * ux + to_paper(0, 1) * uy + to_paper(0, 2)) / w;
            double v = (to_paper(1, 0) * ux + to_paper(1, 1) * uy + to_paper(1, 2)) / w;
            mx[x] = static_cast<float>(u);
            my[x] = static_cast<float>(v);
            // Distance to the nearest paper edge in paper pixels, negative outside. On the edge
            // itself alpha is 0.5, and it runs from 0 to 1 over one photo pixel, so the edge is
            // neither jagged nor wide at any distance.
            double inside = std::min(std::min(u + 0.5, pw - 0.5 - u), std::min(v + 0.5, ph - 0.5 - v));
            al[x] = static_cast<float>(std::clamp(inside * px_scale + 0.5, 0.0, 1.0));
        }
    }
    cv::Mat paper_f;
    paper_8u.convertTo(paper_f, CV_32F, uniform(random, 0.92, 0.99));
    cv::Mat seen;
    // Repeating the paper's outermost pixels keeps black from mixing into the soft edge; further
    // out alpha is 0 and hides them.
    cv::remap(paper_f, seen, map_x, map_y, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    cv::Mat bg = table(random, c.ground, size);
    cv::Mat picture = bg.mul(1 - alpha) + seen.mul(alpha);

    // Uneven light: a slope and a darkening towards the corners.
    double sx = uniform(random, -0.25, 0.25) * cam.light, sy = uniform(random, -0.25, 0.25) * cam.light;
    double fall = uniform(random, 0, 0.3) * cam.light;
    cv::Mat light(size, CV_32F);
    for (int y = 0; y < size.height; ++y) {
        auto* row = light.ptr<float>(y);
        for (int x = 0; x < size.width; ++x) {
            double nx = (x - lcx) / cam.width, ny = (y - lcy) / cam.height;
            // nx and ny run from -0.5 to 0.5, so the slope changes a side by at most 12.5 %, and
            // the fall-off a corner by at most 0.3 * 0.5 = 15 %.
            row[x] = static_cast<float>(1 + sx * nx + sy * ny - fall * (nx * nx + ny * ny));
        }
    }
    picture = picture.mul(light);
    return finish(random, picture, cam);
}

// The paper fills the whole picture at its own 150 dpi, so the camera's size, tilt and lens play
// no part. The turn counts only as upright or upside down.
cv::Mat scan(const Case& c, std::mt19937& random, const cv::Mat& paper_8u)
{
    cv::Mat paper_f;
    paper_8u.convertTo(paper_f, CV_32F, uniform(random, 0.95, 1.0));
    if (c.camera.turn_deg > 90)
        cv::rotate(paper_f, paper_f, cv::ROTATE_180);
    return finish(random, paper_f, c.camera);
}

} // namespace

namespace {
// Empty until use_sheet has been called. sheet_raster looks here on each call, so a given sheet
// takes over even after the file was loaded.
cv::Mat given_sheet;
}

void use_sheet(cv::Mat sheet)
{
    if (sheet.cols != 1275 || sheet.rows != 1650)
        throw std::runtime_error("a sheet raster is 8.5 x 11 in at 150 dpi: 1275 x 1650 pixels");
    given_sheet = std::move(sheet);
}

const cv::Mat& sheet_raster()
{
    if (!given_sheet.empty())
        return given_sheet;
    // Read once, on the first call that needs it. If the check throws, the static stays unset and
    // the next call tries again.
    static const cv::Mat sheet = [] {
        cv::Mat image = cv::imread(PENNALOFT_PHOTO_SHEET, cv::IMREAD_GRAYSCALE);
        if (image.empty() || image.cols != 1275 || image.rows != 1650)
            throw std::runtime_error("the alignment test's raster is missing or not 1275 x 1650: " +
                                     std::string(PENNALOFT_PHOTO_SHEET));
        return image;
    }();
    return sheet;
}

// One generator serves all three loops, so a different number of photos also changes the scans and
// sheetless pictures after them.
std::vector<Case> make_corpus(uint32_t seed, int photos, int scans, int empties)
{
    std::mt19937 random(seed);
    std::vector<Case> cases;
    auto print = [&] {
        Print p;
        p.offset_x = uniform(random, -0.3, 0.3);
        p.offset_y = uniform(random, -0.3, 0.3);
        p.scale_x = uniform(random, 0.95, 1.0);
        // Most printers scale both ways alike ("Fit to page"); some not quite.
        p.scale_y = uniform(random, 0, 1) < 0.7 ? p.scale_x : uniform(random, 0.95, 1.0);
        p.rotation_deg = uniform(random, -1, 1);
        return p;
    };
    // Taken in turn, so 40 photos give 16 dark, 16 wood and 8 white grounds.
    const Ground grounds[] = {Ground::Dark, Ground::Wood, Ground::Wood, Ground::Dark, Ground::White};
    for (int i = 0; i < photos; ++i) {
        Case c;
        c.kind = Kind::Photo;
        c.ground = grounds[i % 5];
        c.print = print();
        Camera& cam = c.camera;
        bool portrait = uniform(random, 0, 1) < 0.5;
        cam.width = portrait ? 1200 : 1600;
        cam.height = portrait ? 1600 : 1200;
        int quarter = static_cast<int>(uniform(random, 0, 4));
        cam.turn_deg = quarter * 90 + uniform(random, -3, 3);
        // A portrait page fills a landscape picture best turned sideways, and the other way round.
        bool sideways = quarter % 2 == 1;
        // When these are equal, the paper's long side lies along the picture's shorter side, where
        // 0.72 leaves room for tilt and shift. Otherwise it lies along the 1600-pixel side and may
        // take more.
        cam.fill = (sideways == portrait) ? 0.72 : uniform(random, 0.75, 0.88);
        cam.tilt_deg = uniform(random, 0, 25);
        cam.tilt_towards_deg = uniform(random, 0, 360);
        cam.lens_k = uniform(random, 0, 0.03);
        cam.blur_sigma = uniform(random, 0, 1.5);
        cam.noise_sigma = uniform(random, 1, 6);
        cam.light = uniform(random, 0, 1);
        cam.jpeg_quality = static_cast<int>(uniform(random, 60, 96));
        c.seed = static_cast<uint32_t>(random());
        c.name = "photo " + std::to_string(i);
        cases.push_back(c);
    }
    for (int i = 0; i < scans; ++i) {
        Case c;
        c.kind = Kind::Scan;
        c.ground = Ground::White;
        c.print = print();
        c.camera.turn_deg = uniform(random, 0, 1) < 0.3 ? 180 : 0;
        c.camera.blur_sigma = uniform(random, 0.3, 1.0);
        c.camera.noise_sigma = uniform(random, 1, 3);
        c.camera.jpeg_quality = static_cast<int>(uniform(random, 60, 96));
        c.seed = static_cast<uint32_t>(random());
        c.name = "scan " + std::to_string(i);
        cases.push_back(c);
    }
    // Taken in turn against a cycle of five grounds, so a pairing repeats after 15 pictures.
    const Empty kinds[] = {Empty::Table, Empty::BlankPaper, Empty::PageWithoutMarks};
    for (int i = 0; i < empties; ++i) {
        Case c;
        c.kind = Kind::NoSheet;
        c.ground = grounds[i % 5];
        c.empty = kinds[i % 3];
        c.print = print();
        c.camera.tilt_deg = uniform(random, 0, 20);
        c.camera.tilt_towards_deg = uniform(random, 0, 360);
        c.camera.turn_deg = uniform(random, -3, 3);
        c.camera.noise_sigma = uniform(random, 1, 5);
        c.camera.jpeg_quality = 80;
        c.seed = static_cast<uint32_t>(random());
        c.name = "no sheet " + std::to_string(i);
        cases.push_back(c);
    }
    return cases;
}

cv::Mat render(const Case& c)
{
    // Starts from the case's own seed, so the table, light and camera centre don't depend on which
    // cases were rendered before.
    std::mt19937 random(c.seed);
    if (c.kind == Kind::Scan)
        return scan(c, random, print_paper(c, true, true));
    if (c.kind == Kind::Photo)
        return photograph(c, random, print_paper(c, true, true));
    if (c.empty == Empty::Table) {
        cv::Mat picture = table(random, c.ground, {c.camera.width, c.camera.height});
        return finish(random, picture, c.camera);
    }
    return photograph(c, random, print_paper(c, c.empty == Empty::PageWithoutMarks, false));
}

std::vector<uchar> render_jpeg(const Case& c)
{
    std::vector<uchar> jpeg;
    // The picture has already been through JPEG at the camera's quality in finish; 95 adds little
    // further loss.
    cv::imencode(".jpg", render(c), jpeg, {cv::IMWRITE_JPEG_QUALITY, 95});
    return jpeg;
}

} // namespace pennaloft::corpus
