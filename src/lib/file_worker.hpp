// The host's file work runs here, away from the thread that draws the window: one thread, one
// job at a time, in the order the calls came. A save followed by a load reads what the save
// wrote, and two saves never race for the same names. The worker owns the store: only its jobs
// are handed it, so nothing else can touch the data folder's files.
#pragma once

#include "reply.hpp"
#include "state_store.hpp"

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

namespace pennaloft {

class FileWorker {
public:
    // Hands a function to the thread that owns the replies (the GTK main loop), from the
    // worker's thread; it must run there exactly once.
    using PostToMain = std::function<void(std::function<void()>)>;
    // What a job leaves for the main thread to do with its result; empty for nothing.
    using MainStep = std::function<void()>;

    // The store works in data_folder, read once as the program starts.
    FileWorker(std::filesystem::path data_folder, PostToMain post);
    FileWorker(const FileWorker&) = delete;
    FileWorker& operator=(const FileWorker&) = delete;
    // Finishes every job already queued (a save sent as the window closes still reaches the
    // disk), then stops.
    ~FileWorker();

    // The store's folder; fixed for the worker's life, so it may be read from any thread.
    const std::filesystem::path& data_folder() const { return m_data_folder; }

    // Runs work on the worker thread; its answer goes to reply on the main thread. Nothing
    // from the reply is touched on the worker thread.
    void run(std::function<Answer(Store&)> work, ReplyHandle reply);

    // Runs work on the worker thread, then the step it returns on the main thread.
    void submit(std::function<MainStep(Store&)> work);

private:
    void loop();

    const std::filesystem::path m_data_folder;
    Store m_store;
    PostToMain m_post;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<MainStep(Store&)>> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace pennaloft
