#include "bridge.hpp"

#include <string>

namespace pennaloft {

namespace {

// The message comes from the web process: read only what is needed, and only as the types
// expected, before anything runs.
Call read_call(JSCValue* message)
{
    Call call;
    if (!jsc_value_is_object(message))
        return call;
    JSCValue* name = jsc_value_object_get_property(message, "cmd");
    if (jsc_value_is_string(name)) {
        char* text = jsc_value_to_string(name);
        call.name = text;
        g_free(text);
    }
    g_object_unref(name);

    JSCValue* arguments = jsc_value_object_get_property(message, "args");
    if (jsc_value_is_object(arguments)) {
        JSCValue* document = jsc_value_object_get_property(arguments, "document");
        if (jsc_value_is_string(document)) {
            // As bytes: the text may hold U+0000, which a C string would cut short.
            GBytes* bytes = jsc_value_to_string_as_bytes(document);
            gsize size = 0;
            auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
            call.document_kind = ArgumentKind::Text;
            call.document.assign(data ? data : "", size);
            g_bytes_unref(bytes);
        } else if (!jsc_value_is_undefined(document)) {
            call.document_kind = ArgumentKind::NotText;
        }
        g_object_unref(document);
    }
    g_object_unref(arguments);
    return call;
}

JSCValue* to_javascript(JSCContext* context, const Value& value)
{
    if (const auto* text = value.as_text()) {
        GBytes* bytes = g_bytes_new(text->data(), text->size());
        JSCValue* string = jsc_value_new_string_from_bytes(context, bytes);
        g_bytes_unref(bytes);
        return string;
    }
    if (const auto* members = value.as_object()) {
        JSCValue* object = jsc_value_new_object(context, nullptr, nullptr);
        for (const auto& member : *members) {
            JSCValue* property = to_javascript(context, member.value);
            jsc_value_object_set_property(object, member.key.c_str(), property);
            g_object_unref(property);
        }
        return object;
    }
    return jsc_value_new_null(context);
}

gboolean message_cb(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data)
{
    auto* dispatcher = static_cast<Dispatcher*>(data);
    // Kept until the answer goes out, which may be long after this handler returns.
    webkit_script_message_reply_ref(reply);
    auto* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)));

    auto handle = make_reply([reply, context](Answer answer) {
        if (answer.ok()) {
            JSCValue* value = to_javascript(context, answer.value());
            webkit_script_message_reply_return_value(reply, value);
            g_object_unref(value);
        } else {
            webkit_script_message_reply_return_error_message(reply, answer.error().message.c_str());
        }
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
    });
    dispatcher->dispatch(read_call(message), std::move(handle));
    return TRUE;
}

} // namespace

void install_bridge(WebKitUserContentManager* manager, Dispatcher& dispatcher)
{
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, message_handler_name, nullptr);
    std::string signal = std::string("script-message-with-reply-received::") + message_handler_name;
    g_signal_connect(manager, signal.c_str(), G_CALLBACK(message_cb), &dispatcher);
}

} // namespace pennaloft
