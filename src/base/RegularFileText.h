// Reading a whole regular file of bounded size. Anything else in the file's place (a folder, a
// FIFO, a device, a socket) is refused: it is looked at first and not opened at all, and should it
// take the file's place between the look and the open, the open does not wait (a FIFO without
// writer) and the descriptor is looked at again before a byte is read. Every read fault carries
// the system's reason, so that a disk that fails ("Input/output error") is never mistaken for an
// empty file.
//
// Thread rule: no shared state; callable from any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace orvane {

struct RegularFileText {
    std::string text;  // the whole file, when neither fault nor tooLarge
    // Why the file was not read: the system's reason ("No such file or directory", "Input/output
    // error") or what stands there instead ("a folder, not a regular file", "not a regular file").
    std::optional<std::string> fault;
    // The file holds more than the limit (it may have grown since it was looked at).
    bool tooLarge = false;

    bool Ok() const { return !fault && !tooLarge; }
};

RegularFileText ReadRegularFile(const std::string& path, std::size_t maxBytes);

}  // namespace orvane
