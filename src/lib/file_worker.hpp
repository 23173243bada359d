// The host's file work runs here, away from the thread that draws the window: one thread, one
// job at a time, in the order the calls came. A save followed by a load reads what the save
// wrote, and two saves never race for the same names.
#pragma once

#include "reply.hpp"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace pennaloft {

class FileWorker {
public:
    // Hands a function to the thread that owns the replies (the GTK main loop), from the
    // worker's thread; it must run there exactly once.
    using PostToMain = std::function<void(std::function<void()>)>;

    explicit FileWorker(PostToMain post);
    FileWorker(const FileWorker&) = delete;
    FileWorker& operator=(const FileWorker&) = delete;
    // Finishes every job already queued (a save sent as the window closes still reaches the
    // disk), then stops.
    ~FileWorker();

    // Runs work on the worker thread; its answer goes to reply on the main thread. Nothing
    // from the reply is touched on the worker thread.
    void run(std::function<Answer()> work, ReplyHandle reply);

private:
    struct Job {
        std::function<Answer()> work;
        ReplyHandle reply;
    };

    void loop();

    PostToMain m_post;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace pennaloft
