#include "util/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>

#include "util/FileDescriptor.h"
#include "util/ParentFolder.h"

namespace vorpa {
namespace {

std::error_code lastError() {
    return {errno, std::generic_category()};
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = EIO;
            }
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Makes a new file beside `name`; its name is random so that two writers never share one, and
// O_EXCL makes sure it is nobody else's file or link. Sets `tempName`.
FileDescriptor createTemporary(int folderFd, const std::string& name, mode_t mode,
                               std::string& tempName) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        tempName = "." + name + ".tmp";
        for (unsigned word = random(), i = 0; i < 8; ++i, word >>= 4) {
            tempName += kHex[word & 0xF];
        }
        const int fd = ::openat(folderFd, tempName.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            return FileDescriptor(fd);
        }
    }
    return FileDescriptor(-1);
}

// Gives the open file the owner, group and mode it is to keep. The owner first: a change of
// owner may clear the set-id bits of the mode.
bool takeAttributes(int fd, const FileAttributes& keep) {
    struct stat fresh {};
    if (::fstat(fd, &fresh) != 0) {
        return false;
    }
    if ((fresh.st_uid != keep.owner || fresh.st_gid != keep.group) &&
        ::fchown(fd, keep.owner, keep.group) != 0) {
        return false;
    }
    return ::fchmod(fd, keep.mode) == 0;
}

}  // namespace

std::error_code replaceFileAt(int folderFd, const std::string& name, std::string_view content,
                              const ReplaceOptions& options) {
    if (name.empty() || name.find('/') != std::string::npos) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    std::string tempName;
    // A file that is to take another's attributes starts private, so nobody else reads it
    // half-written under the wrong owner.
    FileDescriptor fd =
        createTemporary(folderFd, name, options.keep ? 0600 : options.createMode, tempName);
    if (!fd.valid()) {
        return lastError();
    }
    bool ok = writeAll(fd.get(), content) &&
              (!options.keep || takeAttributes(fd.get(), *options.keep)) && ::fsync(fd.get()) == 0;
    std::error_code error = ok ? std::error_code() : lastError();
    if (!fd.close() && ok) {
        ok = false;
        error = lastError();
    }
    if (ok && ::renameat(folderFd, tempName.c_str(), folderFd, name.c_str()) != 0) {
        ok = false;
        error = lastError();
    }
    if (!ok) {
        ::unlinkat(folderFd, tempName.c_str(), 0);
        return error;
    }
    // The rename reaches the disk with the folder's entry. A file system that cannot flush a
    // folder (EINVAL) has nothing more to do.
    if (::fsync(folderFd) != 0 && errno != EINVAL) {
        return lastError();
    }
    return {};
}

std::error_code replaceFile(const std::string& path, std::string_view content,
                            const ReplaceOptions& options) {
    const std::filesystem::path target(path);
    const std::string name = target.filename().string();
    const FileDescriptor folderFd(
        ::open(parentFolder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd.valid()) {
        return lastError();
    }
    return replaceFileAt(folderFd.get(), name, content, options);
}

}  // namespace vorpa
