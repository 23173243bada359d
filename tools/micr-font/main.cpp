// Writes the built-in MICR font: micr-font <output.ttf>

#include "font.hpp"
#include "glyphs.hpp"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

using pennaloft::micr::Bytes;

// Written beside the target and renamed over it, so an interrupted build
// never leaves a truncated font for the page build to embed.
bool write_file(const std::filesystem::path& path, const Bytes& bytes)
{
    std::filesystem::path partial = path;
    partial += ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::fprintf(stderr, "micr-font: couldn't write %s\n", partial.c_str());
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(partial, path, error);
    if (error) {
        std::fprintf(stderr, "micr-font: couldn't rename %s to %s: %s\n", partial.c_str(), path.c_str(),
            error.message().c_str());
        return false;
    }
    return true;
}

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: micr-font <output.ttf>\n");
        return 2;
    }
    try {
        const Bytes font = pennaloft::micr::build_micr_font(pennaloft::micr::build_micr_glyphs());
        return write_file(argv[1], font) ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "micr-font: couldn't build the font: %s\n", error.what());
        return 1;
    }
}
