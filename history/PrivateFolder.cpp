/*
 * Creates a private folder or file and reports what is wrong with it as a PrivacyCheck. Both make
 * functions pass an item that already exists to the matching check function, which reads its type,
 * owner and mode but changes nothing: wrong rights are reported, not repaired.
 */
#include "history/PrivateFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "util/ParentFolder.h"
#include "util/PrivateFile.h"

namespace vorpa {
namespace {

// The program's one trust rule for private folders and files (util/PrivateFile.h).
PrivacyCheck judge(const struct stat& info, const std::string& path, TrustRule rule) {
    if (ruleProblem(info, rule).empty()) {
        return {};
    }
    // A different owner is told first, even when the mode is too open as well.
    return {info.st_uid != ::geteuid() ? PrivacyFault::NotOwnedByUser : PrivacyFault::OpenToOthers,
            path};
}

// mkdir -p with 0700 for each folder made; existing folders above are left as they are.
bool makeFolders(const std::string& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) {
        return S_ISDIR(info.st_mode);
    }
    const std::string parent = parentFolder(folder);
    if (parent != folder && !makeFolders(parent)) {
        return false;
    }
    // EEXIST counts as made, since another process may create the folder between the stat and this
    // call; makePrivateFolder then checks what lies at the final path.
    return ::mkdir(folder.c_str(), S_IRWXU) == 0 || errno == EEXIST;
}

}  // namespace

PrivacyCheck checkPrivateFolder(const std::string& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        return {};
    }
    if (!S_ISDIR(info.st_mode)) {
        return {PrivacyFault::NotAFolder, folder};
    }
    return judge(info, folder, kPrivateFolder);
}

PrivacyCheck makePrivateFolder(const std::string& folder) {
    if (folder.empty() || !makeFolders(folder)) {
        struct stat info {};
        // Tells a path taken by something else from a folder that could not be created, for
        // example for want of rights in its parent.
        if (!folder.empty() && ::stat(folder.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
            return {PrivacyFault::NotAFolder, folder};
        }
        return {PrivacyFault::CannotMake, folder};
    }
    return checkPrivateFolder(folder);
}

PrivacyCheck checkPrivateFile(const std::string& file) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0) {
        return {};
    }
    if (!S_ISREG(info.st_mode)) {
        return {PrivacyFault::NotARegularFile, file};
    }
    return judge(info, file, kPrivateFile);
}

PrivacyCheck makePrivateFile(const std::string& file) {
    // O_EXCL fails if anything is there, even a dangling link, so the fchmod below touches only a
    // file made by this call.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd >= 0) {
        // The umask may have taken a right away, never added one; 0600 either way.
        ::fchmod(fd, S_IRUSR | S_IWUSR);
        ::close(fd);
        return {};
    }
    if (errno == EEXIST) {
        return checkPrivateFile(file);
    }
    return {PrivacyFault::CannotMake, file};
}

}  // namespace vorpa
