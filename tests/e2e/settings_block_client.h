#pragma once
// The whole-settings block over SCPI ("SYSTem:SETup?" and "SYSTem:SETup") and the FPGA write
// log, as the end-to-end suites read them.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/child_process.h"
#include "support/scpi_tcp_client.h"

// "SYSTem:SETup?": the block's payload, or empty when the reply is not a whole "#5" block.
inline std::string ReadSettingsPayload(ScpiTcpClient& client, int timeoutMs)
{
    const std::string header = client.Ask("SYSTem:SETup?\n", 7, timeoutMs);
    if (header.size() != 7 || !header.starts_with("#5")) {
        ADD_FAILURE() << "block header " << header << client.ReadFor(200);
        return {};
    }
    const size_t length = std::stoul(header.substr(2));
    const std::string rest = client.Read(length + 2, timeoutMs);
    EXPECT_EQ(rest.size(), length + 2);
    EXPECT_TRUE(rest.ends_with("\r\n"));
    return rest.substr(0, length);
}

// "SYSTem:SETup" with `payload` as its "#5" block; nothing comes back.
inline bool SendSettingsPayload(ScpiTcpClient& client, const std::string& payload)
{
    char header[8];
    std::snprintf(header, sizeof(header), "#5%05zu", payload.size());
    return client.Send("SYSTem:SETup\r\n" + std::string(header) + payload);
}

// The last value written to `reg` in the simulated board's FPGA write log, or -1.
inline long LastFpgaWrite(const std::filesystem::path& root, int reg)
{
    const std::string log = ReadWholeFile(root / "sim" / "fpga-writes.log");
    std::string key("\t");
    key.append(std::to_string(reg)).append("\t0x");
    const size_t at = log.rfind(key);
    return at == std::string::npos ? -1 : std::stol(log.substr(at + key.size(), 8), nullptr, 16);
}
