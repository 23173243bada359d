// The store's save path under kill -9, driven by bench/crash-saves.sh (not a test: it runs for
// minutes and needs a human to read its figures).
//
//   store-crash save    saves "document N" for N = 1, 2, ... through the real store, printing
//                       "saved N" after each confirmed save, until killed
//   store-crash check   reads the state file back through store_load (which also removes the
//                       temporary files a killed save left) and prints "document N", or
//                       "torn" when the text is no whole document of this program
#include "data_folder.hpp"
#include "state_store.hpp"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Large enough that a kill lands inside the write more often than not.
constexpr std::size_t padding = 256 * 1024;

std::string document(long number)
{
    std::string text = "document " + std::to_string(number) + "\n";
    text.append(padding, static_cast<char>('a' + number % 26));
    return text;
}

long document_number(const std::string& text)
{
    long number = 0;
    if (std::sscanf(text.c_str(), "document %ld\n", &number) != 1)
        return -1;
    return text == document(number) ? number : -1;
}

} // namespace

int main(int argc, char** argv)
{
    auto folder = pennaloft::data_folder();
    if (!folder) {
        std::fprintf(stderr, "%s\n", folder.error().message.c_str());
        return 1;
    }
    pennaloft::Store store(*folder);
    if (argc == 2 && std::strcmp(argv[1], "save") == 0) {
        for (long number = 1;; ++number) {
            auto saved = store.save(document(number));
            if (!saved) {
                std::fprintf(stderr, "save %ld failed: %s\n", number, saved.error().message.c_str());
                return 1;
            }
            std::printf("saved %ld\n", number);
            std::fflush(stdout);
        }
    }
    if (argc == 2 && std::strcmp(argv[1], "check") == 0) {
        auto loaded = store.load();
        if (!loaded) {
            std::printf("unreadable %s\n", loaded.error().message.c_str());
            return 0;
        }
        if (!loaded->document) {
            std::printf("document 0\n");
            return 0;
        }
        long number = document_number(*loaded->document);
        if (number < 0)
            std::printf("torn\n");
        else
            std::printf("document %ld\n", number);
        return 0;
    }
    std::fprintf(stderr, "usage: store-crash save|check\n");
    return 2;
}
