/*
 * Turns an SBUS:DATA? reply into rows that a test can compare with sigrok-cli's decoding of the
 * same bus lines. On one side the block is read from the socket and parsed into rows, from which
 * the plain values can be taken. On the other, the bus lines are dumped to a VCD file in the work
 * directory and sigrok-cli's output comes back as text lines. A silent instance or another bus's
 * header ends as an empty result, so a caller should check that there are rows before looping over
 * them.
 */
#pragma once
// The decoded bus as the end-to-end suites read it: SBUS:DATA?'s rows, and sigrok-cli over the
// lines the simulated board's decoder saw, as the independent reference.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/scopeapp_fixture.h"
#include "support/child_process.h"
#include "support/scpi_tcp_client.h"

struct DecodeRow {
    double ns;
    double resolutionNs;  // of the printed time
    uint32_t value;
    int type;
};

inline constexpr const char* kSigrokCli = "/usr/bin/sigrok-cli";

// "12.3us" → ns and the step of its last digit.
inline bool ParseDecodeTime(const std::string& text, double& ns, double& resolutionNs)
{
    struct Unit {
        const char* suffix;
        double ns;
    };
    // Every suffix ends in "s", so plain seconds must come last: tried first, "s" would match
    // "12.3us" and read it as 12.3 seconds. In this order "12.3us" gives 12300 ns.
    constexpr Unit kUnits[] = {{"ns", 1}, {"us", 1e3}, {"ms", 1e6}, {"s", 1e9}};
    for (const Unit& unit : kUnits)
        if (text.size() > std::string(unit.suffix).size() && text.ends_with(unit.suffix)) {
            const std::string number = text.substr(0, text.size() - std::string(unit.suffix).size());
            ns = std::stod(number) * unit.ns;
            // Assumes at most one decimal: "12.3us" has a step of 100 ns, "12us" one of 1000 ns.
            resolutionNs = number.find('.') == std::string::npos ? unit.ns : unit.ns / 10;
            return true;
        }
    return false;
}

inline std::vector<std::string> TextLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

template <typename T>
bool Contains(const std::vector<T>& haystack, const std::vector<T>& needle)
{
    // The needle must appear as one unbroken run, in order.
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// The payload of a definite-length block answering SBUS:DATA?; empty when it stays silent.
inline std::string DecodeDataBlock(ScpiTcpClient& client, int waitMs)
{
    if (!client.Send("SBUS:DATA?\n"))
        return {};
    const std::string hash = client.Read(2, waitMs);
    if (hash.size() != 2 || hash[0] != '#' || hash[1] < '1' || hash[1] > '9')
        return {};
    // The digit after '#' says how many length digits follow: "#3120" means three digits, then 120
    // bytes. The ReadLine after the payload takes the line end, which would otherwise lead the
    // next reply.
    const std::string length = client.Read(static_cast<size_t>(hash[1] - '0'));
    const std::string payload = client.Read(std::stoul(length));
    client.ReadLine();
    return payload;
}

// "<bus>\nTIME,DATA,CHECK\n" and "<time>,<hex>,<type>" lines; nothing for another bus.
inline std::vector<DecodeRow> ParseDecodeRows(const std::string& block, const std::string& bus)
{
    std::vector<DecodeRow> rows;
    const std::vector<std::string> lines = TextLines(block);
    if (lines.size() < 2 || lines[0] != bus || lines[1] != "TIME,DATA,CHECK")
        return rows;
    for (size_t index = 2; index < lines.size(); ++index) {
        std::istringstream fields(lines[index]);
        std::string time;
        std::string data;
        std::string type;
        DecodeRow row{};
        // One bad row discards those already parsed, so a caller never gets a partial list.
        if (!std::getline(fields, time, ',') || !std::getline(fields, data, ',') || !std::getline(fields, type) ||
            !ParseDecodeTime(time, row.ns, row.resolutionNs))
            return {};
        row.value = static_cast<uint32_t>(std::stoul(data, nullptr, 16));
        row.type = std::stoi(type);
        rows.push_back(row);
    }
    return rows;
}

inline std::vector<uint32_t> DecodeValues(const std::vector<DecodeRow>& rows)
{
    std::vector<uint32_t> values;
    for (const DecodeRow& row : rows)
        values.push_back(row.value);
    return values;
}

// sigrok-cli over the lines the decoder saw in the last deep read-out: its output lines.
inline std::vector<std::string> SigrokOnBusVcd(const ScopeAppInstance& scope, const std::vector<std::string>& decoderArguments)
{
    const std::filesystem::path vcd = scope.WorkDir() / "bus.vcd";
    const ChildResult dump = scope.Simctl({"fpga", "vcd", vcd.string()});
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    std::vector<std::string> argv = {kSigrokCli, "-I", "vcd", "-i", vcd.string()};
    argv.insert(argv.end(), decoderArguments.begin(), decoderArguments.end());
    const ChildResult decoded = RunToEnd(argv, scope.WorkDir());
    EXPECT_EQ(decoded.exitCode, 0) << decoded.err;
    return TextLines(decoded.out);
}
