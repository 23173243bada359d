// What the bridge spends turning the page's document (a JavaScript string) into the bytes the
// store writes, on the main thread, for each save (not a test: it prints figures).
//
//   bridge-string-bench
//
// For a 1 MB and a 10 MB string, stored by JavaScriptCore as Latin-1 (8-bit: plain ASCII JSON)
// and as UTF-16 (one character beyond Latin-1 anywhere in it), it prints the median of 15 runs
// of the bridge's steps (src/lib/gtk/bridge.cpp read_call): the isWellFormed check and the
// conversion to UTF-8 (jsc_value_to_string_as_bytes), which the bridge makes; the copy into a
// std::string, which it no longer makes (the document stays in the conversion's bytes); and a
// floor measured in the same process: one copy of the same number of bytes into a fresh
// std::string. "with copy" and "now" are the bridge's time per save before and after, as
// ratios to the floor.
#include "timing.hpp"

#include <jsc/jsc.h>

#include <cstdio>
#include <string>
#include <vector>

using bench::median;
using bench::now_ms;

int main()
{
    JSCContext* context = jsc_context_new();
    std::printf("%-6s %-7s %14s %12s %10s %10s %10s %6s\n", "size", "storage", "isWellFormed", "to UTF-8", "copy", "floor",
                "with copy", "now");
    for (int megabytes : {1, 10}) {
        for (bool wide : {false, true}) {
            std::string script = "'{\"logo\":\"' + 'A'.repeat(" + std::to_string(megabytes) + " * 1048576) + '" +
                                 (wide ? "\\u20ac" : "") + "\"}'";
            JSCValue* document = jsc_context_evaluate(context, script.c_str(), -1);
            std::vector<double> checks, conversions, copies, floors;
            for (int run = 0; run < 15; ++run) {
                double start = now_ms();
                JSCValue* answer = jsc_value_object_invoke_method(document, "isWellFormed", G_TYPE_NONE);
                double checked = now_ms();
                GBytes* bytes = jsc_value_to_string_as_bytes(document);
                double converted = now_ms();
                gsize size = 0;
                auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
                std::string text(data, size);
                double copied = now_ms();
                g_bytes_unref(bytes);
                g_object_unref(answer);
                checks.push_back(checked - start);
                conversions.push_back(converted - checked);
                copies.push_back(copied - converted);

                start = now_ms();
                std::string again(text);
                floors.push_back(now_ms() - start);
            }
            double now = median(checks) + median(conversions);
            double with_copy = now + median(copies);
            std::printf("%2d MB  %-7s %11.2f ms %9.2f ms %7.2f ms %7.2f ms %10.1f %6.1f\n", megabytes,
                        wide ? "UTF-16" : "Latin-1", median(checks), median(conversions), median(copies), median(floors),
                        with_copy / median(floors), now / median(floors));
            g_object_unref(document);
        }
    }
    g_object_unref(context);
    return 0;
}
