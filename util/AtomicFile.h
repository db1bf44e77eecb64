#pragma once

// Replacing a whole file so that a reader sees either the old file or the new one, never half of
// one, and the new one stays after a crash once the call has returned.

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "util/FileDescriptor.h"

namespace vorpa {

// Owner, group and permission bits of a file.
struct FileAttributes {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;

    static FileAttributes of(const struct stat& info) {
        return {info.st_uid, info.st_gid, static_cast<mode_t>(info.st_mode & 07777)};
    }
};

struct ReplaceOptions {
    // The permission bits of the new file, less the umask.
    mode_t createMode = 0644;
    // Given: the new file takes this owner, group and mode instead (those of the file it
    // replaces). When this user may not give a file that owner or group, nothing is replaced.
    std::optional<FileAttributes> keep;
};

// Writes `content` to a new file beside `path` (same folder, a fresh random name), flushes it to
// the disk, renames it over `path` and flushes the folder so that the rename lasts too. A link at
// `path` is itself replaced, never the file it names. On failure `path` is as it was, no
// temporary file is left, and the error says why.
std::error_code replaceFile(const std::string& path, std::string_view content,
                            const ReplaceOptions& options = {});

// The same for the file `name` (a name without a slash) in the open folder `folderFd`, so that a
// folder checked once is the one written to.
std::error_code replaceFileAt(int folderFd, const std::string& name, std::string_view content,
                              const ReplaceOptions& options = {});

// replaceFile for content that comes in parts (an export of many rows): the parts go to the new
// file as they come, and commit() puts it in place. Dropped before commit(), or after anything
// failed, it leaves `path` as it was and no temporary file.
class FileReplacement {
  public:
    // Begins the new file beside `path`; error() says when it could not.
    explicit FileReplacement(const std::string& path, const ReplaceOptions& options = {});
    // The same for the file `name` in the open folder `folderFd`, which must stay open until
    // the replacement is committed or dropped.
    FileReplacement(int folderFd, std::string name, const ReplaceOptions& options = {});
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Adds `part` to the new file; false once anything has failed.
    bool write(std::string_view part);
    // Flushes the new file to the disk, renames it over the old one and flushes the folder.
    std::error_code commit();
    // Why the replacement failed; empty while all is well.
    std::error_code error() const { return error_; }

  private:
    void begin();
    void discard();

    FileDescriptor ownFolder_;  // the folder opened here, when given by path
    int folderFd_ = -1;
    std::string name_;
    std::string tempName_;
    ReplaceOptions options_;
    FileDescriptor file_;
    std::error_code error_;
    bool committed_ = false;
};

}  // namespace vorpa
