#include "page_accessibility.hpp"

#include "data_folder.hpp"

#include <gio/gio.h>

#include <cstdlib>
#include <set>
#include <string>

// WebKit's web process serves the page's accessible tree on the accessibility bus itself (through
// its sandbox's D-Bus proxy) and hands its root to the window's side, to be hung under the web view.
// Hanging a remote tree under a widget needs GTK's AT-SPI socket, which came with GTK 4.14; with
// Debian 12's GTK 4.8 the web view stays an empty filler and a screen reader hears nothing of the
// page. So the program finds the page's root on the accessibility bus and registers it with the
// accessibility registry as an application of its own: it is listed on the desktop beside the
// window, where Orca and the other readers look, with its roles, names, states and actions.
//
// The root is found by the name WebKit's sandbox gives each of this program's web processes on
// that bus (<application id>.Sandboxed.WebProcess-<id>), so another program's pages are never
// taken for ours.

namespace pennaloft {

namespace {

constexpr const char* webkit_roots = "/org/a11y/webkit/accessible";
// The root appears a moment after the web process's name: it is made with the page.
constexpr guint root_retry_ms = 250;
constexpr int root_retries = 240;

struct Exposer {
    GDBusConnection* bus = nullptr;
    std::string web_process_prefix = std::string(application_id) + ".Sandboxed.WebProcess-";
    std::set<std::string> embedded; // "unique-name path"
};

Exposer& exposer()
{
    static Exposer* instance = new Exposer; // lives as long as the program
    return *instance;
}

struct RootSearch {
    std::string owner;
    int tries_left = root_retries;
};

void look_for_roots(RootSearch* search);

gboolean retry_cb(gpointer data)
{
    look_for_roots(static_cast<RootSearch*>(data));
    return G_SOURCE_REMOVE;
}

void embedded_cb(GObject* source, GAsyncResult* result, gpointer data)
{
    g_autofree char* key = static_cast<char*>(data);
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (!reply) {
        exposer().embedded.erase(key);
        g_warning("the page could not be made known to screen readers: %s", error->message);
    }
}

void introspected_cb(GObject* source, GAsyncResult* result, gpointer data)
{
    auto* search = static_cast<RootSearch*>(data);
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    g_autoptr(GDBusNodeInfo) node = nullptr;
    if (reply) {
        const char* xml = nullptr;
        g_variant_get(reply, "(&s)", &xml);
        node = g_dbus_node_info_new_for_xml(xml, nullptr);
    } else if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN)
        || g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER)) {
        delete search; // the web process has ended
        return;
    }
    bool found = false;
    for (GDBusNodeInfo** child = node ? node->nodes : nullptr; child && *child; ++child) {
        if (!(*child)->path)
            continue;
        found = true;
        std::string path = std::string(webkit_roots) + "/" + (*child)->path;
        std::string key = search->owner + " " + path;
        if (!exposer().embedded.insert(key).second)
            continue;
        g_dbus_connection_call(exposer().bus, "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
            "org.a11y.atspi.Socket", "Embed", g_variant_new("((so))", search->owner.c_str(), path.c_str()),
            G_VARIANT_TYPE("((so))"), G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, embedded_cb,
            g_strdup(key.c_str()));
    }
    if (found || --search->tries_left <= 0) {
        delete search;
        return;
    }
    g_timeout_add(root_retry_ms, retry_cb, search);
}

void look_for_roots(RootSearch* search)
{
    g_dbus_connection_call(exposer().bus, search->owner.c_str(), webkit_roots, "org.freedesktop.DBus.Introspectable",
        "Introspect", nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr,
        introspected_cb, search);
}

void web_process_appeared(const char* name, const char* owner)
{
    if (!g_str_has_prefix(name, exposer().web_process_prefix.c_str()) || !owner || !*owner)
        return;
    look_for_roots(new RootSearch{owner});
}

void name_owner_changed_cb(GDBusConnection*, const char*, const char*, const char*, const char*,
    GVariant* parameters, gpointer)
{
    const char* name = nullptr;
    const char* old_owner = nullptr;
    const char* new_owner = nullptr;
    g_variant_get(parameters, "(&s&s&s)", &name, &old_owner, &new_owner);
    if (!*new_owner) {
        // The registry forgets an application whose connection ends; so do we.
        std::erase_if(exposer().embedded, [&](const std::string& key) { return key.starts_with(std::string(old_owner) + " "); });
        return;
    }
    web_process_appeared(name, new_owner);
}

void name_owner_cb(GObject* source, GAsyncResult* result, gpointer data)
{
    g_autofree char* name = static_cast<char*>(data);
    g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
    if (!reply)
        return;
    const char* owner = nullptr;
    g_variant_get(reply, "(&s)", &owner);
    web_process_appeared(name, owner);
}

void names_listed_cb(GObject* source, GAsyncResult* result, gpointer)
{
    g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
    if (!reply)
        return;
    g_autofree const char** names = nullptr;
    g_variant_get(reply, "(^a&s)", &names);
    for (const char** name = names; name && *name; ++name) {
        if (!g_str_has_prefix(*name, exposer().web_process_prefix.c_str()))
            continue;
        g_dbus_connection_call(exposer().bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "GetNameOwner", g_variant_new("(s)", *name), G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
            name_owner_cb, g_strdup(*name));
    }
}

void connected_cb(GObject*, GAsyncResult* result, gpointer)
{
    g_autoptr(GError) error = nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_finish(result, &error);
    if (!bus) {
        g_message("no accessibility bus to show the page on: %s", error->message);
        return;
    }
    exposer().bus = bus;
    // Watched first, listed second: a web process starting in between is seen by one or both.
    std::string sandboxed = std::string(application_id) + ".Sandboxed";
    g_dbus_connection_signal_subscribe(bus, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
        "/org/freedesktop/DBus", sandboxed.c_str(), G_DBUS_SIGNAL_FLAGS_MATCH_ARG0_NAMESPACE, name_owner_changed_cb,
        nullptr, nullptr);
    g_dbus_connection_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames",
        nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, names_listed_cb, nullptr);
}

void connect_to(const char* address)
{
    g_dbus_connection_new_for_address(address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
            | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, connected_cb, nullptr);
}

void bus_address_cb(GObject* source, GAsyncResult* result, gpointer)
{
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (!reply) {
        g_message("no accessibility bus to show the page on: %s", error->message);
        return;
    }
    const char* address = nullptr;
    g_variant_get(reply, "(&s)", &address);
    if (*address)
        connect_to(address);
}

void session_bus_cb(GObject*, GAsyncResult* result, gpointer)
{
    g_autoptr(GDBusConnection) session = g_bus_get_finish(result, nullptr);
    if (!session)
        return;
    // The same question GTK and WebKit ask, so the page goes where the window's tree is.
    g_dbus_connection_call(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr,
        G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, bus_address_cb, nullptr);
}

} // namespace

void expose_page_accessibility()
{
    if (exposer().bus)
        return;
    if (const char* address = std::getenv("AT_SPI_BUS_ADDRESS"); address && *address) {
        connect_to(address);
        return;
    }
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, session_bus_cb, nullptr);
}

} // namespace pennaloft
