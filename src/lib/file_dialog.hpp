// The file dialog routine as the commands see it. The GTK implementation lives in
// gtk/gtk_file_dialogs.*; the commands only know this interface, so they run without a display in tests.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pennaloft {

enum class DialogMode { Save, Open };

struct FileFilter {
    std::string name;
    std::vector<std::string> patterns;
};

struct DialogRequest {
    DialogMode mode = DialogMode::Open;
    std::string title;
    // Shown in the folder when it exists; otherwise the toolkit picks a folder.
    std::optional<std::filesystem::path> initial_folder;
    // Save only: the name filled in.
    std::string suggested_name;
    std::optional<FileFilter> filter;
};

class FileDialogs {
public:
    using Chosen = std::function<void(std::optional<std::filesystem::path>)>;
    virtual ~FileDialogs() = default;

    // Shows the dialog and calls chosen exactly once when it closes: with the path, or with
    // nothing when the user cancelled or the dialog failed. A Save dialog has asked before
    // returning an existing file.
    virtual void choose(const DialogRequest& request, Chosen chosen) = 0;
};

} // namespace pennaloft
