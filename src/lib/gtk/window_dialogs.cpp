#include "window_dialogs.hpp"

#include "data_folder.hpp"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pennaloft {

namespace {

// A page's label is shown as written: an underscore in it is no mnemonic.
std::string literal_label(const std::string& text)
{
    std::string label;
    for (char c : text) {
        if (c == '_')
            label += '_';
        label += c;
    }
    return label;
}

struct PendingQuestion {
    WindowDialogs::Answered answered;
};

void question_response_cb(GtkDialog* dialog, int response, gpointer data)
{
    auto* pending = static_cast<PendingQuestion*>(data);
    auto answered = std::exchange(pending->answered, nullptr);
    if (answered)
        answered(response == GTK_RESPONSE_ACCEPT);
    gtk_window_destroy(GTK_WINDOW(dialog));
}

// Also when the dialog goes without an answer (its window destroyed with the main one): the
// reply held by the callback then answers for itself.
void free_pending_question(gpointer data, GClosure*)
{
    delete static_cast<PendingQuestion*>(data);
}

struct FontCredit {
    const char* name;
    const char* copyright;
};

// The fonts the page carries (packaging/copyright has their sources).
constexpr FontCredit font_credits[] = {
    {"Courier Prime", "2015 The Courier Prime Project Authors"},
    {"Libre Baskerville", "2012 The Libre Baskerville Project Authors"},
    {"Lora", "2011 The Lora Project Authors"},
    {"Montserrat", "2011 The Montserrat Project Authors"},
    {"Playfair Display", "2017 The Playfair Display Project Authors"},
    {"Public Sans", "2015 The Public Sans Project Authors"},
    {"Roboto Mono", "2015 The Roboto Mono Project Authors"},
};

constexpr const char* about_key = "pennaloft-about-dialog";

GtkWidget* new_about_dialog(GtkWindow* parent)
{
    GtkWidget* widget = gtk_about_dialog_new();
    GtkAboutDialog* about = GTK_ABOUT_DIALOG(widget);
    gtk_about_dialog_set_program_name(about, product_name);
    gtk_about_dialog_set_version(about, PENNALOFT_VERSION);
    gtk_about_dialog_set_comments(about, "Write and print bank checks on US Letter paper.");
    gtk_about_dialog_set_logo_icon_name(about, application_id);
    gtk_about_dialog_set_website(about, PENNALOFT_WEBSITE);
    gtk_about_dialog_set_copyright(about, "© 2026 The Pennaloft developers");
    std::string licence = std::string(licence_text) +
        "\nThe fonts the program carries keep their own licence, the SIL Open Font License 1.1; the "
        "E-13B MICR font is the program's own and under the licence above.";
    gtk_about_dialog_set_license(about, licence.c_str());
    gtk_about_dialog_set_wrap_license(about, TRUE);
    const char* authors[] = {"The Pennaloft developers", nullptr};
    gtk_about_dialog_set_authors(about, authors);

    std::vector<std::string> fonts;
    for (const auto& font : font_credits)
        fonts.push_back(std::string(font.name) + ", © " + font.copyright + ", SIL Open Font License 1.1");
    fonts.push_back("E-13B MICR, made for Pennaloft, MIT License");
    std::vector<const char*> font_lines;
    for (const auto& line : fonts)
        font_lines.push_back(line.c_str());
    font_lines.push_back(nullptr);
    gtk_about_dialog_add_credit_section(about, "Fonts", font_lines.data());

    // Kept for the next time, hidden rather than destroyed by its close button, and gone with
    // the main window.
    gtk_window_set_hide_on_close(GTK_WINDOW(widget), TRUE);
    gtk_window_set_modal(GTK_WINDOW(widget), TRUE);
    gtk_window_set_transient_for(GTK_WINDOW(widget), parent);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(widget), TRUE);
    return widget;
}

} // namespace

void GtkWindowDialogs::ask(const Question& question, Answered answered)
{
    GtkWidget* dialog = gtk_message_dialog_new(m_parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                               GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", question.heading.c_str());
    // The heading names the window for a screen reader, as a title bar would.
    gtk_window_set_title(GTK_WINDOW(dialog), question.heading.c_str());
    if (!question.body.empty()) {
        std::string body;
        for (const auto& paragraph : question.body)
            body += (body.empty() ? "" : "\n\n") + paragraph;
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", body.c_str());
    }
    GtkDialog* as_dialog = GTK_DIALOG(dialog);
    GtkWidget* cancel = gtk_dialog_add_button(as_dialog, literal_label(question.cancel).c_str(), GTK_RESPONSE_CANCEL);
    GtkWidget* action = gtk_dialog_add_button(as_dialog, literal_label(question.confirm).c_str(), GTK_RESPONSE_ACCEPT);
    gtk_widget_add_css_class(action, question.kind == ActionKind::Destructive ? "destructive-action" : "suggested-action");
    // Enter and Escape both give Cancel: the action takes a deliberate press of its button.
    gtk_dialog_set_default_response(as_dialog, GTK_RESPONSE_CANCEL);
    gtk_window_set_focus(GTK_WINDOW(dialog), cancel);

    g_signal_connect_data(dialog, "response", G_CALLBACK(question_response_cb), new PendingQuestion{std::move(answered)},
                          free_pending_question, static_cast<GConnectFlags>(0));
    gtk_window_present(GTK_WINDOW(dialog));
}

void GtkWindowDialogs::show_about()
{
    auto* about = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(m_parent), about_key));
    if (!about) {
        about = new_about_dialog(m_parent);
        // Forgotten when it is destroyed with the main window.
        g_object_set_data(G_OBJECT(m_parent), about_key, about);
        g_signal_connect_swapped(about, "destroy", G_CALLBACK(+[](GObject* parent) { g_object_set_data(parent, about_key, nullptr); }),
                                 m_parent);
    }
    gtk_window_present(GTK_WINDOW(about));
}

} // namespace pennaloft
