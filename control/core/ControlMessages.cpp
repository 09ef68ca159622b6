/*
 * Turns a message key name into text: an installed source answers first, then the current
 * language's string, then the built-in default, which is empty for an unknown name.
 */
#include "control/core/ControlMessages.h"

#include <utility>

#include "control/language/LangStr.h"

namespace lumo::control {

namespace {

ControlMessageSource& source() {
    static ControlMessageSource s;
    return s;
}

}  // namespace

std::string_view controlMessageDefault(std::string_view key) {
    if (auto msgKey = language::msgKeyFromName(key)) return language::msgDefault(*msgKey);
    return {};
}

std::string controlMessage(std::string_view key) {
    // A source that tests false, such as an empty one, falls through to the language lookup.
    if (const ControlMessageSource& s = source()) return s(key);
    if (auto msgKey = language::msgKeyFromName(key)) return language::langStr(*msgKey);
    return std::string(controlMessageDefault(key));
}

void setControlMessageSource(ControlMessageSource s) { source() = std::move(s); }

}  // namespace lumo::control
