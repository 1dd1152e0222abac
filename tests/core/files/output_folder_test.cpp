#include "core/files/output_folder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "support/bytes.h"

namespace tessaron {
namespace {

using testing::ScratchDir;

// A missing folder is made with its parents, one that is there is taken as
// it is; a file where the folder or a parent should be is named with the
// system's reason, and left as it was.
TEST(PrepareOutputFolder, MakesTheFolderOrSaysWhyNot) {
    ScratchDir dir;
    testing::WriteBytes(dir.File("file"), testing::Bytes{7});
    const std::string notAFolder = std::strerror(ENOTDIR);
    const struct {
        std::string Folder;
        std::string Problem;
    } cases[] = {
        {dir.File("a/b/c"), ""},
        {dir.File("a/b/c"), ""},  // there already
        {dir.File("file"), "cannot create folder " + dir.File("file") + ": " + notAFolder},
        {dir.File("file/sub"), "cannot create folder " + dir.File("file/sub") + ": " + notAFolder},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PrepareOutputFolder(c.Folder), c.Problem) << c.Folder;
        EXPECT_EQ(std::filesystem::is_directory(c.Folder), c.Problem.empty()) << c.Folder;
    }
    EXPECT_EQ(testing::ReadBytes(dir.File("file")), testing::Bytes{7});
}

}  // namespace
}  // namespace tessaron
