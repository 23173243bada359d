// The page's question before an action: the request checked as it comes from the web process,
// and the answer given only once the user has answered.

#include "fixture.hpp"

#include "dispatcher.hpp"

namespace pennaloft::testing {
namespace {

// Follows a question from request to answer in two stages. The ReadQuestion tests hand a Value
// straight to read_question and check what it yields or the exact refusal. The QuestionTest tests
// send a Call through the Dispatcher, where HeldWindowDialogs records the question in asked and
// keeps its reply in open until the test calls it, so a test decides when, in what order and
// whether the user answers. Replies collect in the fixture's answers. This class fails the test if
// a question reaches a file dialog instead.
class NoFileDialogs final : public FileDialogs {
public:
    void choose(const DialogRequest&, Chosen) override { ADD_FAILURE() << "a question opened a file dialog"; }
};

Value text(const char* t) { return Value::text(t); }

// The void question as the register sends it; each case below changes one member.
Value::Object void_question()
{
    return {{"heading", text("Void check 1001 to Globex Corp?")},
            {"body", Value::list({text("It stays in the register, marked void."), text("Restore brings it back.")})},
            {"confirm", text("Void Check 1001")},
            {"destructive", Value::boolean(true)}};
}

// Gives the void question with one member replaced, added or, for nullopt, left out. Leaving out
// differs from Value::null(), which stays as a member: a missing cancel gets the default label,
// while a null one is refused.
Value with(std::string key, std::optional<Value> value)
{
    Value::Object object = void_question();
    // The old member goes first, so the object never holds the same key twice. A key the void
    // question lacks, such as cancel or title, removes nothing here and is simply added below.
    std::erase_if(object, [&key](const Member& m) { return m.key == key; });
    if (value)
        object.push_back(Member{key, std::move(*value)});
    return Value::object(std::move(object));
}

class QuestionTest : public DataHomeTest {
protected:
    // Declaration order matters: members are initialised from top to bottom, the worker's
    // initialiser calls main_loop.poster(), and the dispatcher is built from the two dialog
    // objects and the worker.
    NoFileDialogs file_dialogs;
    HeldWindowDialogs dialogs;
    MainLoop main_loop;
    FileWorker worker{data(), main_loop.poster()};
    Dispatcher dispatcher{file_dialogs, dialogs, worker};
    // In the order the replies arrive, which need not be the order of asking.
    std::vector<Answer> answers;

    // Sends a question as a call from the page would arrive. The kind says how the argument could
    // be read; where it is not Text, the tests pass null as the question.
    void ask(ArgumentKind kind, Value question)
    {
        Call call;
        call.name = "ask_question";
        call.question_kind = kind;
        call.question = std::move(question);
        // The reply may run inside dispatch, as for a refusal, or later, when a test calls an
        // entry of dialogs.open. It captures this, so it writes into the answers of the running
        // test.
        dispatcher.dispatch(std::move(call), make_reply([this](Answer answer) { answers.push_back(std::move(answer)); }));
    }
};

TEST(ReadQuestion, TakesTheQuestionAsSent)
{
    auto question = read_question(Value::object(void_question()));
    ASSERT_TRUE(question.ok()) << question.error().message;
    EXPECT_EQ(question->heading, "Void check 1001 to Globex Corp?");
    EXPECT_EQ(question->body, (std::vector<std::string>{"It stays in the register, marked void.", "Restore brings it back."}));
    EXPECT_EQ(question->confirm, "Void Check 1001");
    // The void question has no cancel member, so this label is the default.
    EXPECT_EQ(question->cancel, "Cancel");
    EXPECT_EQ(question->kind, ActionKind::Destructive);

    auto ordinary = read_question(with("destructive", Value::boolean(false)));
    ASSERT_TRUE(ordinary.ok());
    EXPECT_EQ(ordinary->kind, ActionKind::Ordinary);

    auto named_cancel = read_question(with("cancel", text("Keep Check")));
    ASSERT_TRUE(named_cancel.ok());
    EXPECT_EQ(named_cancel->cancel, "Keep Check");

    // A question may be its heading alone; unknown members are no business of the dialog.
    auto bare = read_question(with("body", Value::list({})));
    ASSERT_TRUE(bare.ok());
    // An empty list is accepted where a missing body is refused, as the next test shows: a
    // question without paragraphs has to say so.
    EXPECT_TRUE(bare->body.empty());
    EXPECT_TRUE(read_question(with("title", text("ignored"))).ok());
}

TEST(ReadQuestion, RefusesWhatWouldShowNothingOrIsNotTheRightKind)
{
    struct Case {
        const char* what;
        Value request;
        // The whole message is compared. Missing, empty and wrongly typed members of one name
        // share a message, so it tells what is needed rather than what was sent.
        const char* message;
    } cases[] = {
        {"not an object", Value::list({}), "ask_question needs a question given as an object."},
        {"text instead of an object", text("Void?"), "ask_question needs a question given as an object."},
        {"no heading", with("heading", std::nullopt), "ask_question needs a heading given as text that is not empty."},
        {"empty heading", with("heading", text("")), "ask_question needs a heading given as text that is not empty."},
        {"blank heading", with("heading", text(" \n\t")), "ask_question needs a heading given as text that is not empty."},
        {"heading a number", with("heading", Value::number(1001)), "ask_question needs a heading given as text that is not empty."},
        {"no body", with("body", std::nullopt), "ask_question needs a body given as a list of paragraphs."},
        {"body as one text", with("body", text("One paragraph")), "ask_question needs a body given as a list of paragraphs."},
        {"a paragraph not text", with("body", Value::list({text("ok"), Value::null()})), "ask_question needs a body whose paragraphs are all text."},
        {"no confirm", with("confirm", std::nullopt), "ask_question needs a confirm button label given as text that is not empty."},
        {"empty confirm", with("confirm", text("")), "ask_question needs a confirm button label given as text that is not empty."},
        {"no destructive", with("destructive", std::nullopt), "ask_question needs destructive given as true or false."},
        {"destructive as text", with("destructive", text("true")), "ask_question needs destructive given as true or false."},
        {"destructive as 1", with("destructive", Value::number(1)), "ask_question needs destructive given as true or false."},
        {"empty cancel", with("cancel", text("")), "ask_question needs a cancel button label given as text that is not empty, or none."},
        {"cancel null", with("cancel", Value::null()), "ask_question needs a cancel button label given as text that is not empty, or none."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto question = read_question(c.request);
        // An assertion that ends the test, because error() below is read only from a failed
        // result.
        ASSERT_FALSE(question.ok());
        EXPECT_EQ(question.error().code, ErrorCode::bad_request);
        EXPECT_EQ(question.error().message, c.message);
    }
}

TEST_F(QuestionTest, ABadRequestIsRefusedWithoutADialog)
{
    // These three kinds are refused for the argument itself. The fourth request is a readable
    // object and fails on its confirm label, so it covers the check of the members through the
    // dispatcher too.
    ask(ArgumentKind::Missing, Value::null());
    ask(ArgumentKind::NotText, Value::null());
    ask(ArgumentKind::NotUnicode, Value::null());
    ask(ArgumentKind::Text, with("confirm", text("")));
    // Counted straight after the calls, so each refusal has to be given within dispatch.
    ASSERT_EQ(answers.size(), 4u);
    const char* messages[] = {
        "ask_question needs a question given as an object.",
        "ask_question needs a question given as an object.",
        "ask_question was given a question with text that is not valid Unicode.",
        "ask_question needs a confirm button label given as text that is not empty.",
    };
    for (std::size_t index = 0; index < answers.size(); ++index) {
        ASSERT_FALSE(answers[index].ok());
        EXPECT_EQ(answers[index].error().code, ErrorCode::bad_request);
        EXPECT_EQ(answers[index].error().message, messages[index]);
    }
    EXPECT_TRUE(dialogs.asked.empty());
}

TEST_F(QuestionTest, AnswersTrueOrFalseOnlyOnceTheUserHasAnswered)
{
    ask(ArgumentKind::Text, Value::object(void_question()));
    ask(ArgumentKind::Text, with("confirm", text("Replace Everything")));
    // The second question is shown without waiting for the first to be answered.
    ASSERT_EQ(dialogs.asked.size(), 2u);
    EXPECT_EQ(dialogs.asked[1].confirm, "Replace Everything");
    EXPECT_TRUE(answers.empty()) << "no answer while the questions are open";

    // Answered in reverse and with different values, so a reply given to the wrong question would
    // show: the false for question 1 arrives first as answers[0], the true for question 0 second
    // as answers[1].
    dialogs.open[1](false);
    dialogs.open[0](true);
    ASSERT_EQ(answers.size(), 2u);
    ASSERT_TRUE(answers[0].ok());
    // as_boolean gives a pointer, checked before it is followed: an answer of another type then
    // fails the test instead of crashing it.
    ASSERT_NE(answers[0].value().as_boolean(), nullptr);
    EXPECT_FALSE(*answers[0].value().as_boolean());
    ASSERT_TRUE(answers[1].ok());
    ASSERT_NE(answers[1].value().as_boolean(), nullptr);
    EXPECT_TRUE(*answers[1].value().as_boolean());
}

// A run driven through the page: the page asks with its own dialog, so the host answers at once.
TEST_F(QuestionTest, WhereThePageAsksTheHostAnswersAtOnceWithoutADialog)
{
    dialogs.here = false;
    ask(ArgumentKind::Text, Value::object(void_question()));
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_FALSE(answers[0].ok());
    // An error and not false, so the page can tell that nobody was asked from a user who said no.
    EXPECT_EQ(answers[0].error().code, ErrorCode::no_answer);
    EXPECT_TRUE(dialogs.asked.empty());
    // A bad request is still refused as one.
    ask(ArgumentKind::Text, with("heading", text("")));
    // The request is checked even where no dialog can be shown, or this would be no_answer as
    // well. The at() throws if the second reply is missing, where [] would read past the end.
    EXPECT_EQ(answers.at(1).error().code, ErrorCode::bad_request);
}

// The window closes with the question open: the page's promise still settles, and not as a yes.
TEST_F(QuestionTest, AQuestionGoneWithoutAnAnswerIsNoYes)
{
    ask(ArgumentKind::Text, Value::object(void_question()));
    // Destroys the held replies without calling them. The answer expected below has to come from
    // that destruction alone.
    dialogs.open.clear();
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_FALSE(answers[0].ok());
    EXPECT_EQ(answers[0].error().code, ErrorCode::no_answer);
}

TEST_F(QuestionTest, AboutIsShownAndAnsweredAtOnce)
{
    // The question and its kind keep their defaults, since this call asks nothing.
    Call call;
    call.name = "show_about";
    dispatcher.dispatch(std::move(call), make_reply([this](Answer answer) { answers.push_back(std::move(answer)); }));
    EXPECT_EQ(dialogs.abouts_shown, 1);
    ASSERT_EQ(answers.size(), 1u);
    // Success carries null, as there is nothing to report. The value is read only if ok() holds.
    EXPECT_TRUE(answers[0].ok() && answers[0].value().is_null());
}

} // namespace
} // namespace pennaloft::testing
