// simctl bus words: anything is refused with a reason or drawn as lines whose edges lie
// inside their period, in order, an even number of them.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sim/fpga/sim_signals.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<std::string> words;
    for (std::string word; text >> word;)
        words.push_back(word);
    BusStream stream;
    if (!ParseBusStream(words, stream).empty())
        return 0;
    for (const BusLine& line : DrawBusLines(stream)) {
        const LinePattern& pattern = line.pattern;
        if (!(pattern.PeriodNs() > 0) || pattern.EdgesUpTo(pattern.PeriodNs()) % 2 != 0 ||
            pattern.NextEdge(true, 0).has_value() != pattern.NextEdge(false, 0).has_value())
            std::abort();
    }
    return 0;
}
