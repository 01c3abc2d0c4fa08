// Fixed addresses, paths and the identity of this release. Everything the page
// stores lives under the origin of the app address, so none of these may change
// from release to release (the identity value aside).
#pragma once

#include <cstdint>
#include <string_view>

namespace zelvo {

inline constexpr std::string_view listen_host = "127.0.0.1";
inline constexpr std::uint16_t listen_port = 38421;
inline constexpr std::string_view app_address = "http://127.0.0.1:38421/?v=21";
inline constexpr std::string_view identity_path = "/__zelvo_identity";
inline constexpr std::string_view alive_path = "/__zelvo_alive";
inline constexpr std::string_view identity_header = "X-Zelvo-App";

#if defined(_WIN32)
inline constexpr std::string_view identity_value = "ZELVO_LIGHT_2_1_WINDOWS";
#elif defined(__APPLE__)
inline constexpr std::string_view identity_value = "ZELVO_LIGHT_2_1_MACOS64";
#else
inline constexpr std::string_view identity_value = "ZELVO_LIGHT_2_1_LINUX64";
#endif
static_assert(identity_value.size() == 23, "the probe compares all 23 characters");

}  // namespace zelvo
