// Replacing a file whole or not at all: the new text goes to a fresh file beside the target (same
// folder, created exclusively, never an existing file), is written in full and synced to the disk,
// and only then renamed over the target. On any failure (a full disk, a file size limit, a folder
// that is missing or read-only) the old file stays byte for byte as it was and the fresh file is
// removed again; the fault carries the system's reason ("No space left on device", "File too
// large", "Read-only file system", "No such file or directory").
//
// Only regular files are replaced: a target that exists and is no regular file (a folder, a FIFO,
// a device, a socket) is refused without being opened, so nothing here can wait on a FIFO without
// reader or write into a device. A symbolic link to a regular file is followed: the file it points
// to is replaced and the link stays a link. A replaced file keeps its permission bits; a new one
// gets those a newly created file gets (0666 less the umask).
//
// A size limit on files (RLIMIT_FSIZE) kills a process by SIGXFSZ unless the program ignores that
// signal; the programs do, so that the write fails with "File too large" instead.
//
// Thread rule: no shared state; callable from any thread. It may wait on the disk: keep it off the
// window thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

struct FileReplacementFault {
    // Opening: the fresh file could not be made beside the target, or the target is no regular
    // file. Writing: the text could not be written, synced or put in the target's place.
    enum class Stage { Opening, Writing };
    Stage stage = Stage::Opening;
    std::string reason;
};

// Creates a new, empty file beside target (a resolved path) under a name no file has yet
// (".<name>.<unique>.new"), open for writing: its descriptor, with its name in name; or -1 with
// errno set.
int CreateFileBeside(const std::string& target, std::string& name);

// Makes text the whole content of the file at path. Nothing on success.
std::optional<FileReplacementFault> ReplaceFile(const std::string& path, std::string_view text);

}  // namespace orvane
