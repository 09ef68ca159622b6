// FPEngine without a sensor: templates from image files, conversions, 1:1 matching with
// learning, images saved and drawn, and the identification buffers.
#include <QImage>
#include <QPainter>
#include <fstream>

#include "RuntimeTestSupport.h"
#include "engine/match/Matcher.h"
#include "engine/runtime/TemplateConversions.h"
#include "engine/synth/SyntheticFeatures.h"
#include "engine/template/TemplateForms.h"

using namespace lumo::engine;
using namespace lumo::test;

namespace {

// The engine has default settings and is never started. reg and ver record a failure and return ""
// when no template comes back.
class EngineTemplates : public ::testing::Test {
protected:
    void SetUp() override { ensureGuiApplication(); }

    std::string reg(const std::string& file) {
        const std::optional<std::string> text = engine.RegTemplateFromImageFile(file, 0);
        EXPECT_TRUE(text.has_value()) << file;
        return text.value_or("");
    }
    std::string ver(const std::string& file) {
        const std::optional<std::string> text = engine.VerTemplateFromImageFile(file, 0);
        EXPECT_TRUE(text.has_value()) << file;
        return text.value_or("");
    }
    // regText is a copy, so the caller's string is never changed. changed starts true and must
    // come back false, so the call writes it even with learning off.
    bool match(std::string regText, const std::string& verText) {
        bool changed = true;
        const bool m = engine.MatchTemplateStrings(regText, verText, false, changed);
        EXPECT_FALSE(changed);
        return m;
    }
    // Returns the message of any std::exception that f throws, or "(no error)".
    template <typename F>
    std::string errorOf(F f) {
        try {
            f();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "(no error)";
    }

    FPEngine engine{[] { return EngineSettings{}; }};
    TempFolder temp;
};

// A fresh engine has an enroll count of 3, both thresholds at 10 and generation "9". It is
// inactive, with no enrollment, no serial and no last template.
TEST_F(EngineTemplates, DefaultsAreThePersistedOnes) {
    EXPECT_EQ(engine.EnrollCount(), 3);
    EXPECT_EQ(engine.OneToOneThreshold(), 10);
    EXPECT_EQ(engine.Threshold(), 10);
    EXPECT_EQ(engine.FPEngineVersion(), "9");
    EXPECT_FALSE(engine.Active());
    EXPECT_FALSE(engine.IsRegister());
    EXPECT_EQ(engine.EnrollIndex(), 0);
    EXPECT_EQ(engine.SensorSN(), "");
    EXPECT_EQ(engine.LastTemplateAsText(), "");
    EXPECT_TRUE(engine.LastTemplateValue().empty());
}

// Only "9" and "10" are accepted, compared as text, so "09" is refused; enroll counts 0, -1 and 11
// are refused. A refused value leaves the old one in place.
TEST_F(EngineTemplates, RejectsSettingsOutOfRange) {
    for (const char* v : {"8", "11", "", "09"}) {
        SCOPED_TRACE(v);
        EXPECT_THROW(engine.setFPEngineVersion(v), EngineError);
        EXPECT_EQ(engine.FPEngineVersion(), "9");
    }
    for (int count : {0, -1, 11}) {
        SCOPED_TRACE(count);
        EXPECT_THROW(engine.setEnrollCount(count), EngineError);
        EXPECT_EQ(engine.EnrollCount(), 3);
    }
}

// The registration from 103_1 also becomes the last template. It matches 103_6 and neither 104_1
// nor 107_2.
TEST_F(EngineTemplates, SameFingerMatchesOtherFingerDoesNot) {
    const std::string regText = reg(print("103_1"));
    ASSERT_FALSE(regText.empty());
    EXPECT_EQ(engine.LastTemplateAsText(), regText);
    EXPECT_TRUE(match(regText, ver(print("103_6"))));
    EXPECT_FALSE(match(regText, ver(print("104_1"))));
    EXPECT_FALSE(match(regText, ver(print("107_2"))));
}

// A template carries the generation that was current when it was made. After a switch to the other
// generation it still matches 103_2.
TEST_F(EngineTemplates, TemplatesAreMadeInTheCurrentGeneration) {
    for (const char* generation : {"9", "10"}) {
        SCOPED_TRACE(generation);
        engine.setFPEngineVersion(generation);
        const std::string text = reg(print("103_1"));
        const Template t = TemplateForms::decodeText(text);
        EXPECT_EQ(generationText(t.generation), generation);
        // Both generations are read and matched whatever the current one is.
        engine.setFPEngineVersion(std::string(generation) == "9" ? "10" : "9");
        EXPECT_TRUE(match(text, ver(print("103_2"))));
    }
}

// Converting text to a value and back gives the same text, and the value equals LastTemplateValue.
TEST_F(EngineTemplates, ConversionsRoundTrip) {
    engine.setFPEngineVersion("10");
    const std::string text = reg(print("103_1"));
    const TemplateValue value = engine.TextToTemplate(text);
    EXPECT_EQ(engine.TemplateToText(value), text);
    EXPECT_EQ(engine.LastTemplateValue(), value);

    // The compressed form is smaller than the full value, yet TemplateToText reads it and the
    // result still matches 103_2.
    const TemplateValue compact = engine.CompressTemplateText(text);
    EXPECT_LT(compact.size(), value.size());
    // A compressed value is a template value too; it still matches its finger.
    const std::string fromCompact = engine.TemplateToText(compact);
    EXPECT_TRUE(match(fromCompact, ver(print("103_2"))));

    // The card form is not empty, at most 406 bytes in this test, and converts back to text that
    // matches.
    const TemplateValue card = engine.TextToCardTemplate(text);
    EXPECT_FALSE(card.empty());
    EXPECT_LE(card.size(), 406u);
    const std::string fromCard = engine.CardTemplateToText(card);
    EXPECT_FALSE(fromCard.empty());
    EXPECT_TRUE(match(fromCard, ver(print("103_2"))));
}

TEST_F(EngineTemplates, OneCaptureAgainstManyStoredTemplatesDecidesAsSeparateComparisons) {
    // One verification template kept between calls gives every stored template the decision of
    // the symmetric score, whichever of the pair is the smaller (and so the probe); another
    // capture in between, or a damaged one, changes nothing for the next.
    std::vector<std::string> stored;
    for (const char* name : {"101_1", "101_3", "102_1", "103_1", "104_2", "101_5", "105_1"})
        stored.push_back(reg(print(name)));
    const std::string capture = ver(print("101_2"));
    const std::string other = ver(print("103_4"));
    // Gives the decision one comparison would make on its own: the symmetric score of the two
    // feature sets against kDefaultMatchThreshold.
    const auto expected = [](const std::string& regText, const std::string& verText) {
        const float score =
            matchScore(decodeTemplateText(regText).features, decodeTemplateText(verText).features);
        return score >= kDefaultMatchThreshold;
    };
    int asProbe = 0;
    // For each stored template, the calls with the kept capture are interleaved with another
    // capture and a damaged string. The kept capture must get the same result before and after
    // them.
    for (const std::string& regText : stored) {
        SCOPED_TRACE(regText.substr(0, 16));
        asProbe += comparesAsProbe(decodeTemplateText(capture).features,
                                   decodeTemplateText(regText).features);
        EXPECT_EQ(match(regText, capture), expected(regText, capture));
        EXPECT_EQ(match(regText, other), expected(regText, other));
        EXPECT_ANY_THROW(match(regText, "damaged"));
        EXPECT_EQ(match(regText, capture), expected(regText, capture));
    }
    // Both roles were taken by the kept capture.
    EXPECT_GT(asProbe, 0);
    EXPECT_LT(asProbe, static_cast<int>(stored.size()));
    // The capture is finger 101, so it matches 101_1 and not 102_1.
    EXPECT_TRUE(match(stored[0], capture));
    EXPECT_FALSE(match(stored[2], capture));
}

// An enrollment keeps its other presses as views; a capture that one of them accepts matches,
// whatever the features beside them say, and learning keeps the views.
TEST_F(EngineTemplates, ARegistrationMatchesThroughAnyOfItsViews) {
    // 104_1 alone rejects the 103_6 capture. Given views of 107_2 and 103_1, the match comes
    // through the 103_1 view, while 105_1 still fails.
    const std::string capture = ver(print("103_6"));
    Template registration = decodeTemplateText(reg(print("104_1")));
    ASSERT_FALSE(match(TemplateForms::toText(registration), capture));
    registration.views = {decodeTemplateText(reg(print("107_2"))).features,
                          decodeTemplateText(reg(print("103_1"))).features};
    const std::string withViews = TemplateForms::toText(registration);
    EXPECT_TRUE(match(withViews, capture));
    EXPECT_FALSE(match(withViews, ver(print("105_1"))));
    // The compressed and card forms keep the features alone.
    EXPECT_FALSE(match(engine.TemplateToText(engine.CompressTemplateText(withViews)), capture));

    // Learning on a registration with one view from 103_4 matches 103_2 and changes it. It still
    // keeps one view with as many minutiae as before.
    Template own = decodeTemplateText(reg(print("103_1")));
    own.views = {decodeTemplateText(reg(print("103_4"))).features};
    std::string learned = TemplateForms::toText(own);
    bool changed = false;
    ASSERT_TRUE(engine.MatchTemplateStrings(learned, ver(print("103_2")), true, changed));
    ASSERT_TRUE(changed);
    const Template after = decodeTemplateText(learned);
    ASSERT_EQ(after.views.size(), 1u);
    EXPECT_EQ(after.views[0].minutiae.size(), own.views[0].minutiae.size());
}

// A match with learning rewrites the text in place and sets changed, and the rewritten text still
// matches 103_6.
TEST_F(EngineTemplates, LearningUpdatesTheRegistrationOnlyOnAMatch) {
    std::string regText = reg(print("103_1"));
    const std::string original = regText;
    bool changed = false;
    ASSERT_TRUE(engine.MatchTemplateStrings(regText, ver(print("103_2")), true, changed));
    EXPECT_TRUE(changed);
    EXPECT_NE(regText, original);
    // The learned template still reads and still knows its finger.
    EXPECT_TRUE(match(regText, ver(print("103_6"))));

    std::string untouched = original;
    // Without a match, learning leaves the text untouched and changed comes back false.
    EXPECT_FALSE(engine.MatchTemplateStrings(untouched, ver(print("108_1")), true, changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(untouched, original);
}

TEST_F(EngineTemplates, MalformedTemplateStringsGiveClearErrors) {
    // flipped turns the middle character into 'A', or into 'B' when it already was 'A', so it
    // always differs from good.
    const std::string good = reg(print("101_1"));
    std::string flipped = good;
    flipped[good.size() / 2] = flipped[good.size() / 2] == 'A' ? 'B' : 'A';
    // Each malformed text goes through seven entry points. Every message must hold the case's
    // word, the two match calls must say which side was bad, and the registration copy must stay
    // as it was.
    const struct {
        const char* name;
        std::string text;
        const char* says;
    } cases[] = {
        {"empty", "", "empty"},
        {"blank", "  \n", "empty"},
        {"not base64", "!!!!", "Base64"},
        {"base64 of nothing", "YWJj", "damaged"},
        {"truncated", good.substr(0, good.size() / 2), "Template"},
        {"one character changed", flipped, "damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string regCopy = c.text;
        bool changed = false;
        std::string t;
        TemplateValue v;
        int score = 0, rank = 0;
        // A new buffer in each case gives the add and identify calls a valid handle, so their
        // errors come from the text.
        const int handle = engine.CreateFPCacheDB();
        const std::vector<std::string> errors = {
            errorOf([&] { engine.TextToTemplate(c.text); }),
            errorOf([&] { engine.CompressTemplateText(c.text); }),
            errorOf([&] { v = engine.TextToCardTemplate(c.text); }),
            errorOf([&] { engine.MatchTemplateStrings(regCopy, good, false, changed); }),
            errorOf([&] {
                std::string r = good;
                engine.MatchTemplateStrings(r, c.text, false, changed);
            }),
            errorOf([&] { engine.AddRegTemplateStrToFPCacheDB(handle, 1, c.text); }),
            errorOf([&] { engine.IdentificationFromStrInFPCacheDB(handle, c.text, score, rank); }),
        };
        for (const std::string& e : errors) EXPECT_NE(e.find(c.says), std::string::npos) << e;
        EXPECT_NE(errors[3].find("Registration template: "), std::string::npos) << errors[3];
        EXPECT_NE(errors[4].find("Verification template: "), std::string::npos) << errors[4];
        EXPECT_EQ(regCopy, c.text);
    }
    // Damaged values.
    TemplateValue value = engine.TextToTemplate(good);
    // One bit flipped in the middle of a full value, an empty card value and three arbitrary bytes
    // all read as damaged.
    value[value.size() / 2] ^= 0x40;
    std::string t;
    EXPECT_NE(errorOf([&] { engine.TemplateToText(value); }).find("damaged"), std::string::npos);
    EXPECT_NE(errorOf([&] { t = engine.CardTemplateToText({}); }).find("damaged"),
              std::string::npos);
    EXPECT_NE(errorOf([&] {
                  engine.TemplateToText({1, 2, 3});
              }).find("damaged"),
              std::string::npos);
}

// All three image entry points give the same kind of message. It names the file when the file is
// missing or unreadable, says "small" for 20 x 20, "resolution" for 50 and -3, and "No image file"
// for an empty path.
TEST_F(EngineTemplates, MalformedImagesGiveClearErrors) {
    const std::string garbage = (temp / "garbage.png").string();
    std::ofstream(garbage) << "this is not a picture";
    const std::string tiny = (temp / "tiny.png").string();
    QImage small(20, 20, QImage::Format_Grayscale8);
    small.fill(128);
    ASSERT_TRUE(small.save(QString::fromStdString(tiny)));
    const struct {
        std::string file;
        int dpi;
        const char* says;
    } cases[] = {
        {(temp / "missing.tif").string(), 0, "missing.tif"},
        {garbage, 0, "garbage.png"},
        {tiny, 0, "small"},
        {print("101_1"), 50, "resolution"},
        {print("101_1"), -3, "resolution"},
        {"", 0, "No image file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + " " + std::to_string(c.dpi));
        EXPECT_NE(errorOf([&] { engine.AddImageFromFile(c.file, c.dpi); }).find(c.says),
                  std::string::npos);
        EXPECT_NE(errorOf([&] { engine.RegTemplateFromImageFile(c.file, c.dpi); }).find(c.says),
                  std::string::npos);
        EXPECT_NE(errorOf([&] { engine.VerTemplateFromImageFile(c.file, c.dpi); }).find(c.says),
                  std::string::npos);
    }
}

// A blank image yields no template and LastTemplateAsText stays empty, yet the engine keeps the
// blank as its latest image.
TEST_F(EngineTemplates, APoorImageGivesNoTemplate) {
    const std::string blank = (temp / "blank.png").string();
    QImage white(300, 300, QImage::Format_Grayscale8);
    white.fill(255);
    ASSERT_TRUE(white.save(QString::fromStdString(blank)));
    EXPECT_FALSE(engine.RegTemplateFromImageFile(blank, 500).has_value());
    EXPECT_FALSE(engine.VerTemplateFromImageFile(blank, 500).has_value());
    EXPECT_EQ(engine.LastTemplateAsText(), "");
    // The image is still the latest one.
    EXPECT_EQ(engine.lastImage().width, 300);
}

// A registration from a file during a one-press enrollment ends the enrollment and keeps the count
// at 1.
TEST_F(EngineTemplates, RegistrationFromAFileEndsTheEnrollment) {
    engine.setEnrollCount(1);
    engine.StartEnrollment();
    EXPECT_TRUE(engine.IsRegister());
    EXPECT_EQ(engine.EnrollIndex(), 1);
    EXPECT_TRUE(engine.RegTemplateFromImageFile(print("106_1"), 500).has_value());
    EXPECT_FALSE(engine.IsRegister());
    EXPECT_EQ(engine.EnrollCount(), 1);
}

TEST_F(EngineTemplates, SavesTheLatestImageInFilesAViewerOpens) {
    // Before any image exists, saving throws "no fingerprint image" and creates no file.
    EXPECT_NE(errorOf([&] {
                  engine.SaveImageAsBitmap((temp / "none.bmp").string());
              }).find("no fingerprint image"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(temp / "none.bmp"));

    reg(print("101_1"));
    const GrayImage& image = engine.lastImage();
    const struct {
        const char* name;
        const char* format;
        void (FPEngine::*save)(const std::string&);
    } cases[] = {{"finger.bmp", "BMP", &FPEngine::SaveImageAsBitmap},
                 {"finger.jpg", "JPEG", &FPEngine::SaveImageAsJpeg}};
    // Each file is read back with its format named and must have the image's size. It is then
    // sampled on a 7-pixel grid.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = (temp / c.name).string();
        (engine.*c.save)(file);
        QImage back;
        ASSERT_TRUE(back.load(QString::fromStdString(file), c.format));
        EXPECT_EQ(back.width(), image.width);
        EXPECT_EQ(back.height(), image.height);
        // Same picture: compare a dark and a light spot loosely (JPEG is lossy).
        const QImage grey = back.convertToFormat(QImage::Format_Grayscale8);
        long diff = 0;
        for (int y = 0; y < image.height; y += 7)
            for (int x = 0; x < image.width; x += 7)
                diff += std::abs(int(grey.pixelColor(x, y).red()) - int(image.at(x, y)));
        // For 288 x 384 the grid has 42 x 55 = 2310 samples, and their mean absolute difference
        // must stay under 8 grey levels.
        EXPECT_LT(diff / ((image.width / 7 + 1) * (image.height / 7 + 1)), 8);
        // A missing folder makes both savers throw "Cannot write".
        const std::string unwritable = (temp / "no-such-folder" / c.name).string();
        EXPECT_NE(errorOf([&] { (engine.*c.save)(unwritable); }).find("Cannot write"),
                  std::string::npos);
    }
}

// Traced: 38 x 50, centred in the 100-wide rectangle at x 10, leaves (100 - 38) / 2 = 31 on each
// side, so the picture spans about x 41 to 79. Point (15, 35) lies left of it, (60, 35) inside it,
// and (60, 5) above y 10.
TEST_F(EngineTemplates, DrawsTheLatestImageIntoTheRectangle) {
    QImage canvas(200, 100, QImage::Format_RGB32);
    canvas.fill(Qt::red);
    {
        QPainter painter(&canvas);
        engine.DrawImage(&painter, 10, 10, 100, 50);  // no image yet: nothing happens
    }
    EXPECT_EQ(canvas.pixelColor(60, 35), QColor(Qt::red));
    reg(print("101_1"));  // 288 x 384: fits 100 x 50 as 38 x 50, centred
    {
        QPainter painter(&canvas);
        engine.DrawImage(&painter, 10, 10, 100, 50);
    }
    EXPECT_EQ(canvas.pixelColor(15, 35), QColor(Qt::red));  // beside the picture
    EXPECT_EQ(canvas.pixelColor(60, 5), QColor(Qt::red));   // above the rectangle
    const QColor inside = canvas.pixelColor(60, 35);
    EXPECT_EQ(inside.red(), inside.green());  // grey
    // A null painter throws EngineError.
    EXPECT_THROW(engine.DrawImage(nullptr, 0, 0, 10, 10), EngineError);
}

// SaveTemplateToFile returns the number of bytes written, and the file holds the value byte for
// byte. A missing folder or an empty name throws.
TEST_F(EngineTemplates, SavesTemplateFiles) {
    const TemplateValue value = engine.TextToTemplate(reg(print("101_1")));
    const std::string file = (temp / "Lumo.tpl").string();
    EXPECT_EQ(engine.SaveTemplateToFile(file, value), static_cast<int>(value.size()));
    std::ifstream in(file, std::ios::binary);
    const TemplateValue back((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    EXPECT_EQ(back, value);
    EXPECT_THROW(engine.SaveTemplateToFile((temp / "none" / "x.tpl").string(), value), EngineError);
    EXPECT_THROW(engine.SaveTemplateToFile("", value), EngineError);
}

// --- identification buffers -------------------------------------------------------------------

TEST_F(EngineTemplates, BufferHandlesAndStatuses) {
    // Two buffers get different handles. Adding the same id twice is accepted, and the second add
    // returns 2.
    const int a = engine.CreateFPCacheDB();
    const int b = engine.CreateFPCacheDB();
    EXPECT_NE(a, b);
    const std::string t1 = reg(print("101_1"));
    EXPECT_EQ(engine.AddRegTemplateStrToFPCacheDB(a, 7, t1), 1);
    EXPECT_EQ(engine.AddRegTemplateStrToFPCacheDB(a, 7, t1), 2);
    int score = -5, rank = -5;
    // An empty buffer returns -1 and sets rank to 0.
    EXPECT_EQ(engine.IdentificationFromStrInFPCacheDB(b, t1, score, rank), -1);  // b is empty
    EXPECT_EQ(rank, 0);
    // A second print of finger 101 finds id 7 with a score of at least 10, at rank 1.
    EXPECT_EQ(engine.IdentificationFromStrInFPCacheDB(a, ver(print("101_2")), score, rank), 7);
    EXPECT_GE(score, 10);
    EXPECT_EQ(rank, 1);
    // Threshold is the score to reach however small the buffer.
    const int genuineScore = score;
    // With Threshold one above that score, the same probe returns -1, while the score is still
    // reported.
    engine.setThreshold(genuineScore + 1);
    EXPECT_EQ(engine.IdentificationFromStrInFPCacheDB(a, ver(print("101_2")), score, rank), -1);
    EXPECT_EQ(score, genuineScore);
    engine.setThreshold(10);
    // The first removal of id 7 returns 1 and a second returns 0.
    EXPECT_EQ(engine.RemoveTemplateFromFPCacheDB(a, 7), 1);
    EXPECT_EQ(engine.RemoveTemplateFromFPCacheDB(a, 7), 0);
    engine.ReleaseFPCacheDB(a);
    // A released handle and handles never made (0, -1, 99) give exactly "Unknown cache handle N"
    // from every call. The check comes before any template text is read, since "junk" gets the
    // same message.
    for (int handle : {a, 0, -1, 99}) {
        SCOPED_TRACE(handle);
        const std::string says = "Unknown cache handle " + std::to_string(handle);
        EXPECT_EQ(errorOf([&] { engine.AddRegTemplateStrToFPCacheDB(handle, 1, t1); }), says);
        EXPECT_EQ(errorOf([&] { engine.AddRegTemplateStrToFPCacheDB(handle, 1, "junk"); }), says);
        EXPECT_EQ(errorOf([&] { engine.RemoveTemplateFromFPCacheDB(handle, 1); }), says);
        EXPECT_EQ(
            errorOf([&] { engine.IdentificationFromStrInFPCacheDB(handle, t1, score, rank); }),
            says);
        EXPECT_EQ(errorOf([&] { engine.ReleaseFPCacheDB(handle); }), says);
    }
    // A new handle is greater than any handed out before.
    EXPECT_GT(engine.CreateFPCacheDB(), b);  // handles are not reused
}

// The buffer holds 1000 synthetic Gen9 fingers under ids 0 to 999, made from seeds 5000 + id. It
// also holds seven real prints under 10000 + finger, registered in generation 10.
TEST_F(EngineTemplates, IdentifiesTheRightFingerAmongAThousand) {
    using lumo::engine::synth::SyntheticFeatures;
    const int handle = engine.CreateFPCacheDB();
    for (int id = 0; id < 1000; ++id) {
        const Template t{TemplateGeneration::Gen9, SyntheticFeatures::finger(5000 + id), {}};
        ASSERT_EQ(engine.AddRegTemplateStrToFPCacheDB(handle, id, TemplateForms::toText(t)), 1);
    }
    // Real prints among the synthetic ones.
    engine.setFPEngineVersion("10");
    for (int finger = 101; finger <= 107; ++finger) {
        ASSERT_EQ(engine.AddRegTemplateStrToFPCacheDB(handle, 10000 + finger,
                                                      reg(print(std::to_string(finger) + "_1"))),
                  1);
    }
    int score = 0, rank = 0;
    // Each probe is a clean impression (partialChance 0) of a stored synthetic finger, seeded 77 +
    // id and written as Gen10, so the lookup crosses generations.
    for (int id : {3, 537, 999}) {
        SCOPED_TRACE(id);
        lumo::engine::synth::FeatureImpressionParameters gentle;  // a clean second press
        gentle.partialChance = 0;
        const FeatureSet probe =
            SyntheticFeatures::impression(SyntheticFeatures::finger(5000 + id), 77 + id, gentle);
        const std::string probeText = TemplateForms::toText({TemplateGeneration::Gen10, probe, {}});
        EXPECT_EQ(engine.IdentificationFromStrInFPCacheDB(handle, probeText, score, rank), id);
        EXPECT_GE(score, 10);
        EXPECT_GT(rank, 0);
    }
    for (const char* name : {"103_6", "107_6"}) {
        SCOPED_TRACE(name);
        // std::stoi stops at the underscore, so "103_6" expects id 10103.
        EXPECT_EQ(engine.IdentificationFromStrInFPCacheDB(handle, ver(print(name)), score, rank),
                  10000 + std::stoi(name));
    }
    // A finger that is not stored.
    EXPECT_EQ(engine.IdentificationFromStrInFPCacheDB(handle, ver(print("109_2")), score, rank),
              -1);
    // Finger 109 is not stored, so the result is -1 with a best score below 10.
    EXPECT_LT(score, 10);
}

}  // namespace
