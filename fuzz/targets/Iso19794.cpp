// ISO/IEC 19794-2 finger minutiae records, imported from other systems.
// Properties: a record that imports exports to a record that imports to the same minutiae
// (positions, types and qualities exactly, directions to the record's step) and exports again to
// the same bytes; the imported features are within the template limits and store as a template.
#include <cmath>
#include <numbers>

#include "engine/template/Iso19794Record.h"
#include "engine/template/TemplateError.h"
#include "engine/template/TemplateForms.h"
#include "engine/template/TemplateLimits.h"
#include "fuzz/FuzzCheck.h"

using namespace lumo::engine;

namespace {

bool sameDirection(float a, float b) {
    const double step = 2 * std::numbers::pi / 256;
    double d = std::fabs(double{a} - double{b});
    d = std::min(d, 2 * std::numbers::pi - d);
    return d <= step * 0.51;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t view = data[0] % 4;
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);

    FeatureSet imported;
    try {
        imported = Iso19794Record::importRecord(bytes, view);
    } catch (const TemplateError&) {
        return 0;
    }
    FUZZ_CHECK(Iso19794Record::hasMagic(bytes));
    FUZZ_CHECK(imported.resolution == 500);
    FUZZ_CHECK(imported.width >= 1 && imported.width <= kMaxTemplateImageSide);
    FUZZ_CHECK(imported.height >= 1 && imported.height <= kMaxTemplateImageSide);
    FUZZ_CHECK(imported.minutiae.size() <= Iso19794Record::kMaxMinutiaePerView);
    for (const Minutia& m : imported.minutiae) {
        FUZZ_CHECK(m.x >= 0 && m.x < imported.width && m.y >= 0 && m.y < imported.height);
        FUZZ_CHECK(m.quality <= 100);
        FUZZ_CHECK(m.angle >= 0.0f && m.angle < static_cast<float>(2 * std::numbers::pi));
    }

    const std::vector<std::uint8_t> exported = Iso19794Record::exportRecord(imported);
    const FeatureSet again = Iso19794Record::importRecord(exported);
    FUZZ_CHECK(again.width == imported.width && again.height == imported.height);
    FUZZ_CHECK(again.minutiae.size() == imported.minutiae.size());
    for (std::size_t i = 0; i < again.minutiae.size(); ++i) {
        const Minutia& a = imported.minutiae[i];
        const Minutia& b = again.minutiae[i];
        FUZZ_CHECK(a.x == b.x && a.y == b.y && a.type == b.type && a.quality == b.quality);
        FUZZ_CHECK(sameDirection(a.angle, b.angle));
    }
    FUZZ_CHECK(Iso19794Record::exportRecord(again) == exported);

    // A record that imports (its first view) is stored as a template value and read back.
    const Template stored = TemplateForms::decode(bytes);
    FUZZ_CHECK(stored.generation == TemplateGeneration::Gen10);
    const std::vector<std::uint8_t> value = TemplateForms::toBytes(stored);
    FUZZ_CHECK(TemplateForms::toBytes(TemplateForms::decode(value)) == value);
    return 0;
}
