// Template strings as hosts hand them over: Base64 of any binary template form.
// Properties: Base64 text that decodes is the encoding of its bytes (white space aside); any
// bytes encode to a text that decodes to them; a template string that decodes is written as a
// text that reads back as the same template.
#include <algorithm>

#include "engine/template/Base64.h"
#include "engine/template/TemplateCodec.h"
#include "engine/template/TemplateError.h"
#include "engine/template/TemplateForms.h"
#include "fuzz/FuzzCheck.h"

using namespace lumo::engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::span<const std::uint8_t> raw(data, size);

    FUZZ_CHECK(base64Decode(base64Encode(raw)) ==
               std::vector<std::uint8_t>(raw.begin(), raw.end()));

    try {
        const std::vector<std::uint8_t> bytes = base64Decode(text);
        std::string compact(text);
        std::erase_if(compact, [](char c) {
            return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
        });
        FUZZ_CHECK(base64Encode(bytes) == compact);
    } catch (const TemplateError&) {
    }

    Template decoded;
    try {
        decoded = TemplateForms::decodeText(text);
    } catch (const TemplateError&) {
        return 0;
    }
    const std::string written = TemplateForms::toText(decoded);
    const Template again = TemplateForms::decodeText(written);
    FUZZ_CHECK(TemplateForms::toBytes(again) == TemplateForms::toBytes(decoded));
    FUZZ_CHECK(TemplateForms::toText(again) == written);
    return 0;
}
