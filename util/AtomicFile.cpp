#include "util/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>
#include <utility>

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

FileReplacement::FileReplacement(const std::string& path, const ReplaceOptions& options)
    : options_(options) {
    const std::filesystem::path target(path);
    name_ = target.filename().string();
    ownFolder_ =
        FileDescriptor(::open(parentFolder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!ownFolder_.valid()) {
        error_ = lastError();
        return;
    }
    folderFd_ = ownFolder_.get();
    begin();
}

FileReplacement::FileReplacement(int folderFd, std::string name, const ReplaceOptions& options)
    : folderFd_(folderFd), name_(std::move(name)), options_(options) {
    begin();
}

FileReplacement::~FileReplacement() {
    if (!committed_) {
        discard();
    }
}

void FileReplacement::begin() {
    if (name_.empty() || name_.find('/') != std::string::npos) {
        error_ = std::make_error_code(std::errc::invalid_argument);
        return;
    }
    // A file that is to take another's attributes starts private, so nobody else reads it
    // half-written under the wrong owner.
    file_ =
        createTemporary(folderFd_, name_, options_.keep ? 0600 : options_.createMode, tempName_);
    if (!file_.valid()) {
        error_ = lastError();
        tempName_.clear();
    }
}

void FileReplacement::discard() {
    file_.close();
    if (!tempName_.empty()) {
        ::unlinkat(folderFd_, tempName_.c_str(), 0);
        tempName_.clear();
    }
}

bool FileReplacement::write(std::string_view part) {
    if (error_ || committed_) {
        return false;
    }
    if (!writeAll(file_.get(), part)) {
        error_ = lastError();
        discard();
        return false;
    }
    return true;
}

std::error_code FileReplacement::commit() {
    if (error_ || committed_) {
        return error_ ? error_ : std::make_error_code(std::errc::bad_file_descriptor);
    }
    bool ok = (!options_.keep || takeAttributes(file_.get(), *options_.keep)) &&
              ::fsync(file_.get()) == 0;
    std::error_code error = ok ? std::error_code() : lastError();
    if (!file_.close() && ok) {
        ok = false;
        error = lastError();
    }
    if (ok && ::renameat(folderFd_, tempName_.c_str(), folderFd_, name_.c_str()) != 0) {
        ok = false;
        error = lastError();
    }
    if (!ok) {
        error_ = error;
        discard();
        return error_;
    }
    committed_ = true;
    tempName_.clear();
    // The rename reaches the disk with the folder's entry. A file system that cannot flush a
    // folder (EINVAL) has nothing more to do.
    if (::fsync(folderFd_) != 0 && errno != EINVAL) {
        error_ = lastError();
    }
    return error_;
}

std::error_code replaceFileAt(int folderFd, const std::string& name, std::string_view content,
                              const ReplaceOptions& options) {
    FileReplacement file(folderFd, name, options);
    file.write(content);
    return file.commit();
}

std::error_code replaceFile(const std::string& path, std::string_view content,
                            const ReplaceOptions& options) {
    FileReplacement file(path, options);
    file.write(content);
    return file.commit();
}

}  // namespace vorpa
