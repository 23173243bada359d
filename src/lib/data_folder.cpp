/*
 * Works out folder paths from the environment, with the password database as the last resort for
 * the home folder. Each lookup tries its XDG variable first and asks for the home folder only when
 * that is unusable. Paths are only put together here, not created or checked for existence.
 */
#include "data_folder.hpp"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace pennaloft {

namespace fs = std::filesystem;

namespace {

Result<fs::path> home_folder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home);
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system names no limit, hence the fallback size.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    // A user without an entry gives 0 with found still null, so both are checked. pw_dir points
    // into buffer, and the returned path holds its own copy.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found
        && found->pw_dir && *found->pw_dir)
        return fs::path(found->pw_dir);
    return Error{"couldn't find the user's data folder: neither XDG_DATA_HOME nor HOME names one"};
}

} // namespace

Result<fs::path> user_data_folder()
{
    // A relative XDG_DATA_HOME is invalid under the XDG base directory rules and is ignored.
    if (const char* value = std::getenv("XDG_DATA_HOME"); value && *value == '/')
        return fs::path(value);
    auto home = home_folder();
    if (!home)
        return home.error();
    return *home / ".local" / "share";
}

Result<fs::path> data_folder()
{
    auto base = user_data_folder();
    if (!base)
        return base.error();
    return *base / product_name;
}

Result<fs::path> user_cache_folder()
{
    if (const char* value = std::getenv("XDG_CACHE_HOME"); value && *value == '/')
        return fs::path(value);
    auto home = home_folder();
    if (!home)
        return home.error();
    return *home / ".cache";
}

Result<ProfileFolders> web_profile_folders()
{
    auto base = user_data_folder();
    if (!base)
        return base.error();
    auto cache = user_cache_folder();
    if (!cache)
        return cache.error();
    // With HOME=/home/u and no XDG variables:
    // /home/u/.local/share/app.pennaloft.Pennaloft/web-data and /home/u/.cache/Pennaloft.
    return ProfileFolders{*base / application_id / "web-data", *cache / product_name};
}

} // namespace pennaloft
