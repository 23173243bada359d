#include "file_worker.hpp"

#include <memory>

namespace pennaloft {

FileWorker::FileWorker(PostToMain post) : m_post(std::move(post)), m_thread([this] { loop(); }) {}

FileWorker::~FileWorker()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void FileWorker::run(std::function<Answer()> work, ReplyHandle reply)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(Job{std::move(work), std::move(reply)});
    }
    m_wake.notify_one();
}

void FileWorker::loop()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        auto answer = std::make_shared<Answer>(job.work());
        job.work = nullptr;
        // The reply (and the web view's objects it holds) is answered and let go on the main
        // thread only: the job gives up its reference here.
        m_post([reply = std::move(job.reply), answer]() { reply->answer(std::move(*answer)); });
    }
}

} // namespace pennaloft
