// The folder that the session file, the history and atomic replacement open for a file's path.

#include "util/ParentFolder.h"

#include <gtest/gtest.h>

namespace vorpa {
namespace {

TEST(ParentFolder, NamesTheFolderAFileLiesIn) {
    struct Case {
        const char* path;
        const char* folder;
    };
    const Case cases[] = {
        {"a/b/c.db", "a/b"},
        {"/home/u/.local/state/vorpa/cli-session", "/home/u/.local/state/vorpa"},
        {"/c", "/"},
        {"/", "/"},
        {"c.db", "."},  // a bare name lies in the working folder
        {"", "."},
        {"./c.db", "."},
        {"a/b/", "a/b"},
        {"a//c", "a"},
        {"../c", ".."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parentFolder(c.path), c.folder) << '"' << c.path << '"';
    }
}

}  // namespace
}  // namespace vorpa
