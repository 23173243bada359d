/*
 * Builds the web view that fills the program's window and connects the page to the host.
 * create_web_view prepares the profile folders, the WebKit objects and the handlers, and starts
 * the load last, so that no early signal is missed. The page's requests are answered from embedded
 * assets, and navigations are checked before WebKit follows them. The window is shown by whichever
 * comes first: the page's ready message, a failure, a page dialog or the time limit. The view's
 * handlers share one ViewContext, which is deleted with the view.
 */
#include "webview.hpp"

#include "assets.hpp"
#include "bridge.hpp"
#include "data_folder.hpp"
#include "downloads.hpp"
#include "files.hpp"
#include "origin.hpp"
#include "print.hpp"
#include "rendering.hpp"

#include <memory>
#include <string>

namespace pennaloft {

namespace {

// Handed to the view's handlers as their data. It points to the window and the options without
// owning them, so the options must outlive the view.
struct ViewContext {
    GtkWindow* window;
    const HostOptions* options;
    // Set at the first finished load that has a script to run, so a reload does not run it again.
    bool script_ran = false;
};

// ---- app origin ------------------------------------------------------------------------

void scheme_request_cb(WebKitURISchemeRequest* request, gpointer)
{
    std::optional<Response> response;
    // The response stays empty both when the address gives no app path and when no asset answers
    // to the path; both end in the 404 below.
    if (auto path = app_path(webkit_uri_scheme_request_get_uri(request)))
        response = serve(embedded_assets(), *path);

    if (!response) {
        g_autoptr(GInputStream) empty = g_memory_input_stream_new();
        // Even a missing asset gets an answer: a request that is never finished would leave its
        // load waiting.
        g_autoptr(WebKitURISchemeResponse) not_found = webkit_uri_scheme_response_new(empty, 0);
        webkit_uri_scheme_response_set_status(not_found, 404, "Not Found");
        webkit_uri_scheme_request_finish_with_response(request, not_found);
        return;
    }

    // WebKit reads the stream after this function has returned, so the body moves to the heap and
    // is not copied again. The bytes own it from here, and their free function deletes it when the
    // last reference goes.
    auto* body = new std::string(std::move(response->body));
    g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                                         [](gpointer data) { delete static_cast<std::string*>(data); }, body);
    g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
    g_autoptr(WebKitURISchemeResponse) answer = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    std::string content_type(response->media_type);
    // Names the encoding so that WebKit need not guess it: "text/html" becomes "text/html;
    // charset=utf-8", while "image/png" stays as it is.
    if (content_type.starts_with("text/"))
        content_type += "; charset=utf-8";
    webkit_uri_scheme_response_set_content_type(answer, content_type.c_str());
    if (response->content_security_policy) {
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        soup_message_headers_append(headers, "Content-Security-Policy", response->content_security_policy->c_str());
        webkit_uri_scheme_response_set_http_headers(answer, headers); // takes the headers
    }
    webkit_uri_scheme_request_finish_with_response(request, answer);
}

gboolean decide_policy_cb(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer)
{
    // FALSE leaves a decision to WebKit's own handler, and TRUE says it was made here. Only
    // navigations and new windows are judged in this handler.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return FALSE;
    // No second window, ever: the page opens none, and a window of a foreign page could call
    // the commands.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    // Responses and new windows have returned above, so the decision is a navigation and the cast
    // holds.
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // Allowed navigations go on to WebKit's own handler, which turns a link with a download
    // attribute into a download instead of showing it.
    if (uri && navigation_allowed(uri))
        return FALSE;
    // A navigation without an address ends here too, refused like one that is not allowed.
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

// ---- page-load rule --------------------------------------------------------------------

void load_changed_cb(WebKitWebView* view, WebKitLoadEvent event, gpointer data)
{
    auto* context = static_cast<ViewContext*>(data);
    if (event == WEBKIT_LOAD_FINISHED) {
        // Each finished load ends at 100 %, which also undoes the 200 % set below when that option
        // is on.
        webkit_web_view_set_zoom_level(view, 1.0);
        if (!context->script_ran && context->options->script_after_load) {
            context->script_ran = true;
            webkit_web_view_evaluate_javascript(view, context->options->script_after_load->c_str(), -1, nullptr,
                                                nullptr, nullptr, nullptr, nullptr);
        }
    } else if (event == WEBKIT_LOAD_STARTED && context->options->zoom_in_on_load_start) {
        webkit_web_view_set_zoom_level(view, 2.0);
    }
}

// ---- showing the window -----------------------------------------------------------------

// An empty window waiting for its page looks broken. The window stays hidden until the page says
// its frame is laid out, and is then shown with the page in it. Until WebKit's first frame the
// window and the view fill with the page's own background, so it never flashes white or grey.
constexpr const char* ready_handler_name = "pennaloftReady";
constexpr const char* page_background = "#F3F6F2";
// A page that broke before saying it was ready still gets its window, late rather than never.
constexpr guint ready_limit_ms = 10000;

// Several callbacks race to show the window, and the first one wins. The mark sits on the window
// itself because most of them are given nothing else. Without it the time limit would present the
// window a second time, perhaps raising it over what the user had moved on to.
void present_once(GtkWindow* window)
{
    if (g_object_get_data(G_OBJECT(window), "pennaloft-presented"))
        return;
    g_object_set_data(G_OBJECT(window), "pennaloft-presented", GINT_TO_POINTER(1));
    gtk_window_present(window);
}

void page_ready_cb(WebKitUserContentManager*, JSCValue*, gpointer window)
{
    present_once(GTK_WINDOW(window));
}

gboolean ready_limit_cb(gpointer window)
{
    present_once(GTK_WINDOW(window));
    return G_SOURCE_REMOVE;
}

// FALSE lets WebKit go on to show its own error page, now in a visible window.
gboolean load_failed_cb(WebKitWebView*, WebKitLoadEvent, char*, GError*, gpointer window)
{
    present_once(GTK_WINDOW(window));
    return FALSE;
}

// A web process that died during start-up can no longer send the ready message, so the window is
// shown from here.
void web_process_terminated_cb(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer window)
{
    present_once(GTK_WINDOW(window));
}

// GTK paints the window before WebKit has a frame to show in it: in the page's colour, not GTK's.
void paint_window_as_page(GtkWindow* window)
{
    // The provider applies to the whole display, so the rule names a class that is put on this
    // window alone; the program's dialogs keep their theme colours. The display holds its own
    // reference to the provider after this one is dropped.
    g_autoptr(GtkCssProvider) provider = gtk_css_provider_new();
    std::string css = std::string("window.pennaloft-page { background-color: ") + page_background + "; }";
    gtk_css_provider_load_from_data(provider, css.c_str(), -1);
    gtk_style_context_add_provider_for_display(gtk_widget_get_display(GTK_WIDGET(window)), GTK_STYLE_PROVIDER(provider),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    gtk_widget_add_css_class(GTK_WIDGET(window), "pennaloft-page");
}

// Must run before the load starts, or a quick ready message or failure could be missed. The
// handlers connected here are tied to the window's life and drop away with it.
void present_when_ready(GtkWindow* window, WebKitWebView* view, WebKitUserContentManager* content)
{
    paint_window_as_page(window);
    GdkRGBA background;
    gdk_rgba_parse(&background, page_background);
    webkit_web_view_set_background_color(view, &background);
    // The signal is connected before the handler's name is registered, so no message can arrive
    // between the two unheard.
    std::string signal = std::string("script-message-received::") + ready_handler_name;
    g_signal_connect_object(content, signal.c_str(), G_CALLBACK(page_ready_cb), window, G_CONNECT_DEFAULT);
    webkit_user_content_manager_register_script_message_handler(content, ready_handler_name, nullptr);
    g_signal_connect_object(view, "load-failed", G_CALLBACK(load_failed_cb), window, G_CONNECT_DEFAULT);
    g_signal_connect_object(view, "web-process-terminated", G_CALLBACK(web_process_terminated_cb), window, G_CONNECT_DEFAULT);
    // The timer is not cancelled when the page is ready sooner: it still fires once, and
    // present_once then does nothing. It holds a reference to the window until it is removed.
    g_timeout_add_full(G_PRIORITY_DEFAULT, ready_limit_ms, ready_limit_cb, g_object_ref(window), g_object_unref);
}

// ---- the desktop's manners -----------------------------------------------------------

// Only the editing actions, and only on a field or a selection: the browser's own entries
// (Back, Reload, Inspect...) have no place in this window.
gboolean context_menu_cb(WebKitWebView*, WebKitContextMenu* menu, WebKitHitTestResult* hit, gpointer)
{
    bool editable = webkit_hit_test_result_context_is_editable(hit);
    bool selection = webkit_hit_test_result_context_is_selection(hit);
    // TRUE shows no menu at all.
    if (!editable && !selection)
        return TRUE;
    // WebKit's entries are cleared and the menu built anew: a field gets Cut, Copy, Paste and
    // Select All, a selection in plain text only Copy and Select All.
    webkit_context_menu_remove_all(menu);
    if (editable)
        webkit_context_menu_append(menu, webkit_context_menu_item_new_from_stock_action(WEBKIT_CONTEXT_MENU_ACTION_CUT));
    webkit_context_menu_append(menu, webkit_context_menu_item_new_from_stock_action(WEBKIT_CONTEXT_MENU_ACTION_COPY));
    if (editable)
        webkit_context_menu_append(menu, webkit_context_menu_item_new_from_stock_action(WEBKIT_CONTEXT_MENU_ACTION_PASTE));
    webkit_context_menu_append(menu, webkit_context_menu_item_new_from_stock_action(WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL));
    return FALSE;
}

struct DialogUnref {
    void operator()(WebKitScriptDialog* dialog) const { webkit_script_dialog_unref(dialog); }
};
using HeldScriptDialog = std::unique_ptr<WebKitScriptDialog, DialogUnref>;

// Takes over the reference that script_dialog_cb passed as data and releases it on return. The
// answer is set before the close, because the close is what lets the page's script go on with it.
void script_dialog_response_cb(GtkDialog* dialog, int response, gpointer data)
{
    HeldScriptDialog script_dialog(static_cast<WebKitScriptDialog*>(data));
    // An alert has no answer to set. For a confirm, any response but OK, including closing the
    // dialog, counts as no.
    if (webkit_script_dialog_get_dialog_type(script_dialog.get()) == WEBKIT_SCRIPT_DIALOG_CONFIRM)
        webkit_script_dialog_confirm_set_confirmed(script_dialog.get(), response == GTK_RESPONSE_OK);
    webkit_script_dialog_close(script_dialog.get());
    gtk_window_destroy(GTK_WINDOW(dialog));
}

// The page's alert and confirm as the desktop's own dialogs, titled with the program's name
// instead of the page's address. Escape (or closing the dialog) is Cancel.
gboolean script_dialog_cb(WebKitWebView*, WebKitScriptDialog* script_dialog, gpointer data)
{
    auto type = webkit_script_dialog_get_dialog_type(script_dialog);
    // Other kinds, such as prompt, are left to WebKit.
    if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM)
        return FALSE;
    auto* context = static_cast<ViewContext*>(data);
    // A message during start-up (an unreadable data file) must not sit over a hidden window.
    present_once(context->window);
    bool confirm = type == WEBKIT_SCRIPT_DIALOG_CONFIRM;
    // The message is passed through "%s", so a percent sign in the page's text is shown and not
    // read as a format.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GtkWidget* dialog = gtk_message_dialog_new(context->window, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                               confirm ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO, GTK_BUTTONS_NONE,
                                               "%s", webkit_script_dialog_get_message(script_dialog));
    gtk_window_set_title(GTK_WINDOW(dialog), product_name);
    if (confirm)
        gtk_dialog_add_button(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), "_OK", GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    // The extra reference keeps the script dialog alive after this handler returns, until the user
    // answers.
    g_signal_connect(dialog, "response", G_CALLBACK(script_dialog_response_cb), webkit_script_dialog_ref(script_dialog));
    G_GNUC_END_IGNORE_DEPRECATIONS
    gtk_window_present(GTK_WINDOW(dialog));
    // Tells WebKit the dialog is handled here. The page's script stays paused in alert or confirm
    // until the response callback closes the script dialog.
    return TRUE;
}

// ---- WebDriver (test build) ------------------------------------------------------------

WebKitWebView* automation_create_web_view_cb(WebKitAutomationSession*, gpointer view)
{
    // The session asks for a view to drive and gets the one already in the window, so a test works
    // on the program as it runs and not on a blank page.
    return WEBKIT_WEB_VIEW(view);
}

// Runs when a driver opens a session: describes the program to it, and connects the handler that
// hands over the existing view.
void automation_started_cb(WebKitWebContext*, WebKitAutomationSession* session, gpointer view)
{
    g_autoptr(WebKitApplicationInfo) info = webkit_application_info_new();
    webkit_application_info_set_name(info, product_name);
    webkit_application_info_set_version(info, 1, 0, 0);
    webkit_automation_session_set_application_info(session, info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(automation_create_web_view_cb), view);
}

// Connected only under automation, so that closing the view also closes its window.
void close_cb(WebKitWebView*, gpointer window)
{
    gtk_window_destroy(GTK_WINDOW(window));
}

} // namespace

// An error can come back only from finding or creating the folders, before any WebKit object
// exists. The view returned belongs to the window, which took its floating reference as its child,
// so the caller must not release it.
Result<WebKitWebView*> create_web_view(GtkWindow* window, Dispatcher& dispatcher, FileDialogs& dialogs,
                                       FileWorker& worker, const HostOptions& options)
{
    auto folders = web_profile_folders();
    if (!folders)
        return folders.error();
    PENNALOFT_TRY(create_folders(folders->data));
    PENNALOFT_TRY(create_folders(folders->cache));

    // The view keeps its context, session, content manager and settings alive.
    g_autoptr(WebKitNetworkSession) session = webkit_network_session_new(folders->data.c_str(), folders->cache.c_str());
    g_autoptr(WebKitWebContext) web_context = webkit_web_context_new();
    // Registered before the load at the end, since the page's own address is answered by this
    // callback.
    webkit_web_context_register_uri_scheme(web_context, std::string(app_scheme).c_str(), scheme_request_cb,
                                           nullptr, nullptr);
    if (options.automation)
        webkit_web_context_set_automation_allowed(web_context, TRUE);
    g_autoptr(WebKitUserContentManager) content = webkit_user_content_manager_new();
    // The bridge goes onto the content manager before the view is made, so it is in place when the
    // page's first script runs.
    install_bridge(content, dispatcher);

    g_autoptr(WebKitSettings) settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    if (options.print_console)
        webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
    choose_rendering(settings);

    // The context, session, content manager and automation flag can be given to a view only while
    // it is constructed, so they are passed as properties here and not set later.
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW,
                                              "web-context", web_context,
                                              "network-session", session,
                                              "user-content-manager", content,
                                              "settings", settings,
                                              "is-controlled-by-automation", options.automation ? TRUE : FALSE,
                                              nullptr));

    auto* context = new ViewContext{window, &options};
    // Deletes the context as the view is disposed of, so the handlers below can use it for as long
    // as the view lives.
    g_object_weak_ref(G_OBJECT(view), [](gpointer data, GObject*) { delete static_cast<ViewContext*>(data); }, context);
    g_signal_connect(view, "load-changed", G_CALLBACK(load_changed_cb), context);
    g_signal_connect(view, "decide-policy", G_CALLBACK(decide_policy_cb), context);
    install_printing(view, window, worker, options);
    g_signal_connect(view, "context-menu", G_CALLBACK(context_menu_cb), context);
    // Under WebDriver the session answers the page's dialogs itself.
    if (!options.automation)
        g_signal_connect(view, "script-dialog", G_CALLBACK(script_dialog_cb), context);
    // Downloads are announced by the network session and not by the view, so they are hooked up
    // there.
    install_downloads(session, dialogs);

    if (options.automation) {
        g_signal_connect(web_context, "automation-started", G_CALLBACK(automation_started_cb), view);
        g_signal_connect(view, "close", G_CALLBACK(close_cb), window);
    }
    present_when_ready(window, view, content);
    gtk_window_set_child(window, GTK_WIDGET(view));
    // Comes last: the handlers, the bridge and the time limit are all in place before the first
    // load event.
    webkit_web_view_load_uri(view, std::string(page_uri).c_str());
    return view;
}

} // namespace pennaloft
