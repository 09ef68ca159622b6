// Reading files that must be plain files: images, card dumps, registry and INI files, sound
// files, press files of the virtual sensor.
//
// A FIFO, a device or a folder where a file is expected is refused at once, never waited on:
// the file is opened without blocking and examined (fstat) before the first byte is read.
// Every read has a size cap chosen by the caller, checked before any buffer of that size is
// made and again while reading (the file may grow meanwhile).
//
//   auto read = lumo::platform::readRegularFile(path, 64 << 20);
//   if (!read) throw MyError("Cannot read " + path.string() + ": " + read.reason());
//   use(read.bytes);
//
// Stateless; any thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace lumo::platform {

enum class FileReadStatus {
    Ok,
    Missing,     // no such file (or a part of the path is no folder)
    NotRegular,  // a FIFO, device, socket or folder
    TooLarge,    // more bytes than the caller's cap
    Failed,      // open or read failed otherwise (errorNumber says why)
};

struct FileRead {
    FileReadStatus status = FileReadStatus::Failed;
    int errorNumber = 0;  // errno of a failed open or read
    std::string bytes;    // the whole file when status is Ok, else empty

    explicit operator bool() const { return status == FileReadStatus::Ok; }
    // A short English reason for a failure: "not a regular file", "larger than 1024 bytes",
    // "No such file or directory"...
    std::string reason(std::size_t maxBytes = 0) const;
};

// The whole file, at most maxBytes of it.
FileRead readRegularFile(const std::filesystem::path& path, std::size_t maxBytes);

// True when the path names a regular file (after symbolic links). Never opens it, so a FIFO is
// not waited on; for readers that open the file themselves (Qt image readers). A file swapped
// between this check and the open is not caught: prefer readRegularFile.
bool isRegularFile(const std::filesystem::path& path);

}  // namespace lumo::platform
