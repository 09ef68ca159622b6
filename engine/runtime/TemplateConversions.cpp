/*
 * Reads template strings through TemplateForms and writes them back out as bytes, compact, card or
 * text forms. Every conversion from text goes through decodeTemplateText, which rejects blank text
 * and can put a role before any error message. OneToOneMatcher decodes the registration on each
 * call, but keeps the verification template decoded with its Matcher until a different
 * verification string arrives. It then scores the pair, trying views only while there is no match,
 * and can apply learning to the registration.
 */
#include "engine/runtime/TemplateConversions.h"

#include <algorithm>
#include <utility>

#include "engine/match/Learn.h"
#include "engine/match/Matcher.h"
#include "engine/template/TemplateError.h"
#include "engine/template/TemplateForms.h"

namespace lumo::engine {

namespace {

bool blankText(const std::string& text) {
    // Every byte at or below a space counts as blank, so an empty string or one of only whitespace
    // or control bytes is rejected; the cast to unsigned char keeps bytes above 127 non-blank.
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c <= ' '; });
}

}  // namespace

Template decodeTemplateText(const std::string& text, const char* role) {
    const std::string prefix = role ? std::string(role) + ": " : std::string();
    if (blankText(text)) throw TemplateError(prefix + "The template string is empty");
    // Without a role, the TemplateError from decoding reaches the caller unchanged.
    if (!role) return TemplateForms::decodeText(text);
    try {
        return TemplateForms::decodeText(text);
    } catch (const TemplateError& e) {
        throw TemplateError(prefix + e.what());
    }
}

TemplateValue templateValueOfText(const std::string& text) {
    return TemplateForms::toBytes(decodeTemplateText(text));
}

TemplateValue compactValueOfText(const std::string& text) {
    return TemplateForms::toCompact(decodeTemplateText(text));
}

std::string textOfTemplateValue(const TemplateValue& value) {
    return TemplateForms::toText(TemplateForms::decode(value));
}

TemplateValue cardTemplateOfText(const std::string& text) {
    return TemplateForms::toCard(decodeTemplateText(text));
}

std::string textOfCardTemplate(const TemplateValue& cardTemplate) {
    return TemplateForms::toText(TemplateForms::decode(cardTemplate));
}

OneToOneMatcher::PreparedVerification& OneToOneMatcher::prepared(const std::string& verTemplate) {
    // The cache is reused only when the new string is byte-for-byte equal to the one already
    // prepared.
    if (!m_verification || m_verification->text != verTemplate) {
        // Resetting first means a decode that throws leaves nothing prepared, and the next call
        // decodes again.
        m_verification.reset();
        Template decoded = decodeTemplateText(verTemplate, "Verification template");
        Matcher matcher{MatchTemplate(decoded.features)};
        m_verification.emplace(
            PreparedVerification{verTemplate, std::move(decoded), std::move(matcher)});
    }
    return *m_verification;
}

OneToOneResult OneToOneMatcher::match(const std::string& regTemplate,
                                      const std::string& verTemplate, int threshold,
                                      bool learning) {
    // The registration is decoded first, so a bad registration throws before the prepared
    // verification is touched.
    Template reg = decodeTemplateText(regTemplate, "Registration template");
    PreparedVerification& ver = prepared(verTemplate);
    // registrationScore() with the capture kept prepared: the same roles as matchScore() (the
    // verification is the probe when it compares as one), the best of features and views.
    auto scoreAgainst = [&](const FeatureSet& registered) {
        const MatchTemplate regPrepared(registered);
        // When the verification compares as the probe, the cached matcher scores it; otherwise a
        // fresh Matcher is built over the registration and scores the cached probe.
        return comparesAsProbe(ver.decoded.features, registered)
                   ? ver.matcher.match(regPrepared)
                   : Matcher(regPrepared).match(ver.matcher.probe());
    };
    float score = scoreAgainst(reg.features);
    // Only the decision is answered, so views are tried only while it is "no match".
    for (std::size_t v = 0; v < reg.views.size() && score < static_cast<float>(threshold); ++v)
        score = std::max(score, scoreAgainst(reg.views[v]));
    OneToOneResult result;
    result.match = score >= static_cast<float>(threshold);
    if (result.match && learning) {
        // Learning works on a copy, and the registration is replaced only when learn() reports a
        // change; otherwise updatedRegistration stays empty.
        FeatureSet updated = reg.features;
        if (learn(updated, ver.decoded.features)) {
            reg.features = std::move(updated);
            result.updatedRegistration = TemplateForms::toText(reg);
        }
    }
    return result;
}

}  // namespace lumo::engine
