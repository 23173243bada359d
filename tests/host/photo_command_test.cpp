// The measure_photo command through the dispatcher: the dialog is a script of a user's answers,
// the picture a made-up photo of the printed test written to disk; everything after the dialog
// runs for real, on the file worker.
#include "fixture.hpp"

#include "dispatcher.hpp"
#include "photo_command.hpp"
#include "photo_corpus.hpp"

#include <deque>

namespace pennaloft::testing {
namespace {

// Answers from inside choose(), before it returns, with whatever answer holds at that moment, so a
// test sets answer before it sends the command. An empty answer plays the user who cancels.
class OneAnswerDialogs final : public FileDialogs {
public:
    std::optional<fs::path> answer;
    std::vector<DialogRequest> shown;

    void choose(const DialogRequest& request, Chosen chosen) override
    {
        shown.push_back(request);
        chosen(answer);
    }
};

// The order of the members matters: they are destroyed from the last to the first, so the
// dispatcher goes before the worker it was built on, and the worker before main_loop, which its
// posting function points into.
class PhotoCommandTest : public DataHomeTest {
protected:
    OneAnswerDialogs dialogs;
    HeldWindowDialogs window_dialogs;
    MainLoop main_loop;
    std::optional<FileWorker> worker;
    std::optional<Dispatcher> dispatcher;

    // Makes the asynchronous command look like a plain call: it sends the request, then runs
    // posted callbacks on this thread until the reply has filled got. The worker and dispatcher
    // are built by the first call and kept, so later calls in the same test go through the same
    // pair.
    Answer call()
    {
        std::optional<Answer> got;
        if (!dispatcher) {
            worker.emplace(data(), main_loop.poster());
            dispatcher.emplace(dialogs, window_dialogs, *worker);
        }
        Call request;
        request.name = "measure_photo";
        dispatcher->dispatch(std::move(request), make_reply([&got](Answer answer) { got = std::move(answer); }));
        main_loop.run_until([&got] { return got.has_value(); });
        return std::move(*got);
    }
};

// Expects an object whose member under key is a number. A missing key fails the test but doesn't
// stop it, so the checks after it still report.
double number(const Value& object, const char* key)
{
    for (const auto& member : *object.as_object())
        if (member.key == key)
            return *member.value.as_number();
    ADD_FAILURE() << "no " << key;
    return 0;
}

std::string text(const Value& object, const char* key)
{
    for (const auto& member : *object.as_object())
        if (member.key == key)
            return *member.value.as_text();
    ADD_FAILURE() << "no " << key;
    return {};
}

TEST_F(PhotoCommandTest, AChosenPhotoIsMeasuredOffTheMainThreadWithItsStockPhoto)
{
    corpus::Case c;
    c.ground = corpus::Ground::Wood;
    c.print = {0.12, -0.07, 1.0, 1.0, 0};
    c.camera.tilt_deg = 18;
    c.camera.tilt_towards_deg = 120;
    c.camera.lens_k = 0.015;
    auto jpeg = corpus::render_jpeg(c);
    write_bytes(scratch() / "photo.jpg", std::string(jpeg.begin(), jpeg.end()));
    dialogs.answer = scratch() / "photo.jpg";

    Answer answer = call();
    ASSERT_TRUE(answer.ok()) << answer.error().message;
    EXPECT_EQ(text(*answer, "frame"), "paper");
    EXPECT_NEAR(number(*answer, "offsetX"), 0.12, 0.01);
    EXPECT_NEAR(number(*answer, "offsetY"), -0.07, 0.01);
    EXPECT_NEAR(number(*answer, "scaleX"), 1.0, 0.002);
    // The sheet's bar is 4 in long and this printer's scale is 1.0, so it should measure 4.0.
    EXPECT_NEAR(number(*answer, "scaleBar"), 4.0, 0.01);
    // rfind from position 0 can match at the start alone, which makes this a prefix check.
    EXPECT_EQ(text(*answer, "stock").rfind("data:image/jpeg;base64,/9j/", 0), 0u);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].mode, DialogMode::Open);
    EXPECT_EQ(dialogs.shown[0].title, "Measure a photo of the test sheet");
    for (auto id : main_loop.posted_from())
        EXPECT_NE(id, std::this_thread::get_id());
}

TEST_F(PhotoCommandTest, CancelIsNoErrorAndEveryUnusableFileGetsASentence)
{
    dialogs.answer = std::nullopt;
    Answer cancelled = call();
    ASSERT_TRUE(cancelled.ok());
    EXPECT_TRUE(cancelled->is_null());

    write_bytes(scratch() / "notes.jpg", "not a picture at all");
    // One byte over the limit, the smallest file that is too large. Its bytes are no picture
    // either, so getting the sentence about size shows that size is judged before the content.
    write_bytes(scratch() / "huge.jpg", std::string(photo_size_limit + 1, '\xFF'));
    struct Case {
        const char* file;
        const char* says;
    } cases[] = {
        {"notes.jpg", "Pennaloft couldn't read that file as a picture."},
        {"huge.jpg", "That picture is larger than 50 MB."},
        {"gone.jpg", "No such file or directory"},
    };
    for (const auto& c : cases) {
        dialogs.answer = scratch() / c.file;
        Answer answer = call();
        ASSERT_FALSE(answer.ok()) << c.file;
        EXPECT_NE(answer.error().message.find(c.says), std::string::npos) << c.file << ": " << answer.error().message;
    }
}

} // namespace
} // namespace pennaloft::testing
