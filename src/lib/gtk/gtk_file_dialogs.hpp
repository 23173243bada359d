// The file dialog routine on GTK 4.8: GtkFileChooserNative, which also goes through the
// desktop portal where one runs. (GtkFileDialog only arrives with GTK 4.10.)
#pragma once

#include "../file_dialog.hpp"

#include <gtk/gtk.h>

namespace pennaloft {

class GtkFileDialogs final : public FileDialogs {
public:
    // Dialogs stay on top of the window but never block it.
    explicit GtkFileDialogs(GtkWindow* parent) : m_parent(parent) {}

    void choose(const DialogRequest& request, Chosen chosen) override;

private:
    GtkWindow* m_parent;
};

} // namespace pennaloft
