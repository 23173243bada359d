// The page's questions and the About box as GTK 4.8 dialogs over the main window: a
// GtkMessageDialog whose buttons name the action (GtkAlertDialog only arrives with GTK 4.10),
// and GtkAboutDialog.
#pragma once

#include "../question.hpp"

#include <gtk/gtk.h>

namespace pennaloft {

class GtkWindowDialogs final : public WindowDialogs {
public:
    enum class Questions { Here, OnPage };

    GtkWindowDialogs(GtkWindow* parent, Questions questions) : m_parent(parent), m_questions(questions) {}

    void ask(const Question& question, Answered answered) override;
    void show_about() override;
    bool asks_questions() const override { return m_questions == Questions::Here; }

private:
    GtkWindow* m_parent;
    Questions m_questions;
};

// The program's licence as shipped (LICENSE), generated at build time.
extern const char* const licence_text;

} // namespace pennaloft
