/*
 * Takes a picture from dialog to answer: the callback gives the chosen path to the worker, where
 * measure_photo_file reads, measures and re-encodes it, and the first step to fail returns its
 * error in place of the measurement.
 */
#include "photo_command.hpp"

#include "csp.hpp"
#include "files.hpp"
#include "photo_measure.hpp"

#include <opencv2/imgcodecs.hpp>


namespace pennaloft {

namespace fs = std::filesystem;

DialogRequest photo_dialog_request()
{
    DialogRequest request;
    request.mode = DialogMode::Open;
    request.title = "Measure a photo of the test sheet";
    request.filter = FileFilter{"Photos and scans (JPEG, PNG, WebP)",
                                {"*.jpg", "*.jpeg", "*.png", "*.webp", "*.JPG", "*.JPEG", "*.PNG", "*.WEBP"}};
    return request;
}

Answer measure_photo_file(const fs::path& path)
{
    auto bytes = read_chosen_file(path, photo_size_limit,
                                  "That picture is larger than 50 MB. Choose a smaller photo or scan of the test sheet.");
    if (!bytes)
        return bytes.error();
    auto measured = measure_photo_bytes(*bytes);
    if (!measured)
        return measured.error();
    std::vector<uchar> jpeg;
    // The rectified picture is filled only when the measuring options ask for it, and imencode
    // needs a non-empty one.
    if (!cv::imencode(".jpg", measured->rectified, jpeg, {cv::IMWRITE_JPEG_QUALITY, 80}))
        return Error{"Pennaloft couldn't keep the photo of the page."};
    std::string stock = "data:image/jpeg;base64," +
                        base64(std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size()));
    const auto& m = *measured;
    // Offsets are how far the page's centre moved on the paper, and scales are printed length over
    // intended length: at 0.98 a 4-inch line measures 3.92 inches. A scale bar that was found but
    // differs by more than 0.02 inches from what the marks give is null too.
    return Value::object({
        {"frame", Value::text(m.frame == PhotoFrame::Scan ? "scan" : "paper")},
        {"offsetX", Value::number(m.offset_x_in)},
        {"offsetY", Value::number(m.offset_y_in)},
        {"scaleX", Value::number(m.scale_x)},
        {"scaleY", Value::number(m.scale_y)},
        {"rotation", Value::number(m.rotation_deg)},
        {"scaleBar", m.scale_bar_in ? Value::number(*m.scale_bar_in) : Value::null()},
        {"residual", Value::number(m.residual_in)},
        {"stock", Value::text(std::move(stock))},
    });
}

void measure_photo_command(FileDialogs& dialogs, FileWorker& worker, ReplyHandle reply)
{
    dialogs.choose(photo_dialog_request(), [&worker, reply](std::optional<fs::path> chosen) {
        if (!chosen || chosen->empty())
            return reply->answer(Value::null());
        worker.run([chosen = *chosen](Store&) { return measure_photo_file(chosen); }, reply);
    });
}

} // namespace pennaloft
