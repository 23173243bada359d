#include "bridge.hpp"

#include "page_value.hpp"
#include "shared_object.hpp"

#include <sodium.h>

#include <memory>
#include <string>

namespace pennaloft {

namespace {

// The string's UTF-8 bytes, as they come from the conversion. As bytes, not as a C string: the
// text may hold U+0000, which a C string would cut short. A document is kept in those bytes:
// copying tens of megabytes once more on the main thread would cost as much again as the
// conversion itself.
DocumentText document_text(JSCValue* string)
{
    GBytes* bytes = jsc_value_to_string_as_bytes(string);
    gsize size = 0;
    auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::shared_ptr<const void> owner(bytes, [](const void* held) { g_bytes_unref(static_cast<GBytes*>(const_cast<void*>(held))); });
    return DocumentText(std::string_view(data ? data : "", size), std::move(owner));
}

// A short text (a command's name, a title) as a string of its own.
std::string string_bytes(JSCValue* string)
{
    return std::string(document_text(string).view());
}

// A lone UTF-16 surrogate has no UTF-8 form: the conversion would store different text from
// what the page sent, so such a string is told apart before it is converted.
bool is_well_formed(JSCValue* string)
{
    g_autoptr(JSCValue) answer = jsc_value_object_invoke_method(string, "isWellFormed", G_TYPE_NONE);
    return answer && jsc_value_is_boolean(answer) && jsc_value_to_boolean(answer);
}

// Straight from the converted bytes into the Passphrase, and those bytes wiped: no other copy
// of it stays in the host's memory.
void read_passphrase(JSCValue* value, Call& call)
{
    if (jsc_value_is_undefined(value))
        return;
    if (!jsc_value_is_string(value)) {
        call.passphrase_kind = ArgumentKind::NotText;
        return;
    }
    if (!is_well_formed(value)) {
        call.passphrase_kind = ArgumentKind::NotUnicode;
        return;
    }
    g_autoptr(GBytes) bytes = jsc_value_to_string_as_bytes(value);
    gsize size = 0;
    auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    call.passphrase_kind = ArgumentKind::Text;
    call.passphrase = std::make_shared<const Passphrase>(std::string_view(data ? data : "", size));
    // The GBytes was made for this call alone and is freed below.
    if (data)
        sodium_memzero(const_cast<char*>(data), size);
}

// A question is two levels deep; the limits only keep a malformed message from holding the main
// thread (a sparse array of a billion items) or the stack.
constexpr int plain_depth_limit = 8;
constexpr guint plain_list_limit = 1000;

// Plain data (texts, numbers, true/false, null, lists, objects) into out. A member left
// undefined counts as not sent, as JSON would have it.
ArgumentKind read_plain(JSCValue* value, Value& out, int depth = 0)
{
    if (jsc_value_is_string(value)) {
        if (!is_well_formed(value))
            return ArgumentKind::NotUnicode;
        out = Value::text(string_bytes(value));
        return ArgumentKind::Text;
    }
    if (jsc_value_is_boolean(value)) {
        out = Value::boolean(jsc_value_to_boolean(value));
        return ArgumentKind::Text;
    }
    if (jsc_value_is_number(value)) {
        out = Value::number(jsc_value_to_double(value));
        return ArgumentKind::Text;
    }
    if (jsc_value_is_null(value)) {
        out = Value::null();
        return ArgumentKind::Text;
    }
    if (depth >= plain_depth_limit)
        return ArgumentKind::NotText;
    if (jsc_value_is_array(value)) {
        g_autoptr(JSCValue) length = jsc_value_object_get_property(value, "length");
        double count = jsc_value_is_number(length) ? jsc_value_to_double(length) : -1;
        if (count < 0 || count > plain_list_limit)
            return ArgumentKind::NotText;
        Value::List items;
        for (guint index = 0; index < static_cast<guint>(count); ++index) {
            g_autoptr(JSCValue) item = jsc_value_object_get_property_at_index(value, index);
            Value read;
            if (auto kind = read_plain(item, read, depth + 1); kind != ArgumentKind::Text)
                return kind;
            items.push_back(std::move(read));
        }
        out = Value::list(std::move(items));
        return ArgumentKind::Text;
    }
    if (jsc_value_is_object(value) && !jsc_value_is_function(value)) {
        g_auto(GStrv) names = jsc_value_object_enumerate_properties(value);
        Value::Object members;
        for (guint index = 0; names && names[index]; ++index) {
            if (index >= plain_list_limit)
                return ArgumentKind::NotText;
            g_autoptr(JSCValue) property = jsc_value_object_get_property(value, names[index]);
            if (jsc_value_is_undefined(property))
                continue;
            Value read;
            if (auto kind = read_plain(property, read, depth + 1); kind != ArgumentKind::Text)
                return kind;
            members.push_back(Member{names[index], std::move(read)});
        }
        out = Value::object(std::move(members));
        return ArgumentKind::Text;
    }
    return ArgumentKind::NotText;
}

// The message comes from the web process: read only what is needed, and only as the types
// expected, before anything runs.
Call read_call(JSCValue* message)
{
    Call call;
    if (!jsc_value_is_object(message))
        return call;
    g_autoptr(JSCValue) name = jsc_value_object_get_property(message, "cmd");
    // The whole name, NUL included: "store_save\0x" is no command.
    if (jsc_value_is_string(name))
        call.name = string_bytes(name);

    g_autoptr(JSCValue) arguments = jsc_value_object_get_property(message, "args");
    if (!jsc_value_is_object(arguments))
        return call;
    g_autoptr(JSCValue) document = jsc_value_object_get_property(arguments, "document");
    if (jsc_value_is_string(document)) {
        if (is_well_formed(document)) {
            call.document_kind = ArgumentKind::Text;
            call.document = document_text(document);
        } else {
            call.document_kind = ArgumentKind::NotUnicode;
        }
    } else if (!jsc_value_is_undefined(document)) {
        call.document_kind = ArgumentKind::NotText;
    }
    g_autoptr(JSCValue) number = jsc_value_object_get_property(arguments, "number");
    if (jsc_value_is_number(number))
        call.number = jsc_value_to_double(number);
    g_autoptr(JSCValue) title = jsc_value_object_get_property(arguments, "title");
    if (jsc_value_is_string(title) && is_well_formed(title))
        call.title = string_bytes(title);
    g_autoptr(JSCValue) passphrase = jsc_value_object_get_property(arguments, "passphrase");
    read_passphrase(passphrase, call);
    g_autoptr(JSCValue) question = jsc_value_object_get_property(arguments, "question");
    if (!jsc_value_is_undefined(question))
        call.question_kind = read_plain(question, call.question);
    return call;
}


// A failed command rejects the page's promise with JSON text, {"code": ..., "message": ...}:
// the page decides on the code and shows the message. Encoded by JavaScriptCore, so no message
// (a path holds any character) can break out of its string.
std::string error_json(JSCContext* context, const Error& error)
{
    Value described = Value::object({{"code", Value::text(std::string(code_name(error.code)))},
                                     {"message", Value::text(error.message)}});
    return json_text(context, described);
}

struct ReplyUnref {
    void operator()(WebKitScriptMessageReply* reply) const { webkit_script_message_reply_unref(reply); }
};

gboolean message_cb(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data)
{
    auto* dispatcher = static_cast<Dispatcher*>(data);
    // Both kept until the answer goes out, which may be long after this handler returns.
    std::shared_ptr<WebKitScriptMessageReply> held_reply(webkit_script_message_reply_ref(reply), ReplyUnref{});
    auto context = share_object(jsc_value_get_context(message));

    auto handle = make_reply([held_reply, context](Answer answer) {
        if (answer.ok()) {
            g_autoptr(JSCValue) value = to_javascript(context.get(), answer.value());
            webkit_script_message_reply_return_value(held_reply.get(), value);
        } else {
            std::string json = error_json(context.get(), answer.error());
            webkit_script_message_reply_return_error_message(held_reply.get(), json.c_str());
        }
    });
    dispatcher->dispatch(read_call(message), std::move(handle));
    return TRUE;
}

} // namespace

void install_bridge(WebKitUserContentManager* manager, Dispatcher& dispatcher)
{
    std::string signal = std::string("script-message-with-reply-received::") + message_handler_name;
    g_signal_connect(manager, signal.c_str(), G_CALLBACK(message_cb), &dispatcher);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, message_handler_name, nullptr);
}

} // namespace pennaloft
