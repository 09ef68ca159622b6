// TemplateConversions: the engine's template operations on template strings and values: the
// conversions between forms and the one-to-one comparison with template update.
//
// Template strings are read in every generation and form (TemplateForms.h); a blank string is
// an error of its own. Every function answers its result or throws TemplateError with a
// message for a person; decodeTemplateText puts the role of the string ("Registration
// template: ") before the message when one is given. The functions are stateless and may run
// on any thread; a OneToOneMatcher belongs to one thread.
#pragma once

#include <optional>
#include <string>

#include "engine/base/EngineTypes.h"
#include "engine/match/Matcher.h"
#include "engine/template/Template.h"

namespace lumo::engine {

Template decodeTemplateText(const std::string& text, const char* role = nullptr);

TemplateValue templateValueOfText(const std::string& text);
TemplateValue compactValueOfText(const std::string& text);
std::string textOfTemplateValue(const TemplateValue& value);
TemplateValue cardTemplateOfText(const std::string& text);
std::string textOfCardTemplate(const TemplateValue& cardTemplate);

struct OneToOneResult {
    bool match = false;
    // With learning on and a match: the registration template updated with the verification,
    // when the update changed it.
    std::optional<std::string> updatedRegistration;
};

// One-to-one comparison of template strings; a match is a score of at least threshold. The
// last verification template stays decoded and prepared, so that a host comparing one capture
// with many stored templates, one call each, pays for the capture once. The score is the
// symmetric matchScore() of the two, whichever is prepared.
class OneToOneMatcher {
public:
    OneToOneResult match(const std::string& regTemplate, const std::string& verTemplate,
                         int threshold, bool learning);

private:
    struct PreparedVerification {
        std::string text;
        Template decoded;
        Matcher matcher;  // over the verification template, for when it is the probe
    };
    PreparedVerification& prepared(const std::string& verTemplate);

    std::optional<PreparedVerification> m_verification;
};

}  // namespace lumo::engine
