#include "control/core/MemberErrors.h"

#include <array>

namespace lumo::control {

namespace {

using enum ErrorPolicy;

constexpr std::array kTable{
    // Templates and matching.
    MemberErrors{"MatchFinger", Box, "MatchFinger error. "},
    // No template is an empty string.
    MemberErrors{"GetTemplateString", Swallow, {}},
    // The dialog could not work with the registered template.
    MemberErrors{"Verify", DataWarning, {}},
    // Image files and the sensor: failures are results (false, the start code so far).
    MemberErrors{"SaveFingerTemplateAsJPG", Swallow, {}},
    MemberErrors{"SaveFingerTemplateAsBMP", Swallow, {}},
    MemberErrors{"InitSensor", Swallow, {}},
    // The identification buffer: prefixes name the engine's functions, as hosts know them.
    MemberErrors{"CreateBuffer", Box, "CreateFPCacheDB error. "},
    MemberErrors{"AddRegTemplateToBuffer", Box, "AddRegTemplateStrToFPCacheDB error. "},
    MemberErrors{"RemoveRegTemplateFromBuffer", Box, "RemoveRegTemplateFromBuffer error. "},
    MemberErrors{"IdentificationTemplateFromBuffer", Box,
                 "IdentificationFromStrInFPCacheDB error. "},
    MemberErrors{"FreeBuffer", Box, "FreeBuffer error. "},
};

}  // namespace

std::span<const MemberErrors> memberErrorTable() { return kTable; }

MemberErrors memberErrors(std::string_view member) {
    for (const MemberErrors& entry : kTable)
        if (entry.member == member) return entry;
    return MemberErrors{member, PassOn, {}};
}

}  // namespace lumo::control
