// Golden files: templates written once by the current encoders (run the disabled case below
// with --gtest_also_run_disabled_tests to write them) and committed. Each format version must
// read its files forever, so these files are never regenerated for a released version.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "SampleFeatures.h"
#include "engine/template/Base64.h"
#include "engine/template/CompactTemplate.h"
#include "engine/template/Iso19794Record.h"
#include "engine/template/TemplateCodec.h"
#include "engine/template/TemplateForms.h"
#include "engine/template/TemplateLimits.h"

namespace lumo::engine {
namespace {

// LUMO_SOURCE_DIR points the reads and writes at the source tree, so the writer case updates the
// committed files themselves.
const std::string kDir = std::string(LUMO_SOURCE_DIR) + "/tests/data/templates/";

std::vector<std::uint8_t> readFile(const std::string& name) {
    std::ifstream in(kDir + name, std::ios::binary);
    // A missing file records a failure but still returns empty bytes, so the comparisons that
    // follow fail instead of crashing.
    EXPECT_TRUE(in) << "missing golden file " << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string readText(const std::string& name) {
    const auto bytes = readFile(name);
    return {bytes.begin(), bytes.end()};
}

// Replaces any existing file of that name.
void writeFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(kDir + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

Template golden(TemplateGeneration generation) {
    // Fixed seed 2026 on a 416x560 image: the same minutiae on every run, as the golden bytes
    // require.
    Template t{generation, test::sampleFeatures(45, 416, 560, 2026), {}};
    // Generation 10 carries press quality 2; generation 9 carries 0 and, below, unknown minutia
    // qualities, so it is written in the form without qualities.
    t.features.quality = generation == TemplateGeneration::Gen10 ? 2 : 0;
    // The generation-9 files are of the first form, which keeps no minutia quality.
    if (generation == TemplateGeneration::Gen9)
        for (Minutia& m : t.features.minutiae) m.quality = kUnknownMinutiaQuality;
    return t;
}

// A registration as an enrollment stores it: generation 9 with qualities and views.
Template goldenWithViews() {
    // Seeds 2027 to 2029 give views of 38, 41 and 29 minutiae; their qualities stay set.
    Template t{TemplateGeneration::Gen9,
               test::sampleFeatures(45, 416, 560, 2026),
               {test::sampleFeatures(38, 416, 560, 2027), test::sampleFeatures(41, 416, 560, 2028),
                test::sampleFeatures(29, 416, 560, 2029)}};
    return t;
}

Template goldenForCard() {
    return Template{TemplateGeneration::Gen10, test::sampleFeatures(250, 416, 560, 99), {}};
}

// The DISABLED_ prefix keeps gtest from running this unless asked.
TEST(GoldenTemplates, DISABLED_WriteGoldenFiles) {
    for (auto g : {TemplateGeneration::Gen9, TemplateGeneration::Gen10}) {
        const std::string base = "gen" + generationText(g);
        const auto bytes = TemplateCodec::encode(golden(g));
        writeFile(base + ".tpl", bytes);
        // The newline becomes part of the .txt file, so reading it back depends on decodeText
        // accepting a trailing line break.
        const std::string text = base64Encode(bytes) + "\n";
        writeFile(base + ".txt", {text.begin(), text.end()});
        writeFile(base + ".lz", CompactTemplate::encode(golden(g)));
    }
    writeFile("gen9-views.tpl", TemplateCodec::encode(goldenWithViews()));
    writeFile("gen10.card", CompactTemplate::encodeForCard(goldenForCard()));
    writeFile("gen10.fmr",
              Iso19794Record::exportRecord(golden(TemplateGeneration::Gen10).features));
}

// Each file must decode, match what the current encoder writes from the same features, and
// re-encode from its decoded value to the same bytes.
TEST(GoldenTemplates, ByteAndTextFormsReadBack) {
    for (auto g : {TemplateGeneration::Gen9, TemplateGeneration::Gen10}) {
        const std::string base = "gen" + generationText(g);
        SCOPED_TRACE(base);
        const auto bytes = readFile(base + ".tpl");
        const Template t = TemplateCodec::decode(bytes);
        EXPECT_EQ(t.generation, g);
        // Today's encoder still writes exactly these bytes from the same features.
        EXPECT_EQ(TemplateCodec::encode(golden(g)), bytes);
        EXPECT_EQ(TemplateCodec::encode(t), bytes);
        // The base64 text form must decode to the very bytes of the .tpl file.
        EXPECT_EQ(TemplateForms::toBytes(TemplateForms::decodeText(readText(base + ".txt"))),
                  bytes);
    }
}

TEST(GoldenTemplates, ARegistrationWithViewsReadsBack) {
    const auto bytes = readFile("gen9-views.tpl");
    const Template t = TemplateCodec::decode(bytes);
    EXPECT_EQ(t.generation, TemplateGeneration::Gen9);
    EXPECT_EQ(t.features.minutiae.size(), 45u);
    ASSERT_EQ(t.views.size(), 3u);
    EXPECT_EQ(t.views[2].minutiae.size(), 29u);
    // A view's minutia quality survives the byte form.
    EXPECT_EQ(t.views[2].minutiae[0].quality, goldenWithViews().views[2].minutiae[0].quality);
    EXPECT_EQ(TemplateCodec::encode(goldenWithViews()), bytes);
    EXPECT_EQ(TemplateCodec::encode(t), bytes);
}

TEST(GoldenTemplates, CompactCardAndIsoFormsReadBack) {
    for (auto g : {TemplateGeneration::Gen9, TemplateGeneration::Gen10}) {
        const std::string name = "gen" + generationText(g) + ".lz";
        SCOPED_TRACE(name);
        const auto bytes = readFile(name);
        // Decoding and encoding again must reproduce each compact file exactly.
        EXPECT_EQ(CompactTemplate::encode(CompactTemplate::decode(bytes)), bytes);
        EXPECT_EQ(CompactTemplate::encode(golden(g)), bytes);
    }
    const auto card = readFile("gen10.card");
    EXPECT_LE(card.size(), kMaxCardTemplateBytes);
    EXPECT_EQ(CompactTemplate::encodeForCard(goldenForCard()), card);
    // The card file stays within budget yet keeps more than 80 minutiae.
    EXPECT_GT(CompactTemplate::decode(card).features.minutiae.size(), 80u);

    const auto iso = readFile("gen10.fmr");
    const FeatureSet f = Iso19794Record::importRecord(iso);
    EXPECT_EQ(f.minutiae.size(), 45u);
    // Exporting what was imported must reproduce the record byte for byte.
    EXPECT_EQ(Iso19794Record::exportRecord(f), iso);
}

}  // namespace
}  // namespace lumo::engine
