// The page's document as the host holds it: UTF-8 bytes, left where they were made (for a save,
// the web view's conversion of the JavaScript string) instead of copied, since a document can
// be tens of megabytes and passes from the bridge to the worker thread and into the store.
// Copies share the bytes; nothing changes them.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace pennaloft {

class DocumentText {
public:
    DocumentText() = default;
    DocumentText(std::string text)
    {
        auto owned = std::make_shared<const std::string>(std::move(text));
        m_bytes = *owned;
        m_owner = std::move(owned);
    }
    DocumentText(const char* text) : DocumentText(std::string(text)) {}
    // bytes stay valid while owner lives.
    DocumentText(std::string_view bytes, std::shared_ptr<const void> owner)
        : m_owner(std::move(owner)), m_bytes(bytes) {}

    std::string_view view() const { return m_bytes; }
    std::size_t size() const { return m_bytes.size(); }

private:
    std::shared_ptr<const void> m_owner;
    std::string_view m_bytes;
};

} // namespace pennaloft
