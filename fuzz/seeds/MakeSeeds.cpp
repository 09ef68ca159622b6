// fuzz_seeds SOURCE_DIR OUT_DIR: writes a seed corpus for every fuzz target into OUT_DIR/NAME,
// made with the project's own writers from synthetic fingers, and copies the sample files of
// the source tree that are small enough to be good seeds. Each seed is an input as the target
// takes it (some targets read a few parameter bytes first).
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "control/card/CardRecord.h"
#include "engine/card/SimulatedCard.h"
#include "engine/synth/SyntheticFeatures.h"
#include "engine/template/Base64.h"
#include "engine/template/TemplateForms.h"

namespace fs = std::filesystem;
using namespace lumo::engine;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Root of every target folder; main sets it before any seed is written.
fs::path g_out;

// Creates the target folder on each call and truncates any file of the same name, so a later seed
// with a repeated name replaces the earlier one.
void seed(const std::string& target, const std::string& name, const Bytes& bytes) {
    const fs::path dir = g_out / target;
    fs::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void seed(const std::string& target, const std::string& name, const std::string& text) {
    seed(target, name, Bytes(text.begin(), text.end()));
}

Bytes file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Concatenation, used to put a target's leading parameter bytes in front of a payload, as in
// Bytes{0} + record.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes text(const std::string& s) { return {s.begin(), s.end()}; }

// A few synthetic fingers, small and large, in both generations.
std::vector<Template> templates() {
    // Seeds 1 to 4 each make a different finger; odd seeds give Gen10 templates and even seeds
    // give Gen9. Seeds 3 and 4 are cut to 12 minutiae for small inputs. An enrolled template with
    // views and an empty one follow, six in all.
    std::vector<Template> out;
    for (std::uint64_t seed = 1; seed <= 4; ++seed) {
        Template t;
        t.features =
            synth::SyntheticFeatures::impression(synth::SyntheticFeatures::finger(seed), seed * 7);
        t.generation = seed % 2 ? TemplateGeneration::Gen10 : TemplateGeneration::Gen9;
        if (seed > 2 && t.features.minutiae.size() > 12) t.features.minutiae.resize(12);
        out.push_back(t);
    }
    // A registration with two of the presses it was made from as views.
    Template enrolled;
    enrolled.generation = TemplateGeneration::Gen9;
    const auto finger = synth::SyntheticFeatures::finger(5);
    // All three presses come from finger 5: press 1 becomes the features, and presses 2 and 3
    // become the views.
    for (std::uint64_t press = 1; press <= 3; ++press) {
        FeatureSet f = synth::SyntheticFeatures::impression(finger, press);
        if (f.minutiae.size() > 12) f.minutiae.resize(12);
        if (press == 1)
            enrolled.features = f;
        else
            enrolled.views.push_back(f);
    }
    out.push_back(enrolled);
    // Only the size is set, so this template carries no minutiae.
    Template empty;
    empty.features.width = 300;
    empty.features.height = 400;
    out.push_back(empty);
    return out;
}

// Two prints in the raw layout of the template_match target (fuzz/targets/TemplateMatch.cpp).
Bytes matchInput(const FeatureSet& a, const FeatureSet& b) {
    auto u16 = [](Bytes& out, int v) {
        out.push_back(static_cast<std::uint8_t>(v & 0xff));
        out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xff));
    };
    // The first byte counts the first print's minutiae, capped at 255, which tells the target
    // where the first print ends; the second print takes every entry after it. Only the first
    // print's size is written.
    Bytes out{static_cast<std::uint8_t>(std::min<std::size_t>(a.minutiae.size(), 255))};
    u16(out, a.width);
    u16(out, a.height);
    for (const FeatureSet* f : {&a, &b})
        for (std::size_t i = 0; i < f->minutiae.size() && (f == &b || i < 255); ++i) {
            const Minutia& m = f->minutiae[i];
            u16(out, m.x);
            u16(out, m.y);
            // The angle becomes 256 steps per turn: pi/2 gives 64, 2 pi rounds to 256 and masks to
            // 0, and -pi/2 gives -64, which masks to 192.
            out.push_back(static_cast<std::uint8_t>(
                static_cast<int>(std::lround(m.angle / (2 * std::numbers::pi_v<float>)*256)) &
                0xff));
            // The type goes in the low two bits and the quality, scaled from 0..100 to 0..63, in
            // the upper six: quality 50 gives 3150/100 = 31, shifted to 124.
            out.push_back(static_cast<std::uint8_t>((static_cast<int>(m.type) & 3) |
                                                    ((m.quality * 63 / 100) << 2)));
        }
    return out;
}

void templateSeeds(const fs::path& source) {
    const auto all = templates();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::string n = "synthetic" + std::to_string(i);
        const Template& t = all[i];
        // j starts at i, so each pair, a template with itself included, is written once: six
        // templates give 21 match seeds.
        for (std::size_t j = i; j < all.size(); ++j)
            seed("template_match", n + "-" + std::to_string(j),
                 matchInput(t.features, all[j].features));
        seed("template_text", n + ".txt", TemplateForms::toText(t));
        // decodeText accepts the Base64 of any binary form, so the compact form is seeded here as
        // text as well.
        seed("template_text", n + "-compact.txt", base64Encode(TemplateForms::toCompact(t)));
        seed("template_bytes", n + ".tpl", TemplateForms::toBytes(t));
        seed("template_compact", n + ".lz", TemplateForms::toCompact(t));
        seed("template_compact", n + ".card", TemplateForms::toCard(t));
        seed("iso19794", n + ".fmr", Bytes{0} + TemplateForms::toIso19794(t));
        const Bytes record = TemplateForms::toCard(t);
        // The record is built for user id 42 in the extended layout; the prefix 1, 0x2A, 0, 0, 0
        // carries the flag byte and then 42 as a little-endian 32-bit value.
        const auto extendedRecord = lumo::card::BuildCardRecord(record, 42, true);
        seed("card_record", n + "-extended",
             Bytes{1, 0x2A, 0, 0, 0} +
                 Bytes(extendedRecord.bytes.begin(), extendedRecord.bytes.end()));
        const auto shortRecord = lumo::card::BuildCardRecord(record, 7, false);
        seed("card_record", n + "-short",
             Bytes{0, 7, 0, 0, 0} +
                 Bytes(shortRecord.bytes.begin(), shortRecord.bytes.begin() + shortRecord.length));
    }
    const fs::path samples = source / "tests/data/templates";
    // directory_iterator throws if the sample folder is missing. Files with other extensions are
    // skipped.
    for (const auto& entry : fs::directory_iterator(samples)) {
        const std::string ext = entry.path().extension().string();
        const std::string name = entry.path().filename().string();
        const Bytes bytes = file(entry.path());
        if (ext == ".txt") seed("template_text", name, bytes);
        if (ext == ".tpl") seed("template_bytes", name, bytes);
        if (ext == ".lz" || ext == ".card") seed("template_compact", name, bytes);
        if (ext == ".fmr") seed("iso19794", name, Bytes{0} + bytes);
    }
}

void imageSeeds() {
    // A small ridge-like pattern; resolutions of a scanner and of an image editor.
    QImage image(96, 80, QImage::Format_Grayscale8);
    // A diagonal ramp: each pixel value is (9x + 5y) mod 256.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(
                x, y, qRgb((x * 9 + y * 5) % 256, (x * 9 + y * 5) % 256, (x * 9 + y * 5) % 256));
    const QImage colour = image.convertToFormat(QImage::Format_ARGB32);
    for (const char* format : {"png", "bmp", "jpg", "tiff"}) {
        for (int dpi : {500, 72}) {
            // BMP is written from the ARGB32 copy; every other format is written from the
            // greyscale image.
            QImage tagged = std::string(format) == "bmp" ? colour : image;
            // Dots per inch become dots per metre, rounded: 500 gives 19685 and 72 gives 2835.
            tagged.setDotsPerMeterX(static_cast<int>(dpi / 0.0254 + 0.5));
            tagged.setDotsPerMeterY(static_cast<int>(dpi / 0.0254 + 0.5));
            QByteArray data;
            QBuffer buffer(&data);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, format);
            if (!writer.write(tagged)) continue;  // a format without its plugin
            seed("image", std::string(format) + "-" + std::to_string(dpi),
                 Bytes{0} + Bytes(data.begin(), data.end()));
        }
    }
    std::string pgm = "P5\n64 64\n255\n";
    // A binary greyscale map of 64x64 bytes; i*7 wraps modulo 256 when cast to char.
    for (int i = 0; i < 64 * 64; ++i) pgm += static_cast<char>(i * 7);
    seed("image", "p5.pgm", Bytes{2} + text(pgm));
    std::string plain = "P2\n# plain\n64 64\n65535\n";
    // A plain-text map with 16 samples per line; the largest sample, 4095*13 = 53235, lies within
    // the declared maximum of 65535.
    for (int i = 0; i < 64 * 64; ++i)
        plain += std::to_string(i * 13 % 65536) + (i % 16 == 15 ? "\n" : " ");
    seed("image", "p2.pgm", Bytes{3} + text(plain));
}

void cardSeeds() {
    SimulatedCard fresh;
    seed("card_dump", "fresh.mfd", Bytes{3, 0} + fresh.dump());
    // The same fresh dump, with different leading bytes and 16 bytes of 0xEE appended after it.
    seed("card_dump", "fresh-file.mfd", Bytes{5, 1} + fresh.dump() + Bytes(16, 0xEE));
    // A card holding a record, with sector keys changed the way the card operations set them.
    SimulatedCard written;
    // Entry 2 is seed 3: a Gen10 template cut to 12 minutiae, which keeps the card template short.
    const Bytes tpl = TemplateForms::toCard(templates()[2]);
    const auto record = lumo::card::BuildCardRecord(tpl, 12345, true);
    const auto& order = lumo::card::DataBlockOrder();
    // The record is copied 16 bytes per block into the blocks that DataBlockOrder lists, so it
    // must hold at least kDataBlockCount * 16 bytes.
    for (int i = 0; i < lumo::card::kDataBlockCount; ++i) {
        SimulatedCard::Block block{};
        std::copy_n(record.bytes.begin() + i * 16, 16, block.begin());
        written.setBlock(order[i], block);
    }
    SimulatedCard::Block trailer = written.block(7);
    // Block 7 is read back first, so only its first six bytes change (to A0..A5) and the rest of
    // the trailer is kept.
    for (int k = 0; k < 6; ++k) trailer[k] = static_cast<std::uint8_t>(0xA0 + k);
    written.setBlock(7, trailer);
    seed("card_dump", "record.mfd", Bytes{7, 1} + written.dump());
}

void textSeeds(const fs::path& source) {
    // A missing language file opens a failed stream, which reads as empty, so the result is an
    // empty seed rather than an error.
    for (const char* name : {"lumo.en", "lumo.chs"})
        seed("mem_ini", name, file(source / "control/resources/languages" / name));
    seed("mem_ini", "small.ini",
         std::string("; comment\r\n[Main]\r\nCaption = Lumo \r\nCount=0x1F\r\n[main]\r\nx=1\r\n"));
    // UTF-16 little-endian: the byte-order mark FF FE, then each ASCII character followed by a
    // zero byte.
    Bytes utf16 = {0xFF, 0xFE};
    for (char c : std::string("[A]\r\nb=c\r\n"))
        utf16.push_back(static_cast<std::uint8_t>(c)), utf16.push_back(0);
    seed("mem_ini", "utf16.ini", utf16);

    for (const char* name : {"lumo.en", "lumo.spa"})
        seed("language_escapes", name, file(source / "control/resources/languages" / name));
    seed("language_escapes", "every-kind",
         std::string("tab\\t quote\\\" hex\\x41 \\x octal\\101\\7 other\\q end\\"));
    seed("language_escapes", "too-large", std::string("\\400"));

    seed("ini_file", "english",
         text("Main\x01"
              "Caption\x01"
              "\"Kestrel\" \x01") +
             file(source / "app/resources/English.ini"));
    seed("ini_file", "new-section", text("New\x01Key\x01  padded  \x01[Old]\nKey='quoted'\n"));

    seed("registry_hive", "lumo",
         text("SOFTWARE\\Lumo\\Settings\x01"
              "Language\x01"
              "en\x01"
              "[SOFTWARE\\Lumo]\n@=default\nPath=C:\\Program Files\\Lumo\n"
              "[SOFTWARE\\Lumo\\Settings]\nMulti=line\\nbreak\n\\[Odd\\=name=1\n"
              "; comment\n[software\\lumo]\nLater=1\n"));
    seed("registry_hive", "empty",
         text("CLSID\\{00000000-0000-0000-0000-000000000000}\x01\x01value\x01"));

    seed("wave", "Acquired.wav", file(source / "control/resources/sounds/Acquired.wav"));

    for (const char* line :
         {"get Version", "put Language 2", "call Enroll \"a \\\"quoted\\\" word\" 3 true",
          "call SetTemplate hex:00ff10 \"0100000000\"", "  # a comment",
          "call Verify 1 false hex:", "put Caption \"\""})
        seed("lumoctl_statement",
             std::string("statement") + std::to_string(std::hash<std::string>{}(line) % 10000),
             std::string(line));

    // Each text is seeded under modes 0, 1 and 2 in the first byte, with a single quote and
    // SQL-like punctuation in the text.
    for (int mode = 0; mode < 3; ++mode) {
        seed("search_statement", "keyword" + std::to_string(mode),
             Bytes{static_cast<std::uint8_t>(mode)} + text(" O'Brien "));
        seed("search_statement", "quotes" + std::to_string(mode),
             Bytes{static_cast<std::uint8_t>(mode)} + text("x' OR 1=1; --"));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seeds SOURCE_DIR OUT_DIR\n");
        return 2;
    }
    const fs::path source = argv[1];
    // Set before any writer runs, because every seed call builds its path from g_out.
    g_out = argv[2];
    templateSeeds(source);
    imageSeeds();
    cardSeeds();
    textSeeds(source);
    return 0;
}
