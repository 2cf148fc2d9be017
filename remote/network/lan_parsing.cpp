/*
 * Converts between addresses and the text forms that hold them: the interfaces file, the MAC line,
 * the gateway line and the kernel's route table. The parsers share small helpers that take a piece
 * from the front of a string_view and advance it, so each caller decides whether leftover text
 * matters. Malformed input gives an empty optional rather than a partial address.
 */
#include "remote/network/lan_parsing.h"

#include <array>
#include <charconv>
#include <cstring>
#include <vector>

namespace {

constexpr int kInterfacesLineBytes = 1024;
constexpr int kMacLineBytes = 24;  // 23 characters and the NUL
constexpr size_t kMacColons = 5;

std::string Dotted(const Ipv4Octets& octets)
{
    return std::to_string(octets[0]) + "." + std::to_string(octets[1]) + "." + std::to_string(octets[2]) + "." +
           std::to_string(octets[3]);
}

// A whole number of `base` at the start of `text`, at most `limit`; the rest after it.
std::optional<unsigned> TakeNumber(std::string_view& text, int base, unsigned limit)
{
    // from_chars skips no spaces and takes no "0x" prefix, and for an unsigned value no minus
    // sign. On failure `text` stays where it was: "300" with a limit of 255 consumes nothing.
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || value > limit)
        return std::nullopt;
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    return value;
}

// The text after the first `key` in `line`, when the line holds the key.
std::optional<std::string_view> After(std::string_view line, std::string_view key)
{
    const size_t at = line.find(key);
    if (at == std::string_view::npos)
        return std::nullopt;
    return line.substr(at + key.size());
}

// Four dotted parts at the start of `text`, which keeps what follows them.
std::optional<Ipv4Octets> TakeDottedOctets(std::string_view& text)
{
    Ipv4Octets octets{};
    for (size_t index = 0; index < octets.size(); ++index) {
        if (index > 0) {
            if (text.empty() || text.front() != '.')
                return std::nullopt;
            text.remove_prefix(1);
        }
        const std::optional<unsigned> octet = TakeNumber(text, 10, 255);
        if (!octet)
            return std::nullopt;
        octets[index] = static_cast<uint8_t>(*octet);
    }
    return octets;
}

}  // namespace

std::string StaticInterfacesText(const LanAddressRecord& record)
{
    // The order matters to ParseStaticInterfaces, which starts after "auto eth0" and stops at the
    // gateway line: address and netmask have to come between the two.
    return "auto eth0\nauto lo\niface lo inet loopback\niface eth0 inet static\naddress " + Dotted(record.ip) +
           "\nnetmask " + Dotted(record.netmask) + "\ngateway " + Dotted(record.gateway) + "\niface eth1 inet dhcp\n";
}

std::string DhcpInterfacesText() { return "auto eth0\niface eth0 inet dhcp\n"; }

// `text` is a copy of the view, so whatever follows the fourth octet, such as a line's newline, is
// silently ignored.
std::optional<Ipv4Octets> ParseDottedOctets(std::string_view text) { return TakeDottedOctets(text); }

StaticAddresses ParseStaticInterfaces(std::FILE* file)
{
    StaticAddresses found;
    std::array<char, kInterfacesLineBytes> buffer{};
    bool inEth0 = false;
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), file) != nullptr) {
        const std::string_view line(buffer.data());
        if (!inEth0) {
            // The flag stays set once the line is found, and that line itself is not searched for
            // addresses. Addresses above it are skipped.
            inEth0 = line.find("auto eth0") != std::string_view::npos;
            continue;
        }
        // A DHCP entry ends the search, with whatever was found so far. "iface eth1 inet dhcp"
        // does not match, so the static text's last line has no such effect.
        if (line.find("iface eth0 inet dhcp") != std::string_view::npos) {
            std::puts("NETWORK DHCP");
            break;
        }
        // The key may stand anywhere in the line, so indented lines match too. An unreadable
        // address leaves the field empty, which makes LanConfig keep its old value.
        if (const auto rest = After(line, "address ")) {
            found.ip = ParseDottedOctets(*rest);
            std::printf("address, lineBuf = %s\n", buffer.data());
        } else if (const auto rest = After(line, "netmask ")) {
            found.netmask = ParseDottedOctets(*rest);
            std::printf("netmask, lineBuf = %s\n", buffer.data());
        } else if (const auto rest = After(line, "gateway ")) {
            found.gateway = ParseDottedOctets(*rest);
            std::printf("gateway, lineBuf = %s\n", buffer.data());
            break;
        }
    }
    return found;
}

std::optional<MacOctets> ParseMacLine(std::string_view line)
{
    if (line.size() >= kMacLineBytes)
        line = line.substr(0, kMacLineBytes - 1);
    std::vector<size_t> colons;
    // For "00:1a:2b:3c:4d:5e\n" the colons are at 2, 5, 8, 11 and 14, so the last part starts at
    // 15.
    for (size_t at = line.find(':'); at != std::string_view::npos; at = line.find(':', at + 1))
        colons.push_back(at);
    if (colons.size() != kMacColons) {
        std::printf("colon_pos_vec.size = %d\n", static_cast<int>(colons.size()));
        return std::nullopt;
    }
    MacOctets mac{};
    for (size_t index = 0; index < mac.size(); ++index) {
        std::string_view part = line.substr(index == 0 ? 0 : colons[index - 1] + 1);
        // Parsing stops at the first non-hex character, here the next colon or the final newline:
        // "5e\n" gives 94. An empty part, as in "00::2b", fails the whole line.
        const std::optional<unsigned> octet = TakeNumber(part, 16, 0xFF);
        if (!octet)
            return std::nullopt;
        mac[index] = static_cast<uint8_t>(*octet);
    }
    return mac;
}

std::optional<Ipv4Octets> ParseGatewayLine(std::string_view line)
{
    const std::optional<Ipv4Octets> octets = TakeDottedOctets(line);
    // Exactly four parts: nothing may follow the last.
    return line.empty() ? octets : std::nullopt;
}

std::optional<std::string> ParseRouteInterface(std::FILE* file)
{
    std::array<char, 512> line{};
    // The first line of the route table holds the column titles and is read only to be passed
    // over; an empty file ends here.
    if (std::fgets(line.data(), static_cast<int>(line.size()), file) == nullptr)
        return std::nullopt;
    while (std::fgets(line.data(), static_cast<int>(line.size()), file) != nullptr) {
        std::array<char, 20> name{};
        unsigned long destination = 0, gateway = 0, mask = 0;
        unsigned flags = 0;
        int references = 0, use = 0, metric = 0, mtu = 0, window = 0, irtt = 0;
        // A row counts only when all 11 columns convert; the numbers serve that check alone and
        // are then dropped. The destination is not compared, so the first complete row wins,
        // whether or not it is the default route. The width 19 leaves room for the NUL in `name`.
        if (std::sscanf(line.data(), "%19s%lx%lx%X%d%d%d%lx%d%d%d", name.data(), &destination, &gateway, &flags,
                        &references, &use, &metric, &mask, &mtu, &window, &irtt) == 11)
            return std::string(name.data());
    }
    return std::nullopt;
}
