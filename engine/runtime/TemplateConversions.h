// TemplateConversions: the engine's template operations on template strings and values: the
// conversions between forms and the one-to-one comparison with template update.
//
// Template strings are read in every generation and form (TemplateForms.h); a blank string is
// an error of its own. Every function answers its result or throws TemplateError with a
// message for a person; decodeTemplateText puts the role of the string ("Registration
// template: ") before the message when one is given. Stateless; any thread.
#pragma once

#include <optional>
#include <string>

#include "engine/IFPEngine.h"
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

// A match is a score of at least threshold.
OneToOneResult matchTemplateTexts(const std::string& regTemplate, const std::string& verTemplate,
                                  int threshold, bool learning);

}  // namespace lumo::engine
