/*
 * Routes a template between its forms: detect chooses a decoder by the leading magic bytes, stored
 * bytes and text always come from TemplateCodec, and compact, card and ISO output come from their
 * own encoders.
 */
#include "engine/template/TemplateForms.h"

#include "engine/template/Base64.h"
#include "engine/template/CompactTemplate.h"
#include "engine/template/Iso19794Record.h"
#include "engine/template/TemplateCodec.h"
#include "engine/template/TemplateError.h"

namespace lumo::engine {

TemplateForm TemplateForms::detect(std::span<const std::uint8_t> bytes) {
    // The first matching magic decides; a damaged form of a matched kind is not tried against the
    // others.
    if (TemplateCodec::hasMagic(bytes)) return TemplateForm::Bytes;
    if (CompactTemplate::hasMagic(bytes)) return TemplateForm::Compact;
    if (Iso19794Record::hasMagic(bytes)) return TemplateForm::Iso19794;
    return TemplateForm::Unknown;
}

Template TemplateForms::decode(std::span<const std::uint8_t> bytes) {
    switch (detect(bytes)) {
        case TemplateForm::Bytes:
            return TemplateCodec::decode(bytes);
        case TemplateForm::Compact:
            return CompactTemplate::decode(bytes);
        case TemplateForm::Iso19794:
            // An imported record becomes a generation-10 template without views, keeping its
            // minutia qualities.
            return Template{TemplateGeneration::Gen10, Iso19794Record::importRecord(bytes), {}};
        case TemplateForm::Unknown:
            break;
    }
    // Empty and unrecognised data get different messages.
    if (bytes.empty()) throw TemplateError::damaged("the data is empty");
    throw TemplateError::damaged("it is not a template");
}

Template TemplateForms::decodeText(std::string_view text) { return decode(base64Decode(text)); }

std::vector<std::uint8_t> TemplateForms::toBytes(const Template& tmpl) {
    return TemplateCodec::encode(tmpl);
}

std::string TemplateForms::toText(const Template& tmpl) {
    return base64Encode(TemplateCodec::encode(tmpl));
}

std::vector<std::uint8_t> TemplateForms::toCompact(const Template& tmpl) {
    return CompactTemplate::encode(tmpl);
}

std::vector<std::uint8_t> TemplateForms::toCard(const Template& tmpl) {
    return CompactTemplate::encodeForCard(tmpl);
}

std::vector<std::uint8_t> TemplateForms::toIso19794(const Template& tmpl) {
    // Only the main features are exported; views are dropped.
    return Iso19794Record::exportRecord(tmpl.features);
}

}  // namespace lumo::engine
