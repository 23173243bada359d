// Shared by the host suites: every test gets its own data folder inside a fresh temporary
// folder, and real file-system faults to run the commands against.
#pragma once

#include <gtest/gtest.h>

#include "file_worker.hpp"
#include "question.hpp"

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pennaloft::testing {

namespace fs = std::filesystem;

class DataHomeTest : public ::testing::Test {
protected:
    DataHomeTest();
    void TearDown() override;

    // The data folder the test's store works in, not created.
    fs::path data() const { return m_home / "Pennaloft"; }
    fs::path home() const { return m_home; }
    fs::path scratch() const { return m_root; }

    // Makes folder read-only for this process, also as root (where permission bits do not
    // stop writes): a read-only bind mount inside a private mount namespace. Skips the test
    // when the system allows neither.
    void make_read_only(const fs::path& folder);

    // Mounts a tmpfs of the given size on folder (private to this process), to make a full disk.
    void mount_small_disk(const fs::path& folder, std::size_t bytes);

private:
    bool enter_private_mount_namespace();

    fs::path m_root;
    fs::path m_home;
    std::vector<fs::path> m_mounts;
};

// Stands in for the GTK main loop: the file worker posts its answers here, and the test runs
// them on its own thread while it waits for what it needs.
class MainLoop {
public:
    FileWorker::PostToMain poster();
    // Runs what is posted until done() holds; fails the test when nothing more comes for a
    // minute (a command that never answers).
    void run_until(const std::function<bool()>& done);
    // The threads that posted, so a test can see the work did not run on its own thread.
    std::vector<std::thread::id> posted_from() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<std::function<void()>> m_queue;
    std::vector<std::thread::id> m_posters;
};

// The window's dialogs as a user who has not answered yet: questions are kept with their answer
// callbacks until the test answers them.
class HeldWindowDialogs final : public WindowDialogs {
public:
    std::vector<Question> asked;
    std::vector<Answered> open;
    int abouts_shown = 0;
    bool here = true;

    void ask(const Question& question, Answered answered) override
    {
        asked.push_back(question);
        open.push_back(std::move(answered));
    }
    void show_about() override { ++abouts_shown; }
    bool asks_questions() const override { return here; }
};

std::string read_bytes(const fs::path& path);
void write_bytes(const fs::path& path, const std::string& bytes);
// Sets the last-modified time to now plus offset (negative: in the past).
void set_modified_offset(const fs::path& path, double offset_seconds);
unsigned mode_of(const fs::path& path);
// Names of the temporary files of unfinished safe writes in folder.
std::vector<std::string> leftover_temporaries(const fs::path& folder);

} // namespace pennaloft::testing
