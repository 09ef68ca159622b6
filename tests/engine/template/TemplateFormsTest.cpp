/*
 * Checks that a template survives every serialised form TemplateForms offers: each encoder's
 * output must be recognised by detect, decode back to a Gen10 template with the same minutiae
 * count, and be accepted again as Base64 text through decodeText. Further tests compare conversion
 * chains through the byte and compact forms, pin the exact error message for each kind of damaged
 * text, and feed thousands of random inputs, expecting nothing but TemplateError.
 */
#include <gtest/gtest.h>

#include <random>

#include "SampleFeatures.h"
#include "engine/template/Base64.h"
#include "engine/template/TemplateError.h"
#include "engine/template/TemplateForms.h"

namespace lumo::engine {
namespace {

using test::sampleFeatures;

// Each test rebuilds the same Gen10 template from sampleFeatures(30), so every comparison starts
// from identical minutiae; the trailing braces value-initialise the remaining member.
Template sample() { return Template{TemplateGeneration::Gen10, sampleFeatures(30), {}}; }

TEST(TemplateForms, EveryFormIsRecognisedAndReadBack) {
    const Template t = sample();
    // Each case pairs an encoder's output with the form detect must report; the card form is
    // expected to be detected as Compact, not as a form of its own.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        TemplateForm form;
    } cases[] = {
        {"byte form", TemplateForms::toBytes(t), TemplateForm::Bytes},
        {"compact form", TemplateForms::toCompact(t), TemplateForm::Compact},
        {"card form", TemplateForms::toCard(t), TemplateForm::Compact},
        {"ISO record", TemplateForms::toIso19794(t), TemplateForm::Iso19794},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TemplateForms::detect(c.bytes), c.form);
        const Template back = TemplateForms::decode(c.bytes);
        EXPECT_EQ(back.generation, TemplateGeneration::Gen10);
        EXPECT_EQ(back.features.minutiae.size(), t.features.minutiae.size());
        // Base64 of any form's bytes must decode through decodeText to the same minutiae count, so
        // text input is not limited to the byte form.
        EXPECT_EQ(TemplateForms::decodeText(base64Encode(c.bytes)).features.minutiae.size(),
                  t.features.minutiae.size());
    }
}

TEST(TemplateForms, TextIsBase64OfTheByteForm) {
    const Template t = sample();
    // toText must be exactly Base64 of toBytes, and the second check is a full round trip: text
    // decoded and written out again as bytes equals the original byte form.
    EXPECT_EQ(base64Decode(TemplateForms::toText(t)), TemplateForms::toBytes(t));
    EXPECT_EQ(TemplateForms::toBytes(TemplateForms::decodeText(TemplateForms::toText(t))),
              TemplateForms::toBytes(t));
}

// Every chain of conversions the engine offers ends in the same minutiae.
TEST(TemplateForms, ConversionChainsAgree) {
    const Template t = sample();
    // Goes text, decode, card, decode; comparing its byte form with the compact route's shows both
    // chains keep the same data.
    const Template viaCard = TemplateForms::decode(
        TemplateForms::toCard(TemplateForms::decodeText(TemplateForms::toText(t))));
    const Template viaCompact = TemplateForms::decode(TemplateForms::toCompact(t));
    EXPECT_EQ(TemplateForms::toBytes(viaCard), TemplateForms::toBytes(viaCompact));
    const Template viaIso = TemplateForms::decode(TemplateForms::toIso19794(viaCompact));
    // The ISO record route is compared with the compact route in compact form, so a value that
    // either encoder drops would show as a difference.
    EXPECT_EQ(TemplateForms::toCompact(viaIso), TemplateForms::toCompact(viaCompact));
}

TEST(TemplateForms, MalformedInputIsRejectedWithAMessage) {
    // Blank text holding only spaces and line ends gives the same message as empty text, and
    // cutting valid text to 40 characters is reported as a length mismatch rather than as bad
    // Base64.
    const struct {
        const char* name;
        std::string text;
        const char* message;
    } cases[] = {
        {"empty text", "", "Template data is damaged: the data is empty."},
        {"blank text", "  \r\n", "Template data is damaged: the data is empty."},
        {"not Base64", "hello-world!",
         "Template text is not valid Base64: an unexpected character."},
        {"Base64 of plain text", base64Encode(std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o'}),
         "Template data is damaged: it is not a template."},
        {"cut text", TemplateForms::toText(sample()).substr(0, 40),
         "Template data is damaged: its length does not match."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            TemplateForms::decodeText(c.text);
            // Reaching this line means decodeText returned instead of throwing; any exception
            // other than TemplateError escapes the try and fails the test.
            ADD_FAILURE() << "accepted";
        } catch (const TemplateError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// Random text, and Base64 of random bytes behind each form's magic, is rejected with a
// TemplateError and nothing else (no crash, no other exception, no read outside the data).
TEST(TemplateForms, RandomInputOnlyEverGivesTemplateError) {
    // The fixed seed 3 makes all 3000 inputs the same on every run, so a failure can be
    // reproduced.
    std::mt19937 rng(3);
    const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/= \n";
    const std::vector<std::vector<std::uint8_t>> magics = {
        {'L', 'F', 'P', 'T', 1, 10}, {'L', 'Z', 1, 10}, {'F', 'M', 'R', 0, ' ', '2', '0', 0}};
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        // Even iterations build 0 to 63 characters from the Base64 alphabet plus space and
        // newline; odd ones put 0 to 63 random bytes behind a magic and cycle through the three
        // magics by i/2, e.g. i=5 gives 5/2=2 and the third magic.
        if (i % 2 == 0) {
            const std::size_t n = rng() % 64;
            for (std::size_t k = 0; k < n; ++k) text += alphabet[rng() % alphabet.size()];
        } else {
            std::vector<std::uint8_t> bytes =
                magics[static_cast<std::size_t>(i / 2) % magics.size()];
            const std::size_t n = rng() % 64;
            for (std::size_t k = 0; k < n; ++k) bytes.push_back(static_cast<std::uint8_t>(rng()));
            text = base64Encode(bytes);
        }
        // Only TemplateError is caught, and a successful decode is also accepted, so random bytes
        // that happen to form a valid template do not fail the test.
        try {
            TemplateForms::decodeText(text);
        } catch (const TemplateError&) {
        }
    }
}

}  // namespace
}  // namespace lumo::engine
