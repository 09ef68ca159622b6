// EngineSettings: the engine's settings in the registry layer, key
// HKEY_LOCAL_MACHINE\SOFTWARE\FPEngine. Every value is optional; a missing or empty one takes
// its default, so an installation needs none of them.
//
//   Sensor      "auto" (default: the first real scanner that gives images when one is
//               connected, else the virtual sensor), "virtual", "none" (no scanner),
//               "nodriver" (driver missing), "libfprint" (a real scanner that gives images,
//               none connected = no scanner; a build without libfprint reports a missing driver)
//   SensorIndex which of the connected image-giving scanners "libfprint" opens, counted from 0
//               (default 0); a value that is not a number is an error
//   SensorFeed  the virtual sensor's feed folder (default: see defaultFeedFolder())
//   SensorSN    the serial number the virtual sensor reports
//   CardModule  "auto" (default: a PC/SC reader when one is attached and CardDump is empty,
//               else the simulated reader), "simulated", "none", "pcsc" (a contactless reader
//               through PC/SC; in a build without pcsc-lite: no module)
//   CardDump    the dump file lying on the simulated reader (empty or missing file: no card)
//   CardReader  the PC/SC reader to use, its full name or the start of it (letter case aside);
//               empty: the first reader with a card on it, else the first reader
//   ScannerWindow  the virtual scanner window (tools/lumoscanner), a process of its own that
//               shows sample fingers to press, the sensor's lights and the simulated card:
//               "auto" (default) starts it when the virtual sensor opens on a real display
//               (not the offscreen or minimal Qt platform), "show" starts it also then,
//               "hide" or "off" never; see ScannerWindowStarter.h
//   ScannerGallery the folder of sample finger images the window shows (default: "fingers" in
//               the working folder): one subfolder per finger, named after it
//   CardShelf   the folder of card dumps (*.mfd) the window offers (default: "cards" in the
//               working folder)
//
// Values are compared without regard to letter case and surrounding blanks. Reading never
// fails for a missing registry file; a registry that cannot be read throws RegistryError, a
// SensorIndex that is not a number from 0 throws EngineError.
// Plain value type; any thread.
#pragma once

#include <filesystem>
#include <string>

namespace lumo::engine {

struct EngineSettings {
    static constexpr const char* kRegistryKey = "SOFTWARE\\FPEngine";

    std::string sensor = "auto";
    std::string sensorFeed;
    std::string sensorSN;
    int sensorIndex = 0;
    std::string cardModule = "auto";
    std::string cardDump;
    std::string cardReader;
    std::string scannerWindow = "auto";
    std::string scannerGallery;
    std::string cardShelf;

    static EngineSettings fromRegistry();

    // SensorFeed when set, else the default feed folder.
    std::filesystem::path feedFolder() const;
    // ScannerGallery and CardShelf as absolute paths (relative ones from the working folder).
    std::filesystem::path galleryFolder() const;
    std::filesystem::path cardShelfFolder() const;
};

}  // namespace lumo::engine
