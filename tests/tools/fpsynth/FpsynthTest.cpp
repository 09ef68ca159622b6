/*
 * Tests the fpsynth tool in two ways: parseSynthOptions is called directly for option values,
 * defaults and rejected input, and the built binary is run as a child process to check the files
 * it writes. runFpsynth starts the binary from LUMO_BIN_DIR and returns its exit code, or -1 when
 * it times out or does not exit normally. digestOf hashes a whole file with SHA-256, so outputs of
 * separate runs can be compared byte for byte.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <stdexcept>

#include "SynthOptions.h"

namespace {

// Every option is given once with a value other than its default; the second parse, with only the
// required --out, then pins down the defaults.
TEST(SynthOptions, ParsesEveryOption) {
    const SynthOptions o = parseSynthOptions(
        {"--out", "d", "--fingers", "3", "--impressions", "2", "--seed", "9", "--size", "300x200",
         "--masters", "--jobs", "2", "--first", "101", "--sensor", "swipe", "--dpi", "569"});
    EXPECT_EQ(o.outDir, "d");
    EXPECT_EQ(o.fingers, 3);
    EXPECT_EQ(o.impressions, 2);
    EXPECT_EQ(o.seed, 9u);
    EXPECT_EQ(o.width, 300);
    EXPECT_EQ(o.height, 200);
    EXPECT_TRUE(o.masters);
    EXPECT_EQ(o.jobs, 2);
    EXPECT_EQ(o.first, 101);
    EXPECT_EQ(o.sensor, "swipe");
    EXPECT_EQ(o.dpi, 569);
    const SynthOptions d = parseSynthOptions({"--out", "d"});
    EXPECT_EQ(d.fingers, 10);
    EXPECT_EQ(d.impressions, 8);
    EXPECT_EQ(d.first, 1);
    EXPECT_EQ(d.sensor, "optical");
    EXPECT_EQ(d.dpi, 500);
}

TEST(SynthOptions, RejectsBadArguments) {
    // Each list must throw std::invalid_argument. The cases are: no arguments, no --out, --out
    // without a value, zero fingers, a non-number, a negative count, a size without x or without a
    // height, a size of 10x10, an unknown option, --first 0, an unknown sensor and a dpi of 200.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--fingers", "2"},
        {"--out"},
        {"--out", "d", "--fingers", "0"},
        {"--out", "d", "--fingers", "two"},
        {"--out", "d", "--impressions", "-1"},
        {"--out", "d", "--size", "300"},
        {"--out", "d", "--size", "10x10"},
        {"--out", "d", "--size", "300x"},
        {"--out", "d", "--bogus"},
        {"--out", "d", "--first", "0"},
        {"--out", "d", "--sensor", "ultrasonic"},
        {"--out", "d", "--dpi", "200"},
    };
    for (const auto& args : cases) {
        // Names the argument list of a failing case in the test output.
        SCOPED_TRACE(testing::PrintToString(args));
        EXPECT_THROW(parseSynthOptions(args), std::invalid_argument);
    }
}

// Returns an empty array when the file cannot be opened, so a missing file does not abort the
// comparison.
QByteArray digestOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

int runFpsynth(const QStringList& args) {
    QProcess p;
    p.start(QString(LUMO_BIN_DIR) + "/fpsynth", args);
    // Waits at most 120000 ms, which is two minutes. A timeout or a crash gives -1, which keeps it
    // apart from the tool's own exit codes such as 2.
    if (!p.waitForFinished(120000)) return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The tool writes FINGER_IMPRESSION.png and .json, the same seed gives the same files, and
// finger 2 does not depend on how many fingers are asked for nor on the first one.
TEST(Fpsynth, WritesImpressionsAndGroundTruthDeterministically) {
    QTemporaryDir a, b;
    // Run a asks for 2 fingers with 2 impressions each, and run b for 3 fingers with 1 impression
    // on 2 jobs. Both use seed 4, so file 2_1 exists in both runs and can be compared.
    ASSERT_EQ(runFpsynth({"--out", a.path(), "--fingers", "2", "--impressions", "2", "--seed", "4",
                          "--size", "200x240"}),
              0);
    ASSERT_EQ(runFpsynth({"--out", b.path(), "--fingers", "3", "--impressions", "1", "--seed", "4",
                          "--size", "200x240", "--jobs", "2"}),
              0);
    for (const char* name : {"1_1", "1_2", "2_1", "2_2"}) {
        SCOPED_TRACE(name);
        const QString png = QDir(a.path()).filePath(QString(name) + ".png");
        const QImage image(png);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(200, 240));
        EXPECT_TRUE(image.isGrayscale());
        // Dots per metre times 0.0254 gives dots per inch, so about 19685 per metre is 500 dpi,
        // the default dpi.
        EXPECT_NEAR(image.dotsPerMeterX() * 0.0254, 500, 0.5);
        QFile json(QDir(a.path()).filePath(QString(name) + ".json"));
        ASSERT_TRUE(json.open(QIODevice::ReadOnly));
        const QJsonObject o = QJsonDocument::fromJson(json.readAll()).object();
        EXPECT_EQ(o["image"].toString(), QString(name) + ".png");
        EXPECT_TRUE(o["minutiae"].isArray());
    }
    // The same seed must give the same bytes for finger 2, even with a different finger count and
    // job count.
    EXPECT_EQ(digestOf(QDir(a.path()).filePath("2_1.png")),
              digestOf(QDir(b.path()).filePath("2_1.png")));
    EXPECT_EQ(digestOf(QDir(a.path()).filePath("2_1.json")),
              digestOf(QDir(b.path()).filePath("2_1.json")));
    // Run b asked for one impression, so 3_1 is written and 3_2 is not.
    EXPECT_TRUE(QFile::exists(QDir(b.path()).filePath("3_1.png")));
    EXPECT_FALSE(QFile::exists(QDir(b.path()).filePath("3_2.png")));
    QTemporaryDir c;
    // Run c starts numbering at finger 2 with one finger. Its 2_1 must equal run a's, and no 1_1
    // may be written.
    ASSERT_EQ(runFpsynth({"--out", c.path(), "--first", "2", "--fingers", "1", "--impressions", "1",
                          "--seed", "4", "--size", "200x240"}),
              0);
    EXPECT_EQ(digestOf(QDir(a.path()).filePath("2_1.png")),
              digestOf(QDir(c.path()).filePath("2_1.png")));
    EXPECT_FALSE(QFile::exists(QDir(c.path()).filePath("1_1.png")));
}

TEST(Fpsynth, BadArgumentsExitWithUsage) {
    // Without --out the tool exits with 2, the usage code, while --help exits with 0.
    EXPECT_EQ(runFpsynth({"--fingers", "2"}), 2);
    EXPECT_EQ(runFpsynth({"--help"}), 0);
}

}  // namespace
