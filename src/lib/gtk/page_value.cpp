/*
 * Converts host Values to JavaScriptCore values by recursion and builds the text routes on that:
 * json_text converts and then lets JavaScriptCore serialise, and dispatch_page_event hands that
 * JSON to the page's script. The event's detail is made in a context of its own, so nothing
 * touches the page until the script runs.
 */
#include "page_value.hpp"

namespace pennaloft {

JSCValue* to_javascript(JSCContext* context, const Value& value)
{
    if (const auto* text = value.as_text()) {
        // The text goes in with its length, so a zero byte inside it does not end it early.
        g_autoptr(GBytes) bytes = g_bytes_new(text->data(), text->size());
        return jsc_value_new_string_from_bytes(context, bytes);
    }
    if (const auto* number = value.as_number())
        return jsc_value_new_number(context, *number);
    if (const auto* yes = value.as_boolean())
        return jsc_value_new_boolean(context, *yes);
    if (const auto* members = value.as_object()) {
        JSCValue* object = jsc_value_new_object(context, nullptr, nullptr);
        for (const auto& member : *members) {
            // Setting the property takes its own hold on the value, so this reference is dropped
            // on each turn.
            g_autoptr(JSCValue) property = to_javascript(context, member.value);
            jsc_value_object_set_property(object, member.key.c_str(), property);
        }
        return object;
    }
    if (const auto* items = value.as_list()) {
        // The array owns the elements' references and drops them once the JavaScript array is
        // built.
        g_autoptr(GPtrArray) elements = g_ptr_array_new_with_free_func(g_object_unref);
        for (const auto& item : *items)
            g_ptr_array_add(elements, to_javascript(context, item));
        return jsc_value_new_array_from_garray(context, elements);
    }
    return jsc_value_new_null(context);
}

std::string json_text(JSCContext* context, const Value& value)
{
    g_autoptr(JSCValue) converted = to_javascript(context, value);
    g_autofree char* json = jsc_value_to_json(converted, 0);
    // Without JSON, the word null still parses in the page.
    return json ? json : "null";
}

void dispatch_page_event(WebKitWebView* view, const char* name, const Value& detail)
{
    // The name and the detail's JSON reach the script as arguments, not as part of its text.
    g_autoptr(JSCContext) context = jsc_context_new();
    std::string detail_json = json_text(context, detail);
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&arguments, "{sv}", "name", g_variant_new_string(name));
    g_variant_builder_add(&arguments, "{sv}", "detail", g_variant_new_string(detail_json.c_str()));
    webkit_web_view_call_async_javascript_function(
        view, "window.dispatchEvent(new CustomEvent(name, {detail: JSON.parse(detail)}));", -1,
        g_variant_builder_end(&arguments), nullptr, nullptr, nullptr, nullptr, nullptr);
}

} // namespace pennaloft
