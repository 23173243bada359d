// A GObject reference held by a callback that runs after the signal handler has returned (a
// dialog's answer, a command's reply): released when the last copy of the callback goes.
#pragma once

#include <glib-object.h>

#include <memory>

namespace pennaloft {

template <typename T>
std::shared_ptr<T> share_object(T* object)
{
    return std::shared_ptr<T>(static_cast<T*>(g_object_ref(object)), [](T* held) { g_object_unref(held); });
}

} // namespace pennaloft
