// The shape of a command's answer, and of the plain data a command is sent (a question). The
// bridge turns it into and out of JavaScriptCore values, so the core needs no JSON text of its own.
#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace pennaloft {

struct Member;

struct Value {
    using Object = std::vector<Member>; // members keep their order
    using List = std::vector<Value>;
    std::variant<std::monostate, std::string, double, bool, Object, List> data;

    static Value null() { return Value{}; }
    static Value text(std::string text) { return Value{std::move(text)}; }
    static Value number(double number) { return Value{number}; }
    static Value boolean(bool yes) { return Value{yes}; }
    static Value object(Object members) { return Value{std::move(members)}; }
    static Value list(List items) { return Value{std::move(items)}; }

    bool is_null() const { return std::holds_alternative<std::monostate>(data); }
    const std::string* as_text() const { return std::get_if<std::string>(&data); }
    const double* as_number() const { return std::get_if<double>(&data); }
    const bool* as_boolean() const { return std::get_if<bool>(&data); }
    const Object* as_object() const { return std::get_if<Object>(&data); }
    const List* as_list() const { return std::get_if<List>(&data); }
};

struct Member {
    std::string key;
    Value value;
};

} // namespace pennaloft
