// File-system steps shared by the store and the backup commands. Every failure comes back as
// the step that failed, the path and the system's own description.
#pragma once

#include "result.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace pennaloft {

// The state document holds bank details: whatever this program creates is the user's alone.
inline constexpr unsigned private_folder_mode = 0700;
inline constexpr unsigned private_file_mode = 0600;

// Creates the folder and any missing parents, each new one private to the user.
Status create_folders(const std::filesystem::path& folder);

Result<std::string> read_file(const std::filesystem::path& path);

bool path_exists(const std::filesystem::path& path);

Error system_error(std::string_view step, const std::filesystem::path& path, int error_number);

// Stores bytes at target so that a reader sees the whole old file or the whole new one:
// the bytes go to a temporary sibling ".<name>.<nanoseconds>.tmp", reach the disk, and
// the temporary file is renamed over the target.
Status safe_write(const std::filesystem::path& target, std::string_view bytes);

// The temporary file's name for a target at a given clock reading; exposed for tests.
std::filesystem::path safe_write_temporary(const std::filesystem::path& target,
                                           long long nanoseconds_since_epoch);

} // namespace pennaloft
