/*
 * Turns the firmware's paths into paths to open. BoardPath supplies the active board and its root;
 * BoardPathFor does the mapping from its arguments alone.
 */
#include "platform/board_path.h"

#include <cstdlib>

namespace fs = std::filesystem;

const fs::path& SimulatedRoot()
{
    // Fixed at the first call, so a later change of working directory does not move the root.
    static const fs::path root = [] {
        const char* fromEnvironment = std::getenv("SCOPE_ROOT");
        fs::path chosen = (fromEnvironment && *fromEnvironment) ? fs::path(fromEnvironment) : fs::path("simroot");
        std::error_code error;
        fs::path absolute = fs::absolute(chosen, error);
        return (error ? chosen : absolute).lexically_normal();
    }();
    return root;
}

std::string BoardPathFor(BoardKind kind, const fs::path& root, std::string_view path)
{
    if (kind == BoardKind::Device || path.empty() || path.front() != '/')
        return std::string(path);
    // Must come before the general mapping, which would give dev/null under the root.
    if (path == "/dev/null")
        return (root / "run" / "console").string();
    // Normalising keeps "/dev/../../etc" from leaving the root.
    fs::path inside = fs::path(path).lexically_normal().relative_path();
    // The leading slash had to go, since joining an absolute path would replace the root:
    // "/dev/ttymxc1" becomes "dev/ttymxc1" below it.
    return (root / inside).string();
}

std::string BoardPath(std::string_view path)
{
    const BoardKind kind = ActiveBoardKind();
    return BoardPathFor(kind, kind == BoardKind::Simulated ? SimulatedRoot() : fs::path(), path);
}
