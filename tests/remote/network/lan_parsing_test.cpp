/*
 * Feeds the LAN parsers fixed texts and compares what they return, and in places what they print.
 * The interfaces file and the route table are parsed from a stream, the MAC address and the
 * gateway from a single line. Most tests walk a table of cases, with SCOPED_TRACE naming the case
 * that failed. A value that the input doesn't give is expected as an empty optional, never as
 * zeros.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "remote/network/lan_parsing.h"

namespace {

// unique_ptr calls its deleter only for a non-null pointer, so a stream that failed to open never
// reaches fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The text as a read-only stream, the way the readers get their files.
std::unique_ptr<std::FILE, FileCloser> Stream(std::string& text)
{
    // An empty text is read from /dev/null because fmemopen may refuse a size of zero. Otherwise
    // the stream reads the string's own buffer, so the string must outlive the stream and stay
    // unchanged.
    return std::unique_ptr<std::FILE, FileCloser>(text.empty() ? std::fopen("/dev/null", "r")
                                                               : fmemopen(text.data(), text.size(), "r"));
}

constexpr Ipv4Octets kIp{10, 1, 2, 3};
constexpr Ipv4Octets kMask{255, 255, 0, 0};
constexpr Ipv4Octets kGateway{10, 1, 0, 1};

TEST(LanParsing, StaticInterfacesFileGivesWhatItSetsAndNoMore)
{
    struct Case {
        const char* name;
        std::string file;
        std::optional<Ipv4Octets> ip, netmask, gateway;
    };
    // Each address stands alone: 300 in the last octet empties ip, yet the netmask on the next
    // line still counts. Position matters too, since an address above "auto eth0" or below the
    // gateway line is ignored.
    const Case cases[] = {
        {"the written file", StaticInterfacesText({kIp, kMask, kGateway, {}}), kIp, kMask, kGateway},
        {"DHCP block", "auto eth0\niface eth0 inet dhcp\naddress 10.1.2.3\n", {}, {}, {}},
        {"lines before auto eth0", "address 9.9.9.9\nauto eth0\nnetmask 255.255.0.0\n", {}, kMask, {}},
        {"octet above 255", "auto eth0\naddress 10.1.2.300\nnetmask 255.255.0.0\n", {}, kMask, {}},
        {"three parts", "auto eth0\naddress 10.1.2\ngateway 10.1.0.1\n", {}, {}, kGateway},
        {"gateway ends the reading", "auto eth0\ngateway 10.1.0.1\naddress 10.1.2.3\n", {}, {}, kGateway},
        {"no auto eth0", "address 10.1.2.3\n", {}, {}, {}},
        {"empty", "", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases are const and Stream needs a writable string, hence the copy. Declared before
        // the stream, it is destroyed after it.
        std::string text = c.file;
        const auto file = Stream(text);
        const StaticAddresses found = ParseStaticInterfaces(file.get());
        EXPECT_EQ(found.ip, c.ip);
        EXPECT_EQ(found.netmask, c.netmask);
        EXPECT_EQ(found.gateway, c.gateway);
    }
}

TEST(LanParsing, ADhcpBlockSaysSoOnTheConsole)
{
    std::string text = "auto eth0\niface eth0 inet dhcp\n";
    const auto file = Stream(text);
    testing::internal::CaptureStdout();
    ParseStaticInterfaces(file.get());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "NETWORK DHCP\n");
}

TEST(LanParsing, MacNeedsFiveColonsAndPartsUpToFF)
{
    struct Case {
        const char* line;
        std::optional<MacOctets> mac;
        const char* console;
    };
    // The console text tells the failures apart. A wrong number of colons is reported with the
    // count, 4 for "aa:bb:cc:dd:ee". With five colons, a part above FF such as 1ff (511) or an
    // empty part between two colons fails silently.
    const Case cases[] = {
        {"aa:bb:cc:dd:ee:ff\n", MacOctets{0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}, ""},
        {"02:53:43:00:00:01", MacOctets{0x02, 0x53, 0x43, 0x00, 0x00, 0x01}, ""},
        {"aa-bb-cc-dd-ee-ff", {}, "colon_pos_vec.size = 0\n"},
        {"aa:bb:cc:dd:ee", {}, "colon_pos_vec.size = 4\n"},
        {"aa:bb:cc:dd:ee:1ff", {}, ""},
        {"aa:bb::dd:ee:ff", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        testing::internal::CaptureStdout();
        EXPECT_EQ(ParseMacLine(c.line), c.mac);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.console);
    }
}

TEST(LanParsing, GatewayCountsOnlyWhenAllFourPartsConvert)
{
    struct Case {
        const char* line;
        std::optional<Ipv4Octets> gateway;
    };
    // All or nothing, unlike the interfaces file: one bad part, such as x or 256, or a part too
    // few or too many leaves no gateway at all.
    const Case cases[] = {
        {"192.168.1.1", Ipv4Octets{192, 168, 1, 1}},
        {"", {}},
        {"1.2.3", {}},
        {"1.2.x.4", {}},
        {"1.2.3.4.5", {}},
        {"1.2.3.256", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ParseGatewayLine(c.line), c.gateway);
    }
}

TEST(LanParsing, RouteInterfaceIsTheFirstCompleteLineAfterTheHeader)
{
    const std::string header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    // Eleven fields, as many as the header names.
    const std::string good = "eth0\t00000000\t0100010A\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
    struct Case {
        const char* name;
        std::string table;
        std::optional<std::string> interfaceName;
    };
    // A short line is passed over and doesn't end the search: wlan0 with its two fields is skipped
    // and eth0 on the next line is found.
    const Case cases[] = {
        {"header only", header, {}},
        {"short line", header + "eth0\t00000000\t0100010A\n", {}},
        {"good line", header + good, "eth0"},
        {"short line, then a good one", header + "wlan0\t0\n" + good, "eth0"},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.table;
        const auto file = Stream(text);
        EXPECT_EQ(ParseRouteInterface(file.get()), c.interfaceName);
    }
}

}  // namespace
