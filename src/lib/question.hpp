// A question the page asks before an action, shown as the desktop's own modal dialog: a heading,
// the paragraphs that explain it, and two buttons, Cancel and one that names the action
// ("Void Check 1001", "Delete Account"). Cancel is the default, so a reflexive Enter or Escape
// takes nothing away. The GTK dialog lives in gtk/gtk_window_dialogs.*; the command only knows
// this interface, so it runs without a display in tests.
#pragma once

#include "reply.hpp"
#include "result.hpp"
#include "value.hpp"

#include <functional>
#include <string>
#include <vector>

namespace pennaloft {

enum class ActionKind { Ordinary, Destructive };

struct Question {
    std::string heading;
    std::vector<std::string> body;
    std::string confirm;
    std::string cancel = "Cancel";
    ActionKind kind = ActionKind::Ordinary;
};

// The page's {heading, body, confirm, destructive, cancel?} checked as it came from the web
// process: texts that are not empty where a button or a heading would otherwise show nothing,
// body a list of texts (possibly empty), destructive true or false. Anything else is bad_request.
Result<Question> read_question(const Value& request);

// The dialogs the page opens over the window besides the file dialogs.
class WindowDialogs {
public:
    using Answered = std::function<void(bool confirmed)>;
    virtual ~WindowDialogs() = default;

    // Shows the question modally and calls answered exactly once when it closes: true only for
    // the action's button; Cancel, Escape and closing the dialog are false.
    virtual void ask(const Question& question, Answered answered) = 0;

    // The desktop's About dialog for the program.
    virtual void show_about() = 0;

    // False where the page asks its questions itself (a test run driven through the page):
    // ask_question then answers no_answer at once, and the page shows its own dialog.
    virtual bool asks_questions() const { return true; }
};

// Answers true or false through reply once the user has answered the question.
void ask_question(const Value& request, WindowDialogs& dialogs, ReplyHandle reply);

} // namespace pennaloft
