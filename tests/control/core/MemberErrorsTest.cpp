// The control's error table: every entry names a method of the member table once, and only
// boxes carry a prefix. (What each policy does is tested with the members themselves.)
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "control/core/MemberErrors.h"
#include "control/resources/LumoMembers.h"

namespace lumo::control {
namespace {

TEST(MemberErrorsTest, EntriesNameMethodsOfTheMemberTableOnce) {
    std::set<std::string> methods;
    for (const auto& m : lumoMemberTable().members())
        if (m.kind == com::MemberKind::Method) methods.insert(m.name);
    std::set<std::string_view> seen;
    for (const MemberErrors& entry : memberErrorTable()) {
        SCOPED_TRACE(std::string(entry.member));
        EXPECT_TRUE(methods.count(std::string(entry.member)));
        EXPECT_TRUE(seen.insert(entry.member).second);
        EXPECT_NE(entry.policy, ErrorPolicy::PassOn);
        EXPECT_EQ(!entry.prefix.empty(), entry.policy == ErrorPolicy::Box);
        if (entry.policy == ErrorPolicy::Box) {
            EXPECT_TRUE(entry.prefix.ends_with(" error. "));
        }
    }
}

TEST(MemberErrorsTest, LookUpByName) {
    const struct {
        const char* member;
        ErrorPolicy policy;
        const char* prefix;
    } cases[] = {
        {"CreateBuffer", ErrorPolicy::Box, "CreateFPCacheDB error. "},
        {"MatchFinger", ErrorPolicy::Box, "MatchFinger error. "},
        {"InitSensor", ErrorPolicy::Swallow, ""},
        {"Verify", ErrorPolicy::DataWarning, ""},
        // Not listed: the error fails the member.
        {"Register", ErrorPolicy::PassOn, ""},
        {"EncodeTemplate", ErrorPolicy::PassOn, ""},
        {"matchfinger", ErrorPolicy::PassOn, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        const MemberErrors entry = memberErrors(c.member);
        EXPECT_EQ(entry.member, c.member);
        EXPECT_EQ(entry.policy, c.policy);
        EXPECT_EQ(entry.prefix, c.prefix);
    }
}

}  // namespace
}  // namespace lumo::control
