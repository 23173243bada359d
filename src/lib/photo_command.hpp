// "Measure a photo of the test sheet": the file dialog, then the picture read and measured on the
// file worker (never on the thread that draws the window), answered as the page shows it.
#pragma once

#include "file_dialog.hpp"
#include "file_worker.hpp"
#include "reply.hpp"

#include <cstdint>
#include <filesystem>

namespace pennaloft {

// A phone photo of up to 50 MB.
inline constexpr std::uintmax_t photo_size_limit = 52'428'800;

DialogRequest photo_dialog_request();

// The measurement as the page reads it: frame ("paper" or "scan"), offsetX, offsetY (inches,
// right and down), scaleX, scaleY, rotation (degrees clockwise), scaleBar (inches, measured along
// the bar; null when it isn't clear), residual (inches) and stock (the rectified paper, a JPEG
// data URL at 100 dpi); or the refusal.
Answer measure_photo_file(const std::filesystem::path& path);

// Answers the measurement, null when the user cancels, or the refusal's sentence.
void measure_photo_command(FileDialogs& dialogs, FileWorker& worker, ReplyHandle reply);

} // namespace pennaloft
