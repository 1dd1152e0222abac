#include "core/files/output_folder.h"

#include <filesystem>
#include <system_error>

#include "core/wording/export_texts.h"

namespace tessaron {

std::string PrepareOutputFolder(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (std::filesystem::is_directory(folder)) return {};
    // Where the system gives no reason, something that is no folder holds
    // the name.
    return CannotCreateFolderLine(folder, ec ? ec.message() : std::string("a file of that name is in the way"));
}

}  // namespace tessaron
