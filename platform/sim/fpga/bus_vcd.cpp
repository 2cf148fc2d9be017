/*
 * Writes the sliced lines of a bus window as value change dump text. One pass over the lines
 * declares the wires and gathers their starting levels and toggles; the toggles of all lines are
 * then merged by sample and written out in time order. Sample numbers become nanoseconds only when
 * a time is written.
 */
#include "platform/sim/fpga/bus_vcd.h"

#include <algorithm>

namespace {

constexpr const char* kWireNames[] = {"CH1", "CH2", "EXT"};
constexpr char kFirstCode = '!';

// "<value><code>\n", a wire's value at a time step.
void AppendValue(std::string& text, bool high, char code)
{
    text.push_back(high ? '1' : '0');
    text.push_back(code);
    text.push_back('\n');
}

void AppendTime(std::string& text, int64_t ns)
{
    text.push_back('#');
    text += std::to_string(ns);
    text.push_back('\n');
}

struct Change {
    int64_t sample;
    char code;
    bool high;
};

}  // namespace

std::string BusWindowVcd(const BusWindow& window)
{
    std::string vcd = "$timescale 1 ns $end\n$scope module bus $end\n";
    // Kept apart from the header because the values must follow every declaration, while both are
    // built in the same loop.
    std::string initial = "#0\n";
    std::vector<Change> changes;
    for (size_t channel = 0; channel < window.lines.size(); ++channel) {
        const std::optional<SlicedLine>& line = window.lines[channel];
        if (!line)
            continue;
        // The code follows the channel number even when an earlier line is missing: CH2 is '"'
        // with or without CH1.
        const char code = static_cast<char>(kFirstCode + channel);
        vcd += "$var wire 1 ";
        vcd.push_back(code);
        vcd += " ";
        vcd += kWireNames[channel];
        vcd += " $end\n";
        AppendValue(initial, line->startsHigh, code);
        for (size_t toggle = 0; toggle < line->toggles.size(); ++toggle)
            changes.push_back({line->toggles[toggle], code, line->HighAfterToggle(toggle)});
    }
    vcd += "$upscope $end\n$enddefinitions $end\n";
    vcd += initial;
    // Each line's toggles were appended as a block, but times in a dump must ascend. The stable
    // sort keeps channel order for toggles at the same sample.
    std::stable_sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.sample < b.sample; });
    int64_t last = 0;
    for (const Change& change : changes) {
        // Changes at one sample share one time mark, and those at sample 0 fall under the #0
        // already written. With 4 ns per sample, sample 5 becomes #20.
        if (change.sample != last)
            AppendTime(vcd, change.sample * window.tsNs);
        last = change.sample;
        AppendValue(vcd, change.high, change.code);
    }
    // A closing time mark makes the dump last to the window's end, even when no line changes
    // there.
    if (window.count > last)
        AppendTime(vcd, window.count * window.tsNs);
    return vcd;
}
