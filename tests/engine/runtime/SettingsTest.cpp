// The engine's settings in the registry layer: names, defaults, letter case and blanks, and
// an engine that reads them when it starts and at every card operation.
#include <cstdlib>
#include <fstream>

#include "RuntimeTestSupport.h"
#include "engine/card/SimulatedCard.h"
#include "engine/sensor/SensorFeed.h"
#include "engine/sensor/VirtualSensor.h"
#include "platform/registry/Registry.h"
#include "tests/support/registry/TempRegistry.h"

using namespace lumo::engine;
using namespace lumo::test;
namespace registry = lumo::registry;

namespace {

// set writes a string value under SOFTWARE\FPEngine in the LocalMachine root. Each test has its
// own TempRegistry and TempFolder.
class Settings : public ::testing::Test {
protected:
    void SetUp() override { ensureGuiApplication(); }
    void set(const std::string& name, const std::string& value) {
        registry::writeValue(registry::Root::LocalMachine, "SOFTWARE\\FPEngine", name, value);
    }

    TempFolder temp;
    lumo::test::TempRegistry registry;
};

// With no values written, every setting has its default, and the feed folder is
// defaultFeedFolder().
TEST_F(Settings, DefaultsNeedNoRegistry) {
    const EngineSettings s = EngineSettings::fromRegistry();
    EXPECT_EQ(s.sensor, "auto");
    EXPECT_EQ(s.cardModule, "auto");
    EXPECT_EQ(s.sensorFeed, "");
    EXPECT_EQ(s.sensorSN, "");
    EXPECT_EQ(s.cardDump, "");
    EXPECT_EQ(s.cardReader, "");
    EXPECT_EQ(s.feedFolder(), defaultFeedFolder());
}

// Names are matched without letter case, so "sensorfeed" works. Every value is trimmed; Sensor and
// CardModule are also lowercased, while SensorSN and CardReader keep their case.
TEST_F(Settings, ValuesAreReadByTheirNames) {
    set("Sensor", "  NoDriver ");
    set("sensorfeed", (temp / "feed").string());
    set("SensorSN", "SN 7 ");
    set("CardModule", "None");
    set("CardDump", (temp / "a card.mfd").string());
    set("CardReader", " ACS ACR122U ");
    const EngineSettings s = EngineSettings::fromRegistry();
    EXPECT_EQ(s.sensor, "nodriver");
    EXPECT_EQ(s.feedFolder(), temp / "feed");
    EXPECT_EQ(s.sensorSN, "SN 7");
    EXPECT_EQ(s.cardModule, "none");
    EXPECT_EQ(s.cardDump, (temp / "a card.mfd").string());
    EXPECT_EQ(s.cardReader, "ACS ACR122U");  // letter case kept: it names a reader
    set("Sensor", "");
    // An empty Sensor value counts as absent and gives "auto".
    EXPECT_EQ(EngineSettings::fromRegistry().sensor, "auto");
}

// A missing or empty SensorIndex is 0, and a trimmed decimal count is accepted. A negative, a
// word, trailing characters or a number too large all throw EngineError naming SensorIndex.
TEST_F(Settings, SensorIndexIsACountFromZero) {
    EXPECT_EQ(EngineSettings::fromRegistry().sensorIndex, 0);
    const struct {
        const char* value;
        int index;  // -1: refused
    } cases[] = {{" 2 ", 2}, {"0", 0},           {"", 0}, {"-1", -1}, {"two", -1},
                 {"1x", -1}, {"99999999999", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        set("SensorIndex", c.value);
        if (c.index >= 0) {
            EXPECT_EQ(EngineSettings::fromRegistry().sensorIndex, c.index);
        } else {
            try {
                EngineSettings::fromRegistry();
                ADD_FAILURE() << "no error";
            } catch (const EngineError& e) {
                EXPECT_NE(std::string(e.what()).find("SensorIndex"), std::string::npos) << e.what();
            }
        }
    }
}

// A default-built engine reads the registry at every StartEngine. "none" gives code 2; after the
// values change, the next call starts the virtual sensor with serial REG-1 and the new feed.
TEST_F(Settings, TheEngineFollowsTheRegistry) {
    FPEngine engine;  // settings from the registry layer
    set("Sensor", "none");
    EXPECT_EQ(engine.StartEngine(), 2);
    set("Sensor", "virtual");
    set("SensorFeed", (temp / "feed").string());
    set("SensorSN", "REG-1");
    EXPECT_EQ(engine.StartEngine(), 0);
    EXPECT_EQ(engine.SensorSN(), "REG-1");
    ASSERT_NE(engine.virtualSensor(), nullptr);
    EXPECT_EQ(engine.virtualSensor()->feedFolder(), temp / "feed");

    // The card on the reader is whatever CardDump names at the moment of the call.
    std::vector<std::uint8_t> info(16, 0), serial(128, 0);
    // No CardDump value is set yet, so the card request fails.
    EXPECT_FALSE(engine.CardRequest(0, 0, 0x26, 0, info, serial));
    const auto dump = SimulatedCard({1, 2, 3, 4}).dump();
    const auto file = temp / "card.mfd";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(dump.data()), 1024);
    set("CardDump", file.string());
    // The dump written afterwards is read at this call; serial[3] holds 4, the fourth byte the
    // simulated card was made with.
    EXPECT_TRUE(engine.CardRequest(0, 0, 0x26, 0, info, serial));
    EXPECT_EQ(serial[3], 4);
    set("CardModule", "none");
    std::vector<std::uint8_t> module(128, 0);
    // CardModule is also read at the call, and "none" makes the query fail.
    EXPECT_FALSE(engine.QueryCardModule(0, 0, module));
}

}  // namespace
