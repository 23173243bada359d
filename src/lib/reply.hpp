// One answer per command call. The page awaits a promise for every call; an answer that
// never comes leaves it waiting forever, and a second one has nowhere to go.
#pragma once

#include "result.hpp"
#include "value.hpp"

#include <functional>
#include <memory>

namespace pennaloft {

using Answer = Result<Value>;

class Reply {
public:
    using Sink = std::function<void(Answer)>;

    explicit Reply(Sink sink) : m_sink(std::move(sink)) {}
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;

    // A reply dropped unanswered (a dialog torn down without its callback) still answers.
    ~Reply()
    {
        if (m_sink)
            answer(Error{"the command ended without an answer", ErrorCode::no_answer});
    }

    void answer(Answer answer)
    {
        if (!m_sink)
            return;
        auto sink = std::move(m_sink);
        m_sink = nullptr;
        sink(std::move(answer));
    }

private:
    Sink m_sink;
};

using ReplyHandle = std::shared_ptr<Reply>;

inline ReplyHandle make_reply(Reply::Sink sink)
{
    return std::make_shared<Reply>(std::move(sink));
}

} // namespace pennaloft
