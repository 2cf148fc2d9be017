/*
 * Reads a block's length header from the bytes received so far and keeps no state, so a caller
 * short of bytes can call again from the start with more. The checks run in byte order, so a wrong
 * byte is reported before a later missing one. Complete speaks of the header alone; the data
 * itself need not have arrived.
 */
#include "framework/scpi/scpi_block_header.h"

#include "framework/scpi/scpi_queues.h"

namespace {

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

ScpiBlockHeader Refused(const char* problem)
{
    ScpiBlockHeader header;
    header.status = ScpiBlockHeaderStatus::Bad;
    header.problem = problem;
    return header;
}

}  // namespace

ScpiBlockHeader ParseScpiBlockHeader(std::span<const uint8_t> bytes)
{
    if (bytes.empty())
        return {};
    if (bytes[0] != '#')
        return Refused("does not start with '#'");
    if (bytes.size() < 2)
        return {};
    if (bytes[1] < '1' || bytes[1] > '9')
        return Refused("length digit count is not 1..9");
    const uint32_t digits = bytes[1] - '0';
    uint64_t length = 0;
    for (uint32_t i = 0; i < digits; ++i) {
        if (2 + i >= bytes.size())
            return {};
        if (!IsDigit(bytes[2 + i]))
            return Refused("length is not decimal digits");
        // Nine digits at most give 999999999, so the sum cannot overflow. "#41000" yields 6 header
        // bytes and 1000 data bytes.
        length = length * 10 + (bytes[2 + i] - '0');
    }
    if (length > kScpiMaxBlockData)
        return Refused("longer than 131072 bytes");
    ScpiBlockHeader header;
    header.status = ScpiBlockHeaderStatus::Complete;
    header.headerBytes = 2 + digits;
    header.dataBytes = static_cast<uint32_t>(length);
    return header;
}
