// The shape of a command's answer. The bridge turns it into a JavaScriptCore value, so the
// core needs no JSON text of its own.
#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace pennaloft {

struct Member;

struct Value {
    using Object = std::vector<Member>; // members keep their order
    std::variant<std::monostate, std::string, Object> data;

    static Value null() { return Value{}; }
    static Value text(std::string text) { return Value{std::move(text)}; }
    static Value object(Object members) { return Value{std::move(members)}; }

    bool is_null() const { return std::holds_alternative<std::monostate>(data); }
    const std::string* as_text() const { return std::get_if<std::string>(&data); }
    const Object* as_object() const { return std::get_if<Object>(&data); }
};

struct Member {
    std::string key;
    Value value;
};

} // namespace pennaloft
