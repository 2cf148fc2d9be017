#pragma once

#include <filesystem>

// Runs scopeapp on the simulated board under root until SIGTERM or SIGINT; the exit status.
int RunOnSimulatedBoard(const std::filesystem::path& root);

// Runs scopeapp on the device until SIGTERM or SIGINT; the exit status.
int RunOnDevice();
