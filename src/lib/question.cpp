/*
 * Turns a request from the page into a modal question and its answer into a reply. ask_question
 * has read_question check the request first, then asks whether the dialogs take questions at all,
 * and only then opens one. A malformed request therefore gets bad_request even where the page asks
 * its own questions.
 */
#include "question.hpp"

#include <algorithm>
#include <string_view>

namespace pennaloft {

namespace {

// Returns a pointer into the object, not a copy, so it must not outlive the request. With
// duplicate keys the first one wins.
const Value* member(const Value::Object& object, std::string_view key)
{
    auto found = std::find_if(object.begin(), object.end(), [key](const Member& m) { return m.key == key; });
    return found == object.end() ? nullptr : &found->value;
}

// A heading or a button made of spaces alone would show as nothing at all.
bool is_blank(std::string_view text)
{
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

Error refused(std::string what)
{
    // The text passed in completes this sentence, so callers give a noun phrase without a full
    // stop.
    return Error{"ask_question needs " + std::move(what) + ".", ErrorCode::bad_request};
}

// A text member that must show something, copied into `into`; optional members may also be left out.
Status read_shown_text(const Value::Object& object, std::string_view key, std::string what, std::string& into)
{
    const Value* value = member(object, key);
    const std::string* text = value ? value->as_text() : nullptr;
    // A missing member, one that isn't text and a blank one all get the same refusal, and the
    // target keeps its old value.
    if (!text || is_blank(*text))
        return refused(std::move(what));
    into = *text;
    return done();
}

} // namespace

Result<Question> read_question(const Value& request)
{
    const auto* object = request.as_object();
    if (!object)
        return refused("a question given as an object");
    Question question;

    PENNALOFT_TRY(read_shown_text(*object, "heading", "a heading given as text that is not empty", question.heading));

    const Value* body = member(*object, "body");
    const auto* paragraphs = body ? body->as_list() : nullptr;
    if (!paragraphs)
        return refused("a body given as a list of paragraphs");
    for (const auto& paragraph : *paragraphs) {
        // Unlike the heading, a paragraph may be blank; only its type is checked.
        const auto* text = paragraph.as_text();
        if (!text)
            return refused("a body whose paragraphs are all text");
        question.body.push_back(*text);
    }

    PENNALOFT_TRY(read_shown_text(*object, "confirm", "a confirm button label given as text that is not empty",
                                  question.confirm));

    const Value* destructive = member(*object, "destructive");
    const bool* yes = destructive ? destructive->as_boolean() : nullptr;
    // This tests the pointer, not the boolean: a given false passes here and becomes Ordinary
    // below.
    if (!yes)
        return refused("destructive given as true or false");
    question.kind = *yes ? ActionKind::Destructive : ActionKind::Ordinary;

    // Only a missing member keeps the default label "Cancel"; one that is present but blank is
    // refused.
    if (member(*object, "cancel"))
        PENNALOFT_TRY(read_shown_text(*object, "cancel", "a cancel button label given as text that is not empty, or none",
                                      question.cancel));
    return question;
}

void ask_question(const Value& request, WindowDialogs& dialogs, ReplyHandle reply)
{
    auto question = read_question(request);
    if (!question)
        return reply->answer(question.error());
    if (!dialogs.asks_questions())
        return reply->answer(Error{"This run leaves questions to the page.", ErrorCode::no_answer});
    // The callback holds its own copy of the reply handle, since the dialog may close after this
    // function has returned.
    dialogs.ask(*question, [reply](bool confirmed) { reply->answer(Value::boolean(confirmed)); });
}

} // namespace pennaloft
