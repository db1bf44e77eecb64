#pragma once

// The history holds SMS and codes: its folder and file belong to the user alone, by the
// program's trust rules for private folders and files (util/PrivateFile.h): a folder of the
// user's own that nobody else may write, a regular file of the user's own that nobody else may
// read or write.

#include <string>

namespace vorpa {

enum class PrivacyFault {
    None,
    NotOwnedByUser,   // another user owns it
    OpenToOthers,     // group or others may write it (a file: read or write it)
    NotAFolder,       // the folder path names something else
    NotARegularFile,  // the file path names a folder, link, FIFO, device...
    CannotMake,       // the folder or file could not be made
};

struct PrivacyCheck {
    PrivacyFault fault = PrivacyFault::None;
    std::string path;  // what the fault is about
    bool ok() const { return fault == PrivacyFault::None; }
};

// Makes `folder` and any missing folder above it, readable by the user alone (0700), and checks
// that `folder` (after symbolic links) is a folder of the user's own that nobody else may write.
PrivacyCheck makePrivateFolder(const std::string& folder);

// Checks an existing `folder` as makePrivateFolder does; a missing folder is fine (None).
PrivacyCheck checkPrivateFolder(const std::string& folder);

// Checks `file` itself (a symbolic link is not followed and is refused): a regular file of the
// user's own that nobody else may read or write. A missing file is fine (None).
PrivacyCheck checkPrivateFile(const std::string& file);

// Creates `file` empty with mode 0600 unless it exists; never follows a symbolic link there.
PrivacyCheck makePrivateFile(const std::string& file);

}  // namespace vorpa
