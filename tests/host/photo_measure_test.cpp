// The measuring core over made-up photos and scans of the printed alignment test, whose printer
// offset, scale and turn are known: how often it answers, how close its answers are, and that a
// picture without the test is always refused.
#include "photo_corpus.hpp"
#include "photo_measure.hpp"

#include <gtest/gtest.h>
#include <opencv2/aruco.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <string>

namespace pennaloft {
namespace {

using corpus::Case;
using corpus::Kind;

const char* ground_name(corpus::Ground g)
{
    return g == corpus::Ground::Dark ? "dark" : g == corpus::Ground::Wood ? "wood" : "white";
}

// Offsets are compared in inches, scales as a ratio: for a printed scale of 0.95 the 0.2 % allows
// 0.0019 either way.
bool close_enough(const PhotoMeasurement& m, const corpus::Print& p)
{
    return std::abs(m.offset_x_in - p.offset_x) <= 0.01 && std::abs(m.offset_y_in - p.offset_y) <= 0.01 &&
           std::abs(m.scale_x / p.scale_x - 1) <= 0.002 && std::abs(m.scale_y / p.scale_y - 1) <= 0.002;
}

// Judges the measurable pictures mostly by rates: a refused or inaccurate one is printed and
// counted, and the limits at the end decide. A wrong frame, a scale bar far off or an answer to a
// picture without the sheet fails at once, whatever the rates.
TEST(PhotoCorpus, MeasuresThePrintersOffsetAndScaleFromMadeUpPhotosAndScans)
{
    const auto cases = corpus::make_corpus(20261217, 40, 8, 12);
    int measurable = 0, answered = 0, accurate = 0, empties = 0, empties_refused = 0, bars = 0;
    double worst_offset = 0, worst_scale = 0, worst_bar = 0;
    for (const Case& c : cases) {
        cv::Mat picture = corpus::render(c);
        auto measured = measure_photo(picture, {.rectify = false});
        if (c.kind == Kind::NoSheet) {
            ++empties;
            empties_refused += !measured.ok();
            // The message reads the measurement, which is there exactly when this check fails;
            // gtest doesn't evaluate it otherwise.
            EXPECT_FALSE(measured.ok()) << c.name << " was answered: offset " << measured->offset_x_in << ", "
                                        << measured->offset_y_in;
            continue;
        }
        ++measurable;
        if (!measured) {
            std::printf("  %-9s %-5s tilt %4.1f lens %.3f blur %.2f jpeg %2d: refused: %s\n", c.name.c_str(),
                        ground_name(c.ground), c.camera.tilt_deg, c.camera.lens_k, c.camera.blur_sigma,
                        c.camera.jpeg_quality, measured.error().message.c_str());
            continue;
        }
        ++answered;
        EXPECT_EQ(measured->frame, c.kind == Kind::Scan ? PhotoFrame::Scan : PhotoFrame::Paper) << c.name;
        double offset_error = std::max(std::abs(measured->offset_x_in - c.print.offset_x),
                                       std::abs(measured->offset_y_in - c.print.offset_y));
        double scale_error = std::max(std::abs(measured->scale_x / c.print.scale_x - 1),
                                      std::abs(measured->scale_y / c.print.scale_y - 1));
        worst_offset = std::max(worst_offset, offset_error);
        worst_scale = std::max(worst_scale, scale_error);
        // The bar may be missing from a good answer, so it is counted on its own and held to a
        // rate below.
        if (measured->scale_bar_in) {
            ++bars;
            // The bar is 4 in on the page and shrinks with the horizontal scale: at 0.97 it should
            // measure 3.88.
            double bar_error = std::abs(*measured->scale_bar_in - 4 * c.print.scale_x);
            worst_bar = std::max(worst_bar, bar_error);
            // The bar's two thin end marks are placed less surely than the marks' 16 corners.
            EXPECT_LE(bar_error, 0.012) << c.name << ": the scale bar measured " << *measured->scale_bar_in << " for "
                                       << 4 * c.print.scale_x;
        }
        bool good = close_enough(*measured, c.print);
        accurate += good;
        if (!good)
            std::printf("  %-9s %-5s tilt %4.1f lens %.3f blur %.2f jpeg %2d: offset off by %.4f in, scale by %.3f %%\n",
                        c.name.c_str(), ground_name(c.ground), c.camera.tilt_deg, c.camera.lens_k,
                        c.camera.blur_sigma, c.camera.jpeg_quality, offset_error, scale_error * 100);
    }
    // answered may be 0 if the core refuses everything, hence the max before dividing by it.
    std::printf("photo corpus: %d measurable, %d answered (%.1f %%), %d of those within 0.01 in and 0.2 %% "
                "(%.1f %%); worst offset error %.4f in, worst scale error %.3f %%; scale bar measured in %d of %d "
                "answers, worst %.5f in; %d of %d without a sheet refused\n",
                measurable, answered, 100.0 * answered / measurable, accurate, 100.0 * accurate / std::max(1, answered),
                worst_offset, worst_scale * 100, bars, answered, worst_bar, empties_refused, empties);
    // Of the 48 measurable pictures (40 photos and 8 scans) at least 44 must be answered. If all
    // are, 46 of the answers must be accurate and 36 must have a scale bar.
    EXPECT_GE(answered, 0.9 * measurable);
    EXPECT_GE(accurate, 0.95 * answered);
    EXPECT_GE(bars, 0.75 * answered);
    EXPECT_EQ(empties_refused, empties);
}

// Asks for the default options, so unlike the corpus run it also gets the rectified picture, whose
// size is checked last.
TEST(PhotoCorpus, AFlatbedScanIsMeasuredAgainstItsFrameAndSaysSo)
{
    Case c;
    c.kind = Kind::Scan;
    c.print = {0.12, -0.07, 0.97, 0.97, 0.2};
    c.camera.blur_sigma = 0.6;
    c.camera.jpeg_quality = 85;
    auto measured = measure_photo(corpus::render(c));
    ASSERT_TRUE(measured.ok()) << measured.error().message;
    EXPECT_EQ(measured->frame, PhotoFrame::Scan);
    EXPECT_NEAR(measured->offset_x_in, 0.12, 0.01);
    EXPECT_NEAR(measured->offset_y_in, -0.07, 0.01);
    EXPECT_NEAR(measured->scale_x, 0.97, 0.002);
    ASSERT_TRUE(measured->scale_bar_in.has_value());
    EXPECT_NEAR(*measured->scale_bar_in, 3.88, 0.01);
    EXPECT_NEAR(measured->rotation_deg, 0.2, 0.05);
    // The 8.5 x 11 in paper at 100 dpi.
    ASSERT_EQ(measured->rectified.size(), cv::Size(850, 1100));
}

TEST(PhotoCorpus, TheRectifiedPhotoPutsThePaperAtItsTrueSize)
{
    Case c;
    c.ground = corpus::Ground::Dark;
    c.camera.tilt_deg = 15;
    c.camera.tilt_towards_deg = 40;
    // The paper lies on its side in the photo, so the fixed positions checked below also show that
    // the result was turned upright.
    c.camera.turn_deg = 90;
    auto measured = measure_photo(corpus::render(c));
    ASSERT_TRUE(measured.ok()) << measured.error().message;
    const cv::Mat& stock = measured->rectified;
    ASSERT_EQ(stock.size(), cv::Size(850, 1100));
    // The test's check is at the top of the page, so its top-left mark sits below it, its black
    // square over 0.5..1.0 in across and 4.0..4.5 in down: at 100 dpi, 50..100 and 400..450.
    ASSERT_EQ(marker_origin_in(4 * 7), cv::Point2d(0.5, 4.0));
    cv::Mat gray = stock;
    if (stock.channels() == 3)
        cv::cvtColor(stock, gray, cv::COLOR_BGR2GRAY);
    // A 50-pixel mark is six cells wide, 8.3 pixels each, so the patch over 52..57 and 402..407
    // stays inside the black border cell at its corner. The next patch ends 6 pixels outside that
    // corner.
    EXPECT_LT(cv::mean(gray(cv::Rect(52, 402, 6, 6)))[0], 100) << "the mark's border is dark";
    EXPECT_GT(cv::mean(gray(cv::Rect(40, 390, 4, 4)))[0], 150) << "its quiet zone is light";
    EXPECT_GT(cv::mean(gray(cv::Rect(400, 650, 40, 40)))[0], 150) << "the middle of the page is paper";
}

// The whole round: the test photographed, the shift that cancels the measured offset accepted (the
// marks then print moved by it), the test printed by the same printer and photographed again.
TEST(PhotoCorpus, AcceptingTheProposedShiftBringsTheNextTestWithinAHundredthOfNoOffset)
{
    struct Round {
        double printer_x, printer_y, scale, tilt;
        corpus::Ground ground;
    } rounds[] = {
        {0.12, -0.07, 1.0, 18, corpus::Ground::Wood},
        {-0.26, 0.19, 0.97, 10, corpus::Ground::Dark},
        {0.3, 0.28, 0.985, 24, corpus::Ground::Wood},
    };
    for (const auto& r : rounds) {
        Case c;
        c.ground = r.ground;
        c.camera.tilt_deg = r.tilt;
        c.camera.tilt_towards_deg = 70;
        c.camera.lens_k = 0.015;
        c.camera.blur_sigma = 0.8;
        c.camera.jpeg_quality = 75;
        c.print = {r.printer_x, r.printer_y, r.scale, r.scale, 0.2};
        auto first = measure_photo(corpus::render(c), {.rectify = false});
        ASSERT_TRUE(first.ok()) << first.error().message;
        // Rounded to hundredths of an inch: 0.118 measured gives a shift of -0.12. Rounding alone
        // can leave up to 0.005 in, half of what the second measurement is allowed.
        double shift_x = std::round(-first->offset_x_in * 100) / 100, shift_y = std::round(-first->offset_y_in * 100) / 100;

        // The printer itself hasn't changed; its error and the shift add up to where the page now
        // lands, 0.12 - 0.12 = 0 for the first round.
        c.print.offset_x = r.printer_x + shift_x;
        c.print.offset_y = r.printer_y + shift_y;
        // A new seed gives the second photo another table, light and camera centre, so it isn't
        // the first picture moved over.
        c.seed += 1;
        auto second = measure_photo(corpus::render(c), {.rectify = false});
        ASSERT_TRUE(second.ok()) << second.error().message;
        EXPECT_LE(std::abs(second->offset_x_in), 0.01) << r.printer_x;
        EXPECT_LE(std::abs(second->offset_y_in), 0.01) << r.printer_y;
        std::printf("printer %+.2f %+.2f in: measured %+.3f %+.3f, shift %+.2f %+.2f, then measured %+.3f %+.3f\n",
                    r.printer_x, r.printer_y, first->offset_x_in, first->offset_y_in, shift_x, shift_y,
                    second->offset_x_in, second->offset_y_in);
    }
}

// picture is a function, so a picture is made when its turn comes. says may be any part of the
// message.
struct Refusal {
    const char* name;
    std::function<cv::Mat()> picture;
    const char* says;
};

// The starting point that several refusals spoil. It must stay measurable, because two of them
// measure it first to find where the marks are. Each call renders anew, so the result can be drawn
// on.
cv::Mat good_photo()
{
    Case c;
    c.ground = corpus::Ground::Wood;
    c.print = {0.1, 0.05, 0.99, 0.99, 0};
    c.camera.tilt_deg = 10;
    return corpus::render(c);
}

TEST(PhotoRefusals, EachPictureThatCannotBeMeasuredGetsASentenceSayingWhatToDo)
{
    const std::vector<Refusal> refusals{
        {"an empty table", [] { Case c; c.kind = Kind::NoSheet; return corpus::render(c); },
         "Pennaloft found no alignment test in that picture."},
        {"a page without marks", [] { Case c; c.kind = Kind::NoSheet; c.empty = corpus::Empty::PageWithoutMarks; return corpus::render(c); },
         "Pennaloft found no alignment test in that picture."},
        {"a covered mark", [] {
             cv::Mat p = good_photo();
             auto m = measure_photo(p, {.rectify = false});
             // The centres are in the photo's own pixels. A mark is roughly 54 pixels wide here,
             // so a disc of radius 60 covers it whole and leaves the other three clear.
             cv::circle(p, cv::Point(m->marker_centres[2]), 60, cv::Scalar(40), cv::FILLED);
             return p;
         }, "The square mark in the bottom-right corner of the test page isn't clear in that picture."},
        {"a page too far away", [] { cv::Mat p = good_photo(), small; cv::resize(p, small, {}, 0.33, 0.33, cv::INTER_AREA); return small; },
         "too small in that picture"},
        {"a page cut off by the picture's edge", [] {
             cv::Mat p = good_photo();
             auto m = measure_photo(p, {.rectify = false});
             // Keep the marks, lose the paper's edges: crop just outside the marks.
             cv::Rect2d box = cv::boundingRect(std::vector<cv::Point2f>(m->marker_centres.begin(), m->marker_centres.end()));
             // 60 pixels are about 0.55 in at this distance: more than the 0.25 in from a mark's
             // centre to its side, less than the 0.75 in from the left marks' centres to the edge
             // of the page. The marks stay whole while the paper's edge is lost.
             cv::Rect crop(cv::Point(box.tl()) - cv::Point(60, 60), cv::Point(box.br()) + cv::Point(60, 60));
             // The intersection keeps the crop inside the picture, as a rectangle reaching beyond
             // it would make OpenCV throw.
             return cv::Mat(p(crop & cv::Rect(0, 0, p.cols, p.rows))).clone();
         }, "couldn't find the edges of the paper"},
    };
    for (const auto& refusal : refusals) {
        auto measured = measure_photo(refusal.picture(), {.rectify = false});
        // Stops the test here, since the next line reads an error that a measured picture doesn't
        // have.
        ASSERT_FALSE(measured.ok()) << refusal.name << " was measured";
        EXPECT_NE(measured.error().message.find(refusal.says), std::string::npos)
            << refusal.name << ": " << measured.error().message;
    }
}

// Guards two separate descriptions of the same marks, the bit strings in the page's source and the
// detector's dictionary: if they drift apart, printed sheets are no longer recognised.
TEST(PhotoMarks, ThePageDrawsEachMarkAsTheDetectorKnowsIt)
{
    std::ifstream file(PENNALOFT_PAGE_MARKS);
    ASSERT_TRUE(file) << PENNALOFT_PAGE_MARKS;
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Takes any quoted run of exactly 16 zeros and ones, in file order, and the position becomes
    // the mark's id. Another such string in that file would shift the ids after it.
    const std::regex cells("\"([01]{16})\"");
    std::vector<std::string> page;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), cells); it != std::sregex_iterator(); ++it)
        page.push_back((*it)[1]);
    // Has to stop the test on a mismatch, because page is indexed by id below.
    ASSERT_EQ(page.size(), static_cast<size_t>(marker_ids));
    auto dictionary = cv::aruco::getPredefinedDictionary(cv::aruco::DICT_4X4_50);
    for (int id = 0; id < marker_ids; ++id) {
        cv::Mat drawn;
        // Six pixels with a border of one make each cell a single pixel: the four inner rows and
        // columns, 1 to 4, are the mark's bits, read row by row with white as 1.
        cv::aruco::drawMarker(dictionary, id, 6, drawn, 1);
        std::string bits;
        for (int y = 1; y < 5; ++y)
            for (int x = 1; x < 5; ++x)
                bits += drawn.at<unsigned char>(y, x) > 127 ? '1' : '0';
        EXPECT_EQ(page[id], bits) << "mark " << id;
    }
}

TEST(PhotoRefusals, BytesThatAreNoPictureAreRefused)
{
    // The last one is a PNG signature of 8 bytes and two zero bytes with no picture after them.
    // Its length is given because the string would otherwise end at the first zero.
    for (std::string bytes : {std::string(), std::string("not a picture"), std::string("\x89PNG\r\n\x1a\n\0\0", 10)}) {
        auto measured = measure_photo_bytes(bytes);
        ASSERT_FALSE(measured.ok());
        // A prefix check, so the message may go on after this sentence.
        EXPECT_EQ(measured.error().message.rfind("Pennaloft couldn't read that file as a picture.", 0), 0u);
    }
}

} // namespace
} // namespace pennaloft
