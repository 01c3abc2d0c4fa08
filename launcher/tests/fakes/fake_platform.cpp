#include "fakes/fake_platform.h"

namespace zelvo::testing {

std::optional<std::string> FakePlatform::env(std::string_view name) const {
    auto it = variables.find(std::string(name));
    if (it == variables.end() || it->second.empty()) return std::nullopt;
    return it->second;
}

std::error_code FakePlatform::path_status(const std::string& path, PathStatus& status) const {
    status = {};
    if (failing_paths.count(path)) return std::make_error_code(std::errc::permission_denied);
    auto it = paths.find(path);
    if (it != paths.end()) status = it->second;
    return {};
}

// The real walk over a folder primitive on the map.
std::error_code FakePlatform::create_folders(const std::string& path, unsigned mode) {
    created.push_back({path, mode});
    if (fail_folders) return std::make_error_code(std::errc::permission_denied);
    return create_each_level(path, separator, [this](const std::string& folder) -> std::error_code {
        if (refused_folders.count(folder)) return std::make_error_code(std::errc::permission_denied);
        auto it = paths.find(folder);
        if (it != paths.end()) {
            return it->second.kind == PathKind::directory ? std::error_code{}
                                                          : std::make_error_code(std::errc::not_a_directory);
        }
        add_folder(folder);
        made.push_back(folder);
        return {};
    });
}

std::error_code FakePlatform::start_process(const std::string& program, const std::vector<std::string>& args,
                                            bool search_path) {
    started.push_back({program, args, search_path});
    if (fail_start) return std::make_error_code(std::errc::no_such_file_or_directory);
    return {};
}

}  // namespace zelvo::testing
