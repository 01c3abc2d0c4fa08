#include "handover.h"

#include <array>
#include <span>

#include "app_window.h"
#include "path.h"
#include "probe.h"
#include "sha256.h"

namespace zelvo {
namespace {

bool is_absolute(std::string_view path, char separator) {
    if (separator == '/') return path.starts_with('/');
    return (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) || path.starts_with("\\\\");
}

std::string data_folder(const Platform& platform, char& separator) {
#ifdef _WIN32
    separator = '\\';
    return windows_local_app_dir(platform);
#else
    separator = '/';
    return posix_local_app_dir(platform);
#endif
}

}  // namespace

std::string key_file_path(const Platform& platform) {
    char separator = '/';
    std::string folder = data_folder(platform, separator);
    if (!is_absolute(folder, separator)) return {};
    return join_path(separator, {folder, key_file_name});
}

std::optional<std::string> load_key(const Platform& platform) {
    const std::string path = key_file_path(platform);
    std::string key;
    if (path.empty() || platform.read_private_file(path, key) || key.size() != key_size) return std::nullopt;
    return key;
}

std::optional<std::string> load_or_create_key(Platform& platform) {
    if (auto key = load_key(platform)) return key;
    const std::string path = key_file_path(platform);
    if (path.empty()) return std::nullopt;
    char separator = '/';
    (void)platform.create_folders(data_folder(platform, separator), 0700);
    std::string key(key_size, '\0');
    if (platform.random_bytes(std::span(reinterpret_cast<unsigned char*>(key.data()), key.size()))) {
        return std::nullopt;
    }
    std::error_code error = platform.create_private_file(path, key);
    if (error == std::errc::file_exists) return load_key(platform);  // another start was first
    if (error) return std::nullopt;
    return key;
}

std::optional<std::string> fresh_nonce(Platform& platform) {
    std::array<unsigned char, nonce_size> bytes{};
    if (platform.random_bytes(bytes)) return std::nullopt;
    return to_hex(bytes);
}

bool is_proof_answer(std::string_view response_head, std::string_view key, std::string_view nonce) {
    std::optional<std::string_view> proof = field_of_200_answer(response_head, proof_header);
    return proof && equal_in_constant_time(*proof, proof_for(key, nonce));
}

bool proves_key(Platform& platform, std::uint16_t port, std::chrono::milliseconds timeout, std::string_view key) {
    std::optional<std::string> nonce = fresh_nonce(platform);
    if (!nonce) return false;
    std::optional<std::string> head = fetch_head(port, std::string(proof_path) + "?" + *nonce, timeout);
    return head && is_proof_answer(*head, key, *nonce);
}

}  // namespace zelvo
