#include "file_worker.hpp"

#include <memory>

namespace pennaloft {

FileWorker::FileWorker(std::filesystem::path data_folder, PostToMain post)
    : m_data_folder(data_folder), m_store(std::move(data_folder)), m_post(std::move(post)), m_thread([this] { loop(); })
{
}

FileWorker::~FileWorker()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void FileWorker::run(std::function<Answer(Store&)> work, ReplyHandle reply)
{
    // The reply (and the web view's objects it holds) is answered and let go on the main thread
    // only: the job hands its reference on with the answer.
    submit([work = std::move(work), reply = std::move(reply)](Store& store) mutable -> MainStep {
        auto answer = std::make_shared<Answer>(work(store));
        return [reply = std::move(reply), answer]() { reply->answer(std::move(*answer)); };
    });
}

void FileWorker::submit(std::function<MainStep(Store&)> work)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(work));
    }
    m_wake.notify_one();
}

void FileWorker::loop()
{
    for (;;) {
        std::function<MainStep(Store&)> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        MainStep step = job(m_store);
        // The job may hold a reply: it is let go here, before its step runs on the main thread.
        job = nullptr;
        if (step)
            m_post(std::move(step));
    }
}

} // namespace pennaloft
