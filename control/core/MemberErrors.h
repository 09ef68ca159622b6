// MemberErrors: how each member of the control object treats an error of the work it asks
// of the engine (or of its dialogs), declared once in one table.
//
//     PassOn        the error fails the member: a failing HRESULT with the message as error
//                   info (every member not in the table)
//     Box           an error box with the member's prefix before the message; the member
//                   succeeds with its results as they stood
//     Swallow       nothing is shown; the member succeeds with its results as they stood
//     DataWarning   a warning box with the message table's fingerprint-data text; the member
//                   succeeds with its results as they stood
//
// A null result pointer always fails the member (E_POINTER): it is checked before the work.
// The names are the members' names in the member table (lumoMemberTable()).
#pragma once

#include <span>
#include <string_view>

namespace lumo::control {

enum class ErrorPolicy { PassOn, Box, Swallow, DataWarning };

struct MemberErrors {
    std::string_view member;
    ErrorPolicy policy = ErrorPolicy::PassOn;
    // Box: the text before the error's message.
    std::string_view prefix;
};

// Every member whose policy is not PassOn.
std::span<const MemberErrors> memberErrorTable();
// The entry of a member; PassOn for a member not in the table.
MemberErrors memberErrors(std::string_view member);

}  // namespace lumo::control
