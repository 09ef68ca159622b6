// The template value (the byte form "LFPT...").
// Properties: a value that decodes encodes to exactly its bytes; every binary form reader agrees
// with it; the compact form of the template reads back and encodes to the same compact bytes.
#include "engine/template/CompactTemplate.h"
#include "engine/template/TemplateCodec.h"
#include "engine/template/TemplateError.h"
#include "engine/template/TemplateForms.h"
#include "fuzz/FuzzCheck.h"

using namespace lumo::engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const std::vector<std::uint8_t> original(bytes.begin(), bytes.end());

    Template decoded;
    try {
        decoded = TemplateCodec::decode(bytes);
    } catch (const TemplateError&) {
        return 0;
    }
    FUZZ_CHECK(TemplateCodec::hasMagic(bytes));
    FUZZ_CHECK(TemplateForms::detect(bytes) == TemplateForm::Bytes);
    FUZZ_CHECK(TemplateCodec::encode(decoded) == original);
    FUZZ_CHECK(TemplateForms::toBytes(TemplateForms::decode(bytes)) == original);

    const std::vector<std::uint8_t> compact = CompactTemplate::encode(decoded);
    FUZZ_CHECK(CompactTemplate::encode(CompactTemplate::decode(compact)) == compact);
    return 0;
}
