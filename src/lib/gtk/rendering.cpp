#include "rendering.hpp"

#include <glib.h>

#include <filesystem>
#include <string>

namespace pennaloft {

namespace {

// A machine without a DRM render node has no GPU Mesa could drive: every OpenGL context there is
// llvmpipe, OpenGL emulated on the CPU. Where a render node exists, WebKit's own choice stands, as
// the node may belong to a real GPU that draws the page for less.
bool has_render_node()
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        if (entry.path().filename().string().starts_with("renderD"))
            return true;
    }
    return false;
}

// The user's own word on compositing, through WebKit's variables, wins over the program's.
bool user_chose_compositing()
{
    return g_getenv("WEBKIT_DISABLE_COMPOSITING_MODE") || g_getenv("WEBKIT_FORCE_COMPOSITING_MODE");
}

} // namespace

// By default WebKitGTK composites the page with OpenGL and paints its layers with Skia on the GPU.
// Without a GPU both run on llvmpipe: the web process compiles shaders with LLVM and rasterises in
// OpenGL emulated on the CPU, and this single page of forms and one check preview gains nothing
// from layers. With hardware acceleration off WebKit paints the page with Skia on the CPU into
// shared memory and the window shows it as it is; the web process's OpenGL threads are gone.
// Measured by bench/webkit.bench.sh ("CPU per typed key", both settings in turns in one run, two
// cores without a GPU, three runs), CPU of the whole process tree per key: a bare WebKitGTK window
// 46 -> 28, 48 -> 37, 49 -> 36 ms; the payee 222 -> 126, 330 -> 231, 172 -> 136 ms; the amount
// 188 -> 168, 305 -> 267, 205 -> 140 ms; the register's search 29 -> 15, 4.1 -> 3.8, 6.3 -> 3.6 ms;
// a bound Accounts field 111 -> 143, 250 -> 274, 134 -> 114 ms, no clear change. Skia on the CPU
// with layers still composited in llvmpipe (WEBKIT_SKIA_ENABLE_CPU_RENDERING) and
// GSK_RENDERER=cairo for the window saved less or nothing. Printing does not go through this
// path: WebKit's print operation paints the pages itself, and prints as accurately either way.
// Only on request (--software-rendering): with it, WebKitWebDriver's screenshots of the page with
// a modal dialog open stall for minutes, which has to be understood before it draws for users.
void choose_rendering(WebKitSettings* settings)
{
    static const bool software = !has_render_node() && !user_chose_compositing();
    if (software)
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

} // namespace pennaloft
