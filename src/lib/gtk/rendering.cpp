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
// Measured by bench/webkit.bench.sh ("CPU per typed key", both in turns in one run, two cores
// without a GPU), CPU of the whole process tree per key into an input nobody listens to: a bare
// WebKitGTK window 47 -> 28 ms, this program 74 -> 69 ms; a key's first frame p95 42 -> 39 ms and
// 74 -> 61 ms, and no more second-long stalls behind a keystroke (payee 103 -> 56 ms; before the
// preview stopped reloading its images, the amount's 1949 ms).
// Printing does not go through this path: WebKit's print operation paints the pages itself.
// WEBKIT_FORCE_COMPOSITING_MODE or WEBKIT_DISABLE_COMPOSITING_MODE in the environment leaves the
// choice to WebKit, as their user asked.
void choose_rendering(WebKitSettings* settings)
{
    static const bool software = !has_render_node() && !user_chose_compositing();
    if (software)
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

} // namespace pennaloft
