// The compressed template form ("LZ...") and the card form (the same form within the card's
// budget).
// Properties: a compact form that decodes encodes to exactly its bytes; one that fits the card
// is also exactly its card form; the template written as a value reads back the same.
#include "engine/template/CompactTemplate.h"
#include "engine/template/TemplateCodec.h"
#include "engine/template/TemplateError.h"
#include "engine/template/TemplateForms.h"
#include "engine/template/TemplateLimits.h"
#include "fuzz/FuzzCheck.h"

using namespace lumo::engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const std::vector<std::uint8_t> original(bytes.begin(), bytes.end());

    Template decoded;
    try {
        decoded = CompactTemplate::decode(bytes);
    } catch (const TemplateError&) {
        return 0;
    }
    FUZZ_CHECK(CompactTemplate::hasMagic(bytes));
    FUZZ_CHECK(TemplateForms::detect(bytes) == TemplateForm::Compact);
    FUZZ_CHECK(CompactTemplate::encode(decoded) == original);
    if (original.size() <= kMaxCardTemplateBytes) {
        FUZZ_CHECK(CompactTemplate::encodeForCard(decoded) == original);
        FUZZ_CHECK(TemplateForms::toCard(decoded) == original);
    } else {
        // Too long for a card: the card form keeps what fits and is itself a valid compact form.
        const std::vector<std::uint8_t> card = CompactTemplate::encodeForCard(decoded);
        FUZZ_CHECK(card.size() <= kMaxCardTemplateBytes);
        FUZZ_CHECK(CompactTemplate::encode(CompactTemplate::decode(card)) == card);
    }

    const std::vector<std::uint8_t> value = TemplateCodec::encode(decoded);
    FUZZ_CHECK(CompactTemplate::encode(TemplateCodec::decode(value)) == original);
    return 0;
}
