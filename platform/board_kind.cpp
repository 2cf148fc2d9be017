/*
 * Settles once per process which board the program runs on: the compile target gives the default
 * and SCOPE_BOARD overrides it.
 */
#include "platform/board_kind.h"

#include <cstdio>
#include <cstdlib>

// Matching is exact, so "Device" is unknown; kind is then left untouched.
bool ParseBoardKind(std::string_view text, BoardKind& kind)
{
    if (text == "sim") {
        kind = BoardKind::Simulated;
        return true;
    }
    if (text == "device") {
        kind = BoardKind::Device;
        return true;
    }
    return false;
}

BoardKind ActiveBoardKind()
{
    static const BoardKind kind = [] {
#if defined(__arm__) || defined(__aarch64__)
        BoardKind chosen = BoardKind::Device;
#else
        BoardKind chosen = BoardKind::Simulated;
#endif
        const char* text = std::getenv("SCOPE_BOARD");
        // An empty variable counts as unset and keeps the default.
        if (text && *text && !ParseBoardKind(text, chosen)) {
            std::fprintf(stderr, "SCOPE_BOARD=%s is not a board: use sim or device\n", text);
            std::exit(2);
        }
        return chosen;
    }();
    return kind;
}
