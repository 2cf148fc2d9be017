// The network configuration's readers: the interfaces file, the MAC file's line, the default
// gateway line and the routing table, each fed the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "remote/network/lan_parsing.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The bytes as a read-only stream; fmemopen refuses an empty buffer, so one gets a NUL.
std::unique_ptr<std::FILE, FileCloser> OpenBytes(std::vector<char>& bytes)
{
    if (bytes.empty())
        bytes.push_back('\0');
    return std::unique_ptr<std::FILE, FileCloser>(fmemopen(bytes.data(), bytes.size(), "r"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ParseDottedOctets(text);
    ParseMacLine(text);
    ParseGatewayLine(text);
    std::vector<char> bytes(text.begin(), text.end());
    if (auto file = OpenBytes(bytes))
        ParseStaticInterfaces(file.get());
    if (auto file = OpenBytes(bytes))
        ParseRouteInterface(file.get());
    return 0;
}
