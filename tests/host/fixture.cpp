/*
 * Gives the host tests a throwaway folder tree, file-system faults made with real mounts, and a
 * hand-driven queue in place of a main loop. Other threads push callbacks through the function
 * from poster(), and the test thread takes them out in run_until(); one mutex guards both the
 * queue and the record of posting threads. Mounts are noted as they are made, so that TearDown can
 * undo them before it deletes the tree. The free functions at the end write, read, date and
 * inspect files for the assertions.
 */
#include "fixture.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pennaloft::testing {

FileWorker::PostToMain MainLoop::poster()
{
    // The function keeps a bare pointer to this loop, so the loop must outlive whoever holds it.
    return [this](std::function<void()> posted) {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(posted));
            m_posters.push_back(std::this_thread::get_id());
        }
        m_posted.notify_one();
    };
}

void MainLoop::run_until(const std::function<bool()>& done)
{
    // done() is asked before waiting, so a condition that already holds leaves the queue
    // untouched. The minute starts afresh with each wait; it does not limit the whole run.
    while (!done()) {
        std::function<void()> next;
        {
            std::unique_lock lock(m_mutex);
            if (!m_posted.wait_for(lock, std::chrono::minutes(1), [this] { return !m_queue.empty(); })) {
                ADD_FAILURE() << "nothing was posted to the main loop for a minute";
                return;
            }
            next = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // Called with the lock released: a callback may post again, and locking m_mutex twice on
        // one thread would deadlock.
        next();
    }
}

std::vector<std::thread::id> MainLoop::posted_from() const
{
    std::lock_guard lock(m_mutex);
    return m_posters;
}

// Made as the fixture is built, so that a test's members (its store) can be given the folder.
DataHomeTest::DataHomeTest()
{
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a string of our own.
    std::string pattern = (fs::temp_directory_path() / "pennaloft-host-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "couldn't make a temporary folder: %s\n", std::strerror(errno));
        std::abort();
    }
    m_root = pattern;
    m_home = m_root / "xdg-data";
    fs::create_directory(m_home);
}

void DataHomeTest::TearDown()
{
    // Last mount first, in case one lies on top of another, and all before the removal, which
    // can't delete a folder that is still a mount point. MNT_DETACH works even while files there
    // are open.
    for (auto it = m_mounts.rbegin(); it != m_mounts.rend(); ++it)
        ::umount2(it->c_str(), MNT_DETACH);
    std::error_code error;
    // Permission bits set by a test (as a non-root user) would stop the removal.
    for (auto& entry : fs::recursive_directory_iterator(m_root, error))
        if (entry.is_directory(error))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(m_root, error);
}

bool DataHomeTest::enter_private_mount_namespace()
{
    // One process runs many tests, and a namespace once entered stays. Threads started before the
    // unshare keep the old one and don't see the mounts.
    static bool entered = false;
    if (entered)
        return true;
    if (::unshare(CLONE_NEWNS) != 0)
        return false;
    // Mounts made from here on stay inside this test process.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    entered = true;
    return true;
}

void DataHomeTest::make_read_only(const fs::path& folder)
{
    if (::geteuid() != 0) {
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        return;
    }
    if (!enter_private_mount_namespace())
        GTEST_SKIP() << "needs a private mount namespace to make a read-only folder as root: "
                     << std::strerror(errno);
    // A read-only flag given with the first bind is ignored, so the folder is bound onto itself
    // and then remounted read-only.
    if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "cannot bind-mount " << folder << ": " << std::strerror(errno);
    // Noted before the remount, so that TearDown also undoes the bind when the remount fails.
    m_mounts.push_back(folder);
    if (::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        GTEST_SKIP() << "cannot remount " << folder << " read-only: " << std::strerror(errno);
}

void DataHomeTest::mount_small_disk(const fs::path& folder, std::size_t bytes)
{
    if (!enter_private_mount_namespace())
        GTEST_SKIP() << "needs a private mount namespace for a small tmpfs: " << std::strerror(errno);
    std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
        GTEST_SKIP() << "cannot mount a tmpfs on " << folder << ": " << std::strerror(errno);
    m_mounts.push_back(folder);
}

std::string read_bytes(const fs::path& path)
{
    // A file that can't be opened reads as an empty string, the same as an empty file.
    std::ifstream input(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << input.rdbuf();
    return buffer.str();
}

void write_bytes(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream output(path, std::ios::binary | std::ios::trunc);
    output << bytes;
}

void set_modified_offset(const fs::path& path, double offset_seconds)
{
    using namespace std::chrono;
    auto when = system_clock::now() + duration_cast<system_clock::duration>(duration<double>(offset_seconds));
    // Whole nanoseconds split into seconds and rest: 1,700,000,000,250,000,000 gives 1,700,000,000
    // s and 250,000,000 ns. A time before 1970 would leave a negative rest, which utimensat
    // refuses.
    auto since_epoch = duration_cast<nanoseconds>(when.time_since_epoch()).count();
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(since_epoch / 1'000'000'000);
    times[0].tv_nsec = times[1].tv_nsec = static_cast<long>(since_epoch % 1'000'000'000);
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << std::strerror(errno);
}

unsigned mode_of(const fs::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return 0;
    // Drops the file type and keeps the permission, set-id and sticky bits: 0100644 becomes 0644.
    return info.st_mode & 07777;
}

std::vector<std::string> leftover_temporaries(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    // With the error code, a folder that doesn't exist gives an empty list instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        std::string name = entry.path().filename().string();
        if (name.starts_with(".") && name.ends_with(".tmp"))
            names.push_back(name);
    }
    return names;
}

} // namespace pennaloft::testing
