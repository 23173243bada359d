// Where the program keeps its files, looked up once as it starts: the store is given its folder
// and keeps it for the life of the program.
#pragma once

#include "result.hpp"

#include <filesystem>

namespace pennaloft {

inline constexpr const char* product_name = "Pennaloft";
inline constexpr const char* application_id = "app.pennaloft.Pennaloft";

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
Result<std::filesystem::path> user_data_folder();

// The state file's folder: <user data folder>/Pennaloft.
Result<std::filesystem::path> data_folder();

// The user's cache folder: $XDG_CACHE_HOME when it is an absolute path, else ~/.cache.
Result<std::filesystem::path> user_cache_folder();

// The web view's persistent profile, kept apart from the state file's folder so that the
// profile never creates or fills the folder the store commands report; what it can lose (its
// cache) lives under <user cache folder>/Pennaloft.
struct ProfileFolders {
    std::filesystem::path data;
    std::filesystem::path cache;
};
Result<ProfileFolders> web_profile_folders();

} // namespace pennaloft
