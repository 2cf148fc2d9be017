#pragma once
// The simulated board's control socket speaks lines: one request of blank-separated words,
// then data lines and a last line "ok" or "error: <reason>".

#include <filesystem>
#include <string_view>

inline constexpr std::string_view kControlReplyOk = "ok";
inline constexpr std::string_view kControlReplyErrorPrefix = "error: ";
inline constexpr size_t kControlRequestMaxBytes = 4096;

inline std::filesystem::path ControlSocketPath(const std::filesystem::path& root)
{
    return root / "run" / "simctl.sock";
}
