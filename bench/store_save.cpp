// What a save costs the host's file work, against the least any safe write of the same bytes
// can cost on the same disk, measured in the same process (not a test: it prints figures).
//
//   store-save-bench [folder] [runs]
//
// folder (default: the current folder) must be on the disk to measure; a fresh folder is made
// inside it and removed after. For a 1 MB and a 10 MB document it prints the median of runs
// (default 15) of:
//   floor       the bytes written to a temporary file, fsync, rename over the target, fsync of
//               the folder
//   save+copy   store_save of a changed document when copy 1 is older than the copy interval,
//               so the earlier state file becomes copy 1 (the copies shift)
//   save        store_save of a changed document within the copy interval (no new copy)
// and each one's ratio to the floor. A good figure: save+copy and save at most 1.5 x the floor.
#include "state_store.hpp"
#include "timing.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using bench::median;
using bench::now_ms;

namespace {

void fail(const std::string& what)
{
    std::fprintf(stderr, "store-save-bench: %s\n", what.c_str());
    std::exit(1);
}

// A state document's shape: many small records, then a long base64 image.
std::string document(std::size_t size, int edition)
{
    std::string text = "{\"edition\":" + std::to_string(edition) + ",\"checks\":[";
    for (int number = 1; text.size() < size / 2; ++number)
        text += "{\"number\":" + std::to_string(1000 + number) + ",\"payee\":\"Payee " + std::to_string(number) +
                "\",\"amount\":\"" + std::to_string(number * 37 % 100000) + ".00\"},";
    text += "{}],\"logo\":\"data:image/png;base64,";
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    unsigned state = 12345;
    while (text.size() < size - 2) {
        state = state * 1103515245 + 12345;
        text += alphabet[(state >> 16) % 64];
    }
    text += "\"}";
    return text;
}

// The floor: the fewest steps that leave the new bytes durable under the target's name.
void floor_write(const fs::path& target, const std::string& bytes)
{
    fs::path temporary = target.parent_path() / ".floor.tmp";
    int file = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0)
        fail("couldn't create " + temporary.string());
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t count = ::write(file, bytes.data() + written, bytes.size() - written);
        if (count <= 0)
            fail("couldn't write the floor's file");
        written += static_cast<std::size_t>(count);
    }
    if (::fsync(file) != 0 || ::close(file) != 0)
        fail("couldn't flush the floor's file");
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        fail("couldn't rename the floor's file");
    int folder = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0 || ::fsync(folder) != 0)
        fail("couldn't flush the floor's folder");
    ::close(folder);
}

void age(const fs::path& path)
{
    struct timespec times[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// The dispatcher hands the store the page's text to keep.
void save(pennaloft::Store& store, std::string text)
{
    if (auto saved = store.save(std::move(text)); !saved)
        fail("store_save: " + saved.error().message);
}

} // namespace

int main(int argc, char** argv)
{
    fs::path where = argc > 1 ? fs::path(argv[1]) : fs::current_path();
    int runs = argc > 2 ? std::max(3, std::atoi(argv[2])) : 15;
    std::string pattern = (where / "store-save-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        fail("couldn't make a folder in " + where.string());
    fs::path root = pattern;
    fs::path data = root / "Pennaloft";
    pennaloft::Store store(data);
    fs::create_directories(data / "backups");
    fs::path floor_target = root / "floor.json";

    std::printf("%-8s %5s %12s %12s %8s %12s %8s\n", "size", "runs", "floor ms", "save+copy ms", "ratio",
                "save ms", "ratio");
    for (std::size_t size : {std::size_t{1} << 20, std::size_t{10} << 20}) {
        // As the page does: load, then save what it holds.
        if (auto loaded = store.load(); !loaded)
            fail("store_load: " + loaded.error().message);
        int edition = 0;
        save(store, document(size, edition++));
        std::vector<double> floors, copying, plain;
        for (int run = 0; run < runs; ++run) {
            std::string with_copy = document(size, edition++);
            std::string without_copy = document(size, edition++);
            std::string floor_bytes = document(size, edition++);
            // Interleaved, so that a busy moment of the machine falls on all three alike.
            age(pennaloft::state_copy(data, 1));
            double start = now_ms();
            save(store, std::move(with_copy));
            copying.push_back(now_ms() - start);

            start = now_ms();
            save(store, std::move(without_copy));
            plain.push_back(now_ms() - start);

            start = now_ms();
            floor_write(floor_target, floor_bytes);
            floors.push_back(now_ms() - start);
        }
        double floor = median(floors);
        std::printf("%-8s %5d %12.2f %12.2f %8.2f %12.2f %8.2f\n", size == (1u << 20) ? "1 MB" : "10 MB", runs, floor,
                    median(copying), median(copying) / floor, median(plain), median(plain) / floor);
    }
    fs::remove_all(root);
    return 0;
}
