#include "photo_measure.hpp"

#include <opencv2/aruco.hpp>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <vector>

namespace pennaloft {

namespace {

// The picture is measured at no more than this many pixels on its long side: a 12-megapixel
// photo still gives the page about 200 pixels to the inch, far more than a hundredth needs.
constexpr double work_long_side = 2400;
// Below this the marks' cells are a few pixels wide and no edge is placed to a hundredth.
constexpr double least_px_per_in = 45;
// Answers only when the fit is this good: the marks' corners sit on the fitted page to within
// this root mean square, and the paper's edges are straight to within the next.
constexpr double most_mark_residual_in = 0.012;
constexpr double most_edge_residual_in = 0.01;
// The scale bar's own length may differ from what the marks say by this much before the rule
// found is taken for something else.
constexpr double bar_agreement_in = 0.02;

constexpr const char* no_sheet_text =
    "Pennaloft found no alignment test in that picture. Print the alignment test, lay the page flat on a "
    "dark table and photograph it from straight above, with the whole page in the picture.";
constexpr const char* too_small_text =
    "The page is too small in that picture to measure to a hundredth of an inch. Photograph it from "
    "closer, so that the page fills most of the picture.";
constexpr const char* no_edges_text =
    "Pennaloft couldn't find the edges of the paper in that picture. Lay the page flat on a dark table, "
    "with some of the table showing all around it, and photograph it from straight above.";
constexpr const char* too_rough_text =
    "That picture is too blurred or taken at too steep an angle to measure to a hundredth of an inch. Lay "
    "the page flat on a dark table, hold the camera steady straight above it and take the photo again.";
constexpr const char* implausible_text =
    "The marks on that page are not where the alignment test prints them. Print the alignment test again "
    "from Pennaloft, at 100 % scale, and photograph that page.";
constexpr const char* unreadable_text =
    "Pennaloft couldn't read that file as a picture. Choose a JPEG, PNG or WebP photo or scan of the "
    "alignment test.";

const char* corner_name(int id)
{
    static constexpr const char* names[] = {"top-left", "top-right", "bottom-right", "bottom-left"};
    return names[id];
}

// One-parameter radial lens model about the picture's centre: the undistorted point lies
// (1 + k r²) times as far from the centre, r in half-diagonals.
struct Lens {
    cv::Point2d centre;
    double radius = 1;
    double k = 0;

    cv::Point2d undistort(cv::Point2d p) const
    {
        cv::Point2d d = p - centre;
        double r2 = (d.x * d.x + d.y * d.y) / (radius * radius);
        return centre + d * (1 + k * r2);
    }

    cv::Point2d distort(cv::Point2d p) const
    {
        cv::Point2d u = p - centre;
        cv::Point2d d = u;
        for (int i = 0; i < 6; ++i) {
            double r2 = (d.x * d.x + d.y * d.y) / (radius * radius);
            d = u * (1 / (1 + k * r2));
        }
        return centre + d;
    }
};

cv::Point2d apply(const cv::Matx33d& h, cv::Point2d p)
{
    cv::Vec3d v = h * cv::Vec3d(p.x, p.y, 1);
    return {v[0] / v[2], v[1] / v[2]};
}

struct Line {
    cv::Point2d point;
    cv::Point2d direction; // unit
    double distance(cv::Point2d p) const
    {
        cv::Point2d d = p - point;
        return std::abs(d.x * direction.y - d.y * direction.x);
    }
};

Line least_squares_line(const std::vector<cv::Point2d>& points)
{
    cv::Point2d mean(0, 0);
    for (auto p : points)
        mean += p;
    mean *= 1.0 / static_cast<double>(points.size());
    double sxx = 0, sxy = 0, syy = 0;
    for (auto p : points) {
        cv::Point2d d = p - mean;
        sxx += d.x * d.x;
        sxy += d.x * d.y;
        syy += d.y * d.y;
    }
    double angle = 0.5 * std::atan2(2 * sxy, sxx - syy);
    return {mean, {std::cos(angle), std::sin(angle)}};
}

struct LineFit {
    Line line;
    std::vector<cv::Point2d> inliers;
    double rms = 0;
};

// A line through most of the points: a deterministic consensus over pairs, then least squares
// over the points it agrees with. Text, ticks and shadows near an edge fall out here.
std::optional<LineFit> robust_line(const std::vector<cv::Point2d>& points, double tolerance)
{
    if (points.size() < 6)
        return std::nullopt;
    size_t n = points.size();
    size_t best_count = 0;
    Line best{};
    for (size_t i = 0; i < n / 2; i += std::max<size_t>(1, n / 40)) {
        size_t j = i + n / 2;
        cv::Point2d d = points[j] - points[i];
        double length = std::hypot(d.x, d.y);
        if (length == 0)
            continue;
        Line candidate{points[i], d * (1 / length)};
        size_t count = 0;
        for (auto p : points)
            count += candidate.distance(p) <= tolerance;
        if (count > best_count) {
            best_count = count;
            best = candidate;
        }
    }
    LineFit fit{best, {}, 0};
    for (int round = 0; round < 3; ++round) {
        fit.inliers.clear();
        for (auto p : points)
            if (fit.line.distance(p) <= tolerance)
                fit.inliers.push_back(p);
        if (fit.inliers.size() < std::max<size_t>(6, n / 2))
            return std::nullopt;
        fit.line = least_squares_line(fit.inliers);
    }
    double sum = 0;
    for (auto p : fit.inliers)
        sum += std::pow(fit.line.distance(p), 2);
    fit.rms = std::sqrt(sum / static_cast<double>(fit.inliers.size()));
    return fit;
}

std::optional<cv::Point2d> intersect(const Line& a, const Line& b)
{
    double cross = a.direction.x * b.direction.y - a.direction.y * b.direction.x;
    if (std::abs(cross) < 1e-6)
        return std::nullopt;
    cv::Point2d d = b.point - a.point;
    double t = (d.x * b.direction.y - d.y * b.direction.x) / cross;
    return a.point + a.direction * t;
}

// Bilinear gray value, or -1 outside the picture.
double sample(const cv::Mat& gray, cv::Point2d p)
{
    if (p.x < 0 || p.y < 0 || p.x > gray.cols - 1.001 || p.y > gray.rows - 1.001)
        return -1;
    int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
    double fx = p.x - x, fy = p.y - y;
    const uchar* row0 = gray.ptr<uchar>(y);
    const uchar* row1 = gray.ptr<uchar>(y + 1);
    return (row0[x] * (1 - fx) + row0[x + 1] * fx) * (1 - fy) + (row1[x] * (1 - fx) + row1[x + 1] * fx) * fy;
}

// The paper's four edges in paper inches, each with the direction into the paper.
struct EdgeSpec {
    cv::Point2d from, to, inward;
};
const std::array<EdgeSpec, 4> paper_edges{
    EdgeSpec{{0, 0}, {paper_width_in, 0}, {0, 1}},
    EdgeSpec{{paper_width_in, 0}, {paper_width_in, paper_height_in}, {-1, 0}},
    EdgeSpec{{paper_width_in, paper_height_in}, {0, paper_height_in}, {0, -1}},
    EdgeSpec{{0, paper_height_in}, {0, 0}, {1, 0}},
};

struct EdgeSearch {
    double outward_in;  // how far outside the expected edge to look
    double inward_in;   // and how far inside
    double corner_gap_in; // no samples this near a corner (the marks live there)
    double spacing_in;
};

// Finds the step from the darker table to the brighter paper along lines across one expected
// edge. expected maps paper inches to picture pixels (undistorted); lens takes them into the
// picture as taken. Returns the edge points found, in undistorted pixels.
std::vector<cv::Point2d> find_edge(const cv::Mat& gray, const cv::Matx33d& expected, const Lens& lens,
                                   const EdgeSpec& edge, const EdgeSearch& search, int* outside)
{
    std::vector<cv::Point2d> found;
    cv::Point2d along = edge.to - edge.from;
    double length = std::hypot(along.x, along.y);
    along *= 1 / length;
    for (double t = search.corner_gap_in; t <= length - search.corner_gap_in; t += search.spacing_in) {
        cv::Point2d q = edge.from + along * t;
        cv::Point2d start = lens.distort(apply(expected, q - edge.inward * search.outward_in));
        cv::Point2d end = lens.distort(apply(expected, q + edge.inward * search.inward_in));
        cv::Point2d span = end - start;
        double span_px = std::hypot(span.x, span.y);
        if (span_px < 8)
            continue;
        cv::Point2d step = span * (1 / span_px);
        cv::Point2d across(-step.y, step.x);
        int count = static_cast<int>(span_px);
        std::vector<double> profile(count);
        bool inside = true;
        for (int i = 0; i < count && inside; ++i) {
            cv::Point2d p = start + step * i;
            double a = sample(gray, p - across), b = sample(gray, p), c = sample(gray, p + across);
            inside = a >= 0 && b >= 0 && c >= 0;
            profile[i] = (a + b + c) / 3;
        }
        if (!inside) {
            ++*outside;
            continue;
        }
        double px_per_in = span_px / (search.outward_in + search.inward_in);
        int k = std::max(2, static_cast<int>(std::lround(0.03 * px_per_in)));
        std::vector<double> sum(count + 1, 0);
        for (int i = 0; i < count; ++i)
            sum[i + 1] = sum[i] + profile[i];
        std::vector<double> rise(count, 0);
        double highest = 0;
        for (int i = k; i + k <= count; ++i) {
            rise[i] = ((sum[i + k] - sum[i]) - (sum[i] - sum[i - k])) / k;
            highest = std::max(highest, rise[i]);
        }
        if (highest < 18)
            continue;
        // The outermost strong rise: the paper's edge comes before any print on it.
        int at = -1;
        for (int i = k + 1; i + k < count; ++i) {
            if (rise[i] >= 0.6 * highest && rise[i] >= rise[i - 1] && rise[i] >= rise[i + 1]) {
                at = i;
                break;
            }
        }
        if (at < 0)
            continue;
        double left = rise[at - 1], mid = rise[at], right = rise[at + 1];
        double curve = left - 2 * mid + right;
        double shift = curve < 0 ? 0.5 * (left - right) / curve : 0;
        found.push_back(lens.undistort(start + step * (at - 0.5 + shift)));
    }
    return found;
}

struct PaperEdges {
    std::array<LineFit, 4> lines;
    std::array<cv::Point2d, 4> corners; // undistorted pixels, paper's top left first
};

std::optional<PaperEdges> fit_paper(const std::array<std::vector<cv::Point2d>, 4>& points, double tolerance)
{
    PaperEdges paper;
    for (int i = 0; i < 4; ++i) {
        auto fit = robust_line(points[i], tolerance);
        if (!fit)
            return std::nullopt;
        paper.lines[i] = std::move(*fit);
    }
    for (int i = 0; i < 4; ++i) {
        // Corner i is where the edge before it meets the edge from it.
        auto corner = intersect(paper.lines[(i + 3) % 4].line, paper.lines[i].line);
        if (!corner)
            return std::nullopt;
        paper.corners[i] = *corner;
    }
    return paper;
}

// The lens's k that makes the paper's edges straightest.
double straightest_k(const std::array<std::vector<cv::Point2d>, 4>& distorted, Lens lens)
{
    auto bend = [&](double k) {
        lens.k = k;
        double total = 0;
        for (const auto& edge : distorted) {
            std::vector<cv::Point2d> straight;
            for (auto p : edge)
                straight.push_back(lens.undistort(p));
            Line line = least_squares_line(straight);
            for (auto p : straight)
                total += std::pow(line.distance(p), 2);
        }
        return total;
    };
    double lo = -0.25, hi = 0.25;
    const double golden = (std::sqrt(5.0) - 1) / 2;
    double a = hi - golden * (hi - lo), b = lo + golden * (hi - lo);
    double fa = bend(a), fb = bend(b);
    for (int i = 0; i < 40; ++i) {
        if (fa < fb) {
            hi = b;
            b = a;
            fb = fa;
            a = hi - golden * (hi - lo);
            fa = bend(a);
        } else {
            lo = a;
            a = b;
            fa = fb;
            b = lo + golden * (hi - lo);
            fb = bend(b);
        }
    }
    return (lo + hi) / 2;
}

std::array<cv::Point2d, 4> paper_corners_in()
{
    return {cv::Point2d{0, 0}, {paper_width_in, 0}, {paper_width_in, paper_height_in}, {0, paper_height_in}};
}

cv::Matx33d homography(const std::array<cv::Point2d, 4>& from, const std::array<cv::Point2d, 4>& to)
{
    std::vector<cv::Point2f> a, b;
    for (int i = 0; i < 4; ++i) {
        a.emplace_back(static_cast<float>(from[i].x), static_cast<float>(from[i].y));
        b.emplace_back(static_cast<float>(to[i].x), static_cast<float>(to[i].y));
    }
    cv::Mat h = cv::getPerspectiveTransform(a, b, cv::DECOMP_SVD);
    return cv::Matx33d(h);
}

// page point -> paper point as paper = A page + t, by least squares.
struct PageFit {
    cv::Matx22d a;
    cv::Vec2d t;
    double rms = 0;
};

PageFit fit_page(const std::vector<cv::Point2d>& page, const std::vector<cv::Point2d>& paper)
{
    cv::Mat m(static_cast<int>(page.size()) * 2, 6, CV_64F, cv::Scalar(0));
    cv::Mat v(static_cast<int>(page.size()) * 2, 1, CV_64F);
    for (size_t i = 0; i < page.size(); ++i) {
        int r = static_cast<int>(i) * 2;
        m.at<double>(r, 0) = page[i].x;
        m.at<double>(r, 1) = page[i].y;
        m.at<double>(r, 2) = 1;
        m.at<double>(r + 1, 3) = page[i].x;
        m.at<double>(r + 1, 4) = page[i].y;
        m.at<double>(r + 1, 5) = 1;
        v.at<double>(r) = paper[i].x;
        v.at<double>(r + 1) = paper[i].y;
    }
    cv::Mat x;
    cv::solve(m, v, x, cv::DECOMP_SVD);
    PageFit fit;
    fit.a = {x.at<double>(0), x.at<double>(1), x.at<double>(3), x.at<double>(4)};
    fit.t = {x.at<double>(2), x.at<double>(5)};
    double sum = 0;
    for (size_t i = 0; i < page.size(); ++i) {
        cv::Vec2d p = fit.a * cv::Vec2d(page[i].x, page[i].y) + fit.t;
        sum += std::pow(p[0] - paper[i].x, 2) + std::pow(p[1] - paper[i].y, 2);
    }
    fit.rms = std::sqrt(sum / static_cast<double>(page.size()));
    return fit;
}

cv::Mat to_gray(const cv::Mat& image)
{
    if (image.channels() == 1)
        return image;
    cv::Mat gray;
    cv::cvtColor(image, gray, image.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
    return gray;
}

// The scale bar: a 4-inch rule, its ends marked, across the middle of the page's lower half, at
// a height that depends on where the check is. Page inches.
constexpr double bar_left_in = 2.25;
constexpr double bar_length_in = 4;
constexpr double bar_end_mark_in = 0.5 / 72;
// A rule fainter than this many grey levels under the paper (a blurred, noisy or dim picture) has
// its end marks placed no better than a hundredth or two: such a bar is called not clear.
constexpr double least_rule_depth = 10;
constexpr double bar_rule_highest_in = 5.2;
constexpr double bar_rule_lowest_in = 10.6;

// The printed length of the scale bar, measured on the paper along the rule itself; the fit of
// the page only says where to look. Empty when no rule is found where the bar belongs, or when
// its ends are not clear.
std::optional<double> measure_scale_bar(const cv::Mat& gray, const Lens& lens, const cv::Matx33d& paper_to_picture,
                                        const PageFit& fit)
{
    auto to_paper = [&](cv::Point2d page) {
        cv::Vec2d q = fit.a * cv::Vec2d(page.x, page.y) + fit.t;
        return cv::Point2d{q[0], q[1]};
    };
    // Grey level at a page point, interpolated; negative outside the picture.
    auto sample = [&](cv::Point2d page) -> double {
        cv::Point2d p = lens.distort(apply(paper_to_picture, to_paper(page)));
        if (!(p.x >= 0 && p.y >= 0 && p.x < gray.cols - 1 && p.y < gray.rows - 1))
            return -1;
        int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
        double fx = p.x - x, fy = p.y - y;
        const auto* r0 = gray.ptr<unsigned char>(y);
        const auto* r1 = gray.ptr<unsigned char>(y + 1);
        return (r0[x] * (1 - fx) + r0[x + 1] * fx) * (1 - fy) + (r1[x] * (1 - fx) + r1[x + 1] * fx) * fy;
    };

    // A rule shows as a ridge: darker than the paper just above and below it. The ridge's depth,
    // taken at many points along the bar and reduced to its median, is the rule's darkness on a
    // rule that runs the whole way, and near nothing on words, whose strokes rise and fall along
    // a row and whose lines are taller than the distance looked above and below.
    constexpr double beside = 0.015;
    auto ridge = [&](double x, double y) {
        double on = sample({x, y}), above = sample({x, y - beside}), below = sample({x, y + beside});
        return on < 0 || above < 0 || below < 0 ? std::nan("") : (above + below) / 2 - on;
    };
    auto median = [](std::vector<double> v) {
        auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
        std::nth_element(v.begin(), mid, v.end());
        return *mid;
    };
    constexpr double row_step = 0.0025;
    const int rows = static_cast<int>((bar_rule_lowest_in - bar_rule_highest_in) / row_step) + 1;
    std::vector<double> depth(rows, 0);
    std::vector<double> along;
    for (int r = 0; r < rows; ++r) {
        double y = bar_rule_highest_in + r * row_step;
        along.clear();
        for (double x = bar_left_in + 0.4; x <= bar_left_in + bar_length_in - 0.4; x += 0.02) {
            double d = ridge(x, y);
            if (!std::isnan(d))
                along.push_back(d);
        }
        if (along.size() >= 120)
            depth[r] = median(along);
    }
    const int best = static_cast<int>(std::max_element(depth.begin(), depth.end()) - depth.begin());
    if (depth[best] < std::max(least_rule_depth, std::abs(median(depth)) + 4))
        return std::nullopt;
    // The rule's centre to a fraction of a step: the top of a parabola through the best three rows.
    double y = bar_rule_highest_in + best * row_step;
    if (best > 0 && best + 1 < rows) {
        double l = depth[best - 1], m = depth[best], h = depth[best + 1];
        double bend = l - 2 * m + h;
        if (bend < 0)
            y += row_step * 0.5 * (l - h) / bend;
    }

    // The end marks stand above and below the rule, where nothing else is near: along those rows
    // each is the one dark peak about its end of the bar, and its centre is the centroid of that
    // darkness, which blur spreads but does not move. The account's shift moves the marks but not
    // the bar, so each end is looked for well beyond where it would be without one.
    const double rule = depth[best];
    auto end_mark = [&](double nominal) -> std::optional<double> {
        constexpr double reach = 0.6, step = 0.001;
        std::vector<double> xs, dark;
        for (double x = nominal - reach; x <= nominal + reach; x += step) {
            double sum = 0;
            for (double dy : {-0.03, -0.025, -0.02, 0.02, 0.025, 0.03}) {
                double v = sample({x, y + dy});
                if (v < 0)
                    return std::nullopt;
                sum += v;
            }
            xs.push_back(x);
            dark.push_back(-sum / 6);
        }
        // Darkness above the paper, the paper being what most of the row nearby is: uneven light
        // changes it along the row.
        constexpr size_t near = static_cast<size_t>(0.1 / step);
        std::vector<double> raw(dark);
        for (size_t i = 0; i < dark.size(); i += 5) {
            size_t from = i > near ? i - near : 0, to = std::min(raw.size(), i + near + 1);
            const double paper = -median(std::vector<double>(raw.begin() + static_cast<std::ptrdiff_t>(from),
                                                            raw.begin() + static_cast<std::ptrdiff_t>(to)));
            for (size_t j = i; j < std::min(dark.size(), i + 5); ++j)
                dark[j] = raw[j] + paper;
        }
        std::vector<double> spread;
        for (double d : dark)
            spread.push_back(std::abs(d));
        const double noise = median(spread);
        const size_t top = static_cast<size_t>(std::max_element(dark.begin(), dark.end()) - dark.begin());
        const double peak = dark[top];
        if (peak < std::max(rule / 3, 6 * noise + 3))
            return std::nullopt;
        // One mark, not the start of a run of ink: darkness falls away on both sides of it.
        constexpr size_t clear = static_cast<size_t>(0.03 / step);
        if (top < clear || top + clear >= dark.size() || dark[top - clear] > peak / 3 || dark[top + clear] > peak / 3)
            return std::nullopt;
        double weight = 0, moment = 0;
        for (size_t i = top - clear; i <= top + clear; ++i) {
            double w = std::max(0.0, dark[i] - peak / 5);
            weight += w;
            moment += w * xs[i];
        }
        return moment / weight;
    };
    auto left = end_mark(bar_left_in + bar_end_mark_in / 2);
    auto right = end_mark(bar_left_in + bar_length_in - bar_end_mark_in / 2);
    if (!left || !right)
        return std::nullopt;
    // From the marks' centres to their outer edges: half a mark's width at each end.
    const double centres_apart_in = bar_length_in - bar_end_mark_in;
    cv::Point2d a = to_paper({*left, y}), b = to_paper({*right, y});
    return std::hypot(b.x - a.x, b.y - a.y) * bar_length_in / centres_apart_in;
}

bool letter_shaped(cv::Size size)
{
    double ratio = static_cast<double>(std::min(size.width, size.height)) / std::max(size.width, size.height);
    return std::abs(ratio / (paper_width_in / paper_height_in) - 1) < 0.015;
}

} // namespace

Result<PhotoMeasurement> measure_photo(const cv::Mat& image, const PhotoOptions& options)
{
    if (image.empty() || image.depth() != CV_8U || (image.channels() != 1 && image.channels() != 3 && image.channels() != 4))
        return Error{unreadable_text};

    double work_scale = std::min(1.0, work_long_side / std::max(image.cols, image.rows));
    cv::Mat work_colour;
    if (work_scale < 1)
        cv::resize(image, work_colour, {}, work_scale, work_scale, cv::INTER_AREA);
    else
        work_colour = image;
    cv::Mat gray = to_gray(work_colour);

    // The marks.
    std::vector<std::vector<cv::Point2f>> found_corners, rejected;
    std::vector<int> ids;
    auto dictionary = cv::aruco::getPredefinedDictionary(cv::aruco::DICT_4X4_50);
    auto parameters = cv::aruco::DetectorParameters::create();
    parameters->cornerRefinementMethod = cv::aruco::CORNER_REFINE_SUBPIX;
    cv::aruco::detectMarkers(gray, dictionary, found_corners, ids, parameters, rejected);
    // By corner: which of the found marks it is (-1: none, -2: two marks claim it) and its id.
    std::array<int, 4> which{-1, -1, -1, -1};
    std::array<int, 4> which_id{};
    for (size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] < 0 || ids[i] >= marker_ids)
            continue;
        const int corner = ids[i] % 4;
        which[corner] = which[corner] == -1 ? static_cast<int>(i) : -2;
        which_id[corner] = ids[i];
    }
    int seen = 0;
    for (int w : which)
        seen += w >= 0;
    if (seen == 0)
        return Error{no_sheet_text};
    // Marks a few pixels to the cell are found, but not placed to a hundredth of an inch.
    double side = 0;
    for (int corner = 0; corner < 4; ++corner)
        if (which[corner] >= 0)
            side = std::max(side, cv::arcLength(found_corners[which[corner]], true) / 4);
    if (side < least_px_per_in * marker_size_in)
        return Error{too_small_text};
    for (int corner = 0; corner < 4; ++corner) {
        if (which[corner] < 0)
            return Error{std::string("The square mark in the ") + corner_name(corner) +
                         " corner of the test page isn't clear in that picture. Make sure all four corner marks "
                         "show, uncovered and in focus, and take the photo again."};
    }

    Lens lens{{(gray.cols - 1) / 2.0, (gray.rows - 1) / 2.0}, std::hypot(gray.cols, gray.rows) / 2, 0};
    std::vector<cv::Point2d> mark_page, mark_picture;
    for (int corner = 0; corner < 4; ++corner) {
        const auto& c = found_corners[which[corner]];
        const cv::Point2d o = marker_origin_in(which_id[corner]);
        const std::array<cv::Point2d, 4> page{o, o + cv::Point2d{marker_size_in, 0},
                                              o + cv::Point2d{marker_size_in, marker_size_in},
                                              o + cv::Point2d{0, marker_size_in}};
        for (int j = 0; j < 4; ++j) {
            mark_page.push_back(page[j]);
            mark_picture.emplace_back(c[j].x, c[j].y);
        }
    }
    cv::Mat page_to_picture_mat = cv::findHomography(mark_page, mark_picture, 0);
    if (page_to_picture_mat.empty())
        return Error{no_sheet_text};
    cv::Matx33d page_to_picture(page_to_picture_mat);

    // Resolution at the page's centre, from the marks' spread.
    cv::Point2d across = apply(page_to_picture, {7.75, 5.5}) - apply(page_to_picture, {0.75, 5.5});
    cv::Point2d down = apply(page_to_picture, {4.25, 10.25}) - apply(page_to_picture, {4.25, 0.75});
    double px_per_in = std::min(std::hypot(across.x, across.y) / 7, std::hypot(down.x, down.y) / 9.5);
    if (px_per_in < least_px_per_in)
        return Error{too_small_text};

    // The paper: first a wide search around where it would be if the page sat on it exactly,
    // then the lens's bend from those edges, then a narrow search around the edges found.
    PhotoMeasurement result;
    std::optional<PaperEdges> paper;
    {
        std::array<std::vector<cv::Point2d>, 4> points;
        int outside = 0;
        const EdgeSearch wide{0.8, 0.8, 1.4, 0.1};
        for (int i = 0; i < 4; ++i)
            points[i] = find_edge(gray, page_to_picture, lens, paper_edges[i], wide, &outside);
        auto first = fit_paper(points, std::max(3.0, 0.04 * px_per_in));
        if (first) {
            std::array<std::vector<cv::Point2d>, 4> inliers;
            for (int i = 0; i < 4; ++i)
                inliers[i] = first->lines[i].inliers;
            lens.k = straightest_k(inliers, lens);
            // The points were found with no bend; straighten them with the one found.
            for (auto& edge : points)
                for (auto& p : edge)
                    p = lens.undistort(p);
            first = fit_paper(points, std::max(3.0, 0.04 * px_per_in));
        }
        if (first) {
            cv::Matx33d expected = homography(paper_corners_in(), first->corners);
            const EdgeSearch narrow{0.15, 0.15, 1.3, 0.05};
            for (int i = 0; i < 4; ++i)
                points[i] = find_edge(gray, expected, lens, paper_edges[i], narrow, &outside);
            paper = fit_paper(points, std::max(1.5, 0.012 * px_per_in));
        }
    }

    cv::Matx33d paper_to_picture;
    if (paper) {
        double edge_rms = 0;
        for (const auto& line : paper->lines)
            edge_rms = std::max(edge_rms, line.rms);
        if (edge_rms / px_per_in > most_edge_residual_in)
            return Error{too_rough_text};
        paper_to_picture = homography(paper_corners_in(), paper->corners);
        result.frame = PhotoFrame::Paper;
    } else if (letter_shaped(gray.size())) {
        // A flatbed scan under a white lid shows no paper edge: the scan's frame is the paper's,
        // turned whichever way the marks say.
        lens.k = 0;
        const std::array<cv::Point2d, 4> frame{cv::Point2d{0, 0}, {gray.cols * 1.0, 0},
                                               {gray.cols * 1.0, gray.rows * 1.0}, {0, gray.rows * 1.0}};
        std::array<cv::Point2d, 4> corners{};
        for (int i = 0; i < 4; ++i) {
            cv::Point2d expected = apply(page_to_picture, paper_corners_in()[i]);
            corners[i] = *std::min_element(frame.begin(), frame.end(), [&](cv::Point2d a, cv::Point2d b) {
                return std::hypot(a.x - expected.x, a.y - expected.y) < std::hypot(b.x - expected.x, b.y - expected.y);
            });
        }
        // Pixel centres: the frame's corner is half a pixel outside the first pixel's centre.
        for (auto& c : corners)
            c -= cv::Point2d{0.5, 0.5};
        paper_to_picture = homography(paper_corners_in(), corners);
        result.frame = PhotoFrame::Scan;
    } else {
        return Error{no_edges_text};
    }

    // The marks on the paper, and the page fitted onto them.
    cv::Matx33d picture_to_paper = paper_to_picture.inv();
    std::vector<cv::Point2d> mark_paper;
    for (auto p : mark_picture)
        mark_paper.push_back(apply(picture_to_paper, lens.undistort(p)));
    PageFit fit = fit_page(mark_page, mark_paper);
    if (fit.rms > most_mark_residual_in)
        return Error{too_rough_text};

    double scale_x = std::hypot(fit.a(0, 0), fit.a(1, 0));
    double scale_y = std::hypot(fit.a(0, 1), fit.a(1, 1));
    double rotation = std::atan2(fit.a(1, 0), fit.a(0, 0)) * 180 / CV_PI;
    const cv::Vec2d centre(paper_width_in / 2, paper_height_in / 2);
    cv::Vec2d moved = fit.a * centre + fit.t - centre;
    if (scale_x < 0.8 || scale_x > 1.1 || scale_y < 0.8 || scale_y > 1.1 || std::abs(rotation) > 6 ||
        std::abs(moved[0]) > 1.5 || std::abs(moved[1]) > 1.5)
        return Error{implausible_text};

    result.offset_x_in = moved[0];
    result.offset_y_in = moved[1];
    result.scale_x = scale_x;
    result.scale_y = scale_y;
    result.rotation_deg = rotation;
    // Measured on the bar itself; a bar that disagrees with the marks was not the bar.
    auto bar = measure_scale_bar(gray, lens, paper_to_picture, fit);
    if (bar && std::abs(*bar - bar_length_in * scale_x) <= bar_agreement_in)
        result.scale_bar_in = *bar;
    result.residual_in = fit.rms;
    // Work pixels back to the given image's: pixel centres, not corners, scale.
    auto back = [&](cv::Point2d p) { return (p + cv::Point2d{0.5, 0.5}) * (1 / work_scale) - cv::Point2d{0.5, 0.5}; };
    for (int i = 0; i < 4; ++i) {
        result.paper_corners[i] = back(lens.distort(apply(paper_to_picture, paper_corners_in()[i])));
        cv::Point2d centre_px(0, 0);
        for (int j = 0; j < 4; ++j)
            centre_px += mark_picture[i * 4 + j];
        result.marker_centres[i] = back(centre_px * 0.25);
    }

    if (options.rectify) {
        cv::Size size(static_cast<int>(std::lround(paper_width_in * stock_photo_dpi)),
                      static_cast<int>(std::lround(paper_height_in * stock_photo_dpi)));
        // The map is smooth: worked out every tenth of an inch and filled in between.
        cv::Size coarse(static_cast<int>(paper_width_in * 10) + 1, static_cast<int>(paper_height_in * 10) + 1);
        cv::Mat grid(coarse, CV_32FC2);
        for (int y = 0; y < coarse.height; ++y) {
            auto* row = grid.ptr<cv::Vec2f>(y);
            for (int x = 0; x < coarse.width; ++x) {
                cv::Point2d p = lens.distort(apply(paper_to_picture, {x / 10.0, y / 10.0}));
                row[x] = {static_cast<float>(p.x), static_cast<float>(p.y)};
            }
        }
        // Grid point i sits at i / 10 in; stock pixel x's centre at (x + 0.5) / dpi.
        cv::Mat map;
        cv::Mat place = (cv::Mat_<double>(2, 3) << 10 / stock_photo_dpi, 0, 5 / stock_photo_dpi, 0,
                         10 / stock_photo_dpi, 5 / stock_photo_dpi);
        cv::warpAffine(grid, map, place, size, cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
        cv::remap(work_colour, result.rectified, map, cv::noArray(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    }
    return result;
}

Result<PhotoMeasurement> measure_photo_bytes(std::string_view bytes, const PhotoOptions& options)
{
    if (bytes.empty())
        return Error{unreadable_text};
    cv::Mat encoded(1, static_cast<int>(bytes.size()), CV_8U, const_cast<char*>(bytes.data()));
    cv::Mat image;
    try {
        // A JPEG decodes at half size in a fraction of the time, and a phone photo's half still
        // has more pixels than the measuring uses; a smaller picture is decoded again whole.
        bool jpeg = bytes.size() > 1'000'000 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                    static_cast<unsigned char>(bytes[1]) == 0xD8;
        if (jpeg) {
            image = cv::imdecode(encoded, cv::IMREAD_REDUCED_COLOR_4);
            int whole = std::max(image.cols, image.rows) * 4;
            if (whole < 6400)
                image = whole >= 3600 ? cv::imdecode(encoded, cv::IMREAD_REDUCED_COLOR_2) : cv::Mat();
        }
        if (image.empty())
            image = cv::imdecode(encoded, cv::IMREAD_COLOR);
    } catch (const cv::Exception&) {
        return Error{unreadable_text};
    }
    if (image.empty())
        return Error{unreadable_text};
    return measure_photo(image, options);
}

} // namespace pennaloft
