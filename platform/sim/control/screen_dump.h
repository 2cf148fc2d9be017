#pragma once
// The simulated board's view of its screen: the page on show, read from run/fb0 with plain
// file reads, so it needs no lock against the thread that composes and answers even while
// that thread is stopped.

#include <filesystem>
#include <string>

#include "platform/sim/devices/framebuffer_config.h"

class ControlSocket;

inline constexpr char kScreenDumpUsage[] = "screen ABSOLUTE-PATH.png";

// Writes the 800 x 480 page on show as an 8-bit RGB PNG.
bool WriteScreenPng(const std::filesystem::path& root, const SimFramebufferConfig& config,
                    const std::filesystem::path& png, std::string& error);

// "screen PATH" writes the page on show; "fb" answers "yoffset=... pans=... vsyncs=...".
void RegisterFramebufferControl(ControlSocket& control, const std::filesystem::path& root,
                                const SimFramebufferConfig& config);
