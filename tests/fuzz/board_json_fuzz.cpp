// The simulated board's board.json: anything that is not a good file is refused with the
// file's name and a reason, never a crash.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_scratch.h"
#include "platform/sim/control/board_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto file = Scratch().Write("board.json", data, size);
    BoardConfig config;
    std::string error;
    if (!LoadBoardConfig(file, config, error) && error.find(file.string()) == std::string::npos)
        std::abort();
    return 0;
}
