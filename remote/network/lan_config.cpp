/*
 * Keeps the address record in step with the board: it rewrites the interfaces file and runs the
 * commands that apply it, and it reads the current state back. A reading has two steps, a gather
 * that fills a LanSnapshot without changing any member and a commit that copies it into the record
 * and the live addresses. The DHCP choice picks the source: the interfaces file when static, the
 * kernel's interface and the default route under DHCP. A MAC, gateway or static address that could
 * not be read leaves the record's former value in place.
 */
#include "remote/network/lan_config.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/store/param_store.h"
#include "core/text/system_printf.h"
#include "platform/atomic_file.h"
#include "platform/board_path.h"
#include "remote/network/outside_commands.h"

namespace {

constexpr uint16_t kIpTypeParam = 274;  // where the Utility page stores item 21
constexpr int kDhcpChoice = 1;
constexpr uint16_t kOctetCursorStart = 3;
constexpr int64_t kRestartPauseMs = 50;
constexpr int64_t kDhcpPauseMs = 500;
constexpr char kFallbackInterface[] = "eth0";
// fgets stores at most 23 characters of it, enough for "aa:bb:cc:dd:ee:ff" and its newline, which
// take 18.
constexpr int kMacLineBytes = 24;

struct FileCloser {
    // unique_ptr calls its deleter only for a non-null pointer, so a failed fopen never reaches
    // fclose.
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The "e" makes the descriptor close-on-exec, so a command started while the file is open does not
// inherit it.
FilePtr OpenForReading(const std::string& path) { return FilePtr(std::fopen(path.c_str(), "re")); }

void SetIfRead(Ipv4Octets& target, const std::optional<Ipv4Octets>& read)
{
    if (read)
        target = *read;
}

}  // namespace

LanFiles BoardLanFiles()
{
    return {BoardPath("/etc/network/interfaces"), BoardPath("/proc/net/route"),
            BoardPath("/sys/class/net/eth0/address")};
}

LanConfig::LanConfig(LanFiles files, CommandRunner& runner, NetIf& netIf, Clock& clock, ParamStore& params)
    : files_(std::move(files)), runner_(runner), netIf_(netIf), clock_(clock), params_(params)
{
}

bool LanConfig::IsDhcp() const
{
    // Once set, the hook wins over the stored parameter. Only the value 1 means DHCP; every other
    // value counts as static.
    const int choice = dhcpChoice_ ? dhcpChoice_() : params_.GetU8(kIpTypeParam);
    return choice == kDhcpChoice;
}

void LanConfig::ResetLanEditState()
{
    edit_.type = IsDhcp() ? kDhcpChoice : 0;
    edit_.field = 0;
    edit_.editing = 0;
    edit_.ipCursor = kOctetCursorStart;
    edit_.netmaskCursor = kOctetCursorStart;
}

bool LanConfig::ReplaceInterfaces(const std::string& text) const
{
    std::string error;
    if (WriteFileAtomically(files_.interfaces, text, error))
        return true;
    // The old file stays whole; the restart below then applies the old configuration.
    std::printf("network configuration not written: %s\n", error.c_str());
    return false;
}

void LanConfig::WriteStaticInterfaces()
{
    if (record_.netmask[0] < 255)
        record_.netmask[0] = 255;
    if (record_.netmask[3] != 0)
        record_.netmask[3] = 0;
    ReplaceInterfaces(StaticInterfacesText(record_));
    // The file has to be replaced before this restart, which is what applies the new addresses;
    // the web server is stopped and started only after the network restart was issued.
    SystemPrintfOn(runner_, "%s", outside_command::kNetworkingRestart);
    clock_.SleepFor(kRestartPauseMs);
    SystemPrintfOn(runner_, "%s", outside_command::kWebServerKill);
    clock_.SleepFor(kRestartPauseMs);
    SystemPrintfOn(runner_, "%s", outside_command::kWebServerStart);
    clock_.SleepFor(kRestartPauseMs);
}

void LanConfig::WriteDhcpInterfaces()
{
    ReplaceInterfaces(DhcpInterfacesText());
    clock_.SleepFor(kDhcpPauseMs);
    SystemPrintfOn(runner_, "%s", outside_command::kDhcpClientOnce);
}

StaticAddresses LanConfig::ReadInterfaces() const
{
    const FilePtr file = OpenForReading(files_.interfaces);
    if (!file)
        return {};
    return ParseStaticInterfaces(file.get());
}

void LanConfig::ApplyStatic(const StaticAddresses& found)
{
    SetIfRead(record_.ip, found.ip);
    SetIfRead(record_.netmask, found.netmask);
    SetIfRead(record_.gateway, found.gateway);
}

void LanConfig::ReadStaticInterfaces() { ApplyStatic(ReadInterfaces()); }

// Every failure, from a missing file to a malformed line, ends in the same empty result, after a
// specific message where there is one and the general one below.
std::optional<MacOctets> LanConfig::ReadMac() const
{
    const FilePtr file = OpenForReading(files_.macAddress);
    std::array<char, kMacLineBytes> line{};
    std::optional<MacOctets> mac;
    if (!file)
        std::printf("fopen error!: %s\n", std::strerror(errno));
    else if (std::fgets(line.data(), static_cast<int>(line.size()), file.get()) == nullptr)
        std::printf("fgets error!: %s\n", std::strerror(errno));
    else
        mac = ParseMacLine(line.data());
    if (!mac)
        std::puts("GetNetMac2 error!");
    return mac;
}

int LanConfig::GetNetMac2()
{
    const std::optional<MacOctets> mac = ReadMac();
    if (!mac)
        return -1;
    // Reached only with all six octets parsed, so the record never holds a half-read MAC.
    record_.mac = *mac;
    return 0;
}

std::optional<Ipv4Octets> LanConfig::ReadGateway() const
{
    // No output means no default route: nothing to read.
    const std::optional<std::string> line = runner_.ReadLine(outside_command::kDefaultGatewayPipeline);
    return line ? ParseGatewayLine(*line) : std::nullopt;
}

int LanConfig::GetDefaultGateway()
{
    const std::optional<Ipv4Octets> gateway = ReadGateway();
    SetIfRead(record_.gateway, gateway);
    return gateway ? 1 : 0;
}

int LanConfig::GetRouteInterface(std::string& name) const
{
    const FilePtr file = OpenForReading(files_.route);
    if (!file) {
        std::printf("fopen error!: %s\n", std::strerror(errno));
        return -1;
    }
    const std::optional<std::string> found = ParseRouteInterface(file.get());
    if (!found)
        return -1;
    // Written only on success, so the caller's string survives a -1 unchanged.
    name = *found;
    return 0;
}

// The mode comes in as an argument and travels in the snapshot, so the commit treats the data by
// the mode it was gathered under, even if the DHCP choice changes in between.
LanSnapshot LanConfig::GatherLanState(bool dhcp) const
{
    LanSnapshot snapshot;
    snapshot.dhcp = dhcp;
    snapshot.mac = ReadMac();
    std::string name;
    if (GetRouteInterface(name) == 0)
        snapshot.routeInterface = name;
    if (!dhcp) {
        snapshot.fromFile = ReadInterfaces();
        return snapshot;
    }
    // When the route table gives no interface, the query falls back to eth0 instead of being
    // skipped.
    snapshot.live = netIf_.Read(snapshot.routeInterface.value_or(kFallbackInterface));
    if (!snapshot.live.socketMade)
        std::printf("create socket error!: %s\n", std::strerror(errno));
    snapshot.gateway = ReadGateway();
    return snapshot;
}

void LanConfig::CommitLanState(const LanSnapshot& snapshot)
{
    if (snapshot.mac)
        record_.mac = *snapshot.mac;
    if (!snapshot.dhcp) {
        ApplyStatic(snapshot.fromFile);
        return;
    }
    // Unlike the gateway below, these two are overwritten at each DHCP commit, without a check of
    // what the reading found.
    liveIp_ = snapshot.live.address;
    liveNetmask_ = snapshot.live.netmask;
    SetIfRead(record_.gateway, snapshot.gateway);
}

int LanConfig::ReadLanState()
{
    CommitLanState(GatherLanState(IsDhcp()));
    return 0;
}

int LanConfig::ReadLanStateToRecord()
{
    ReadLanState();
    std::memcpy(record_.ip.data(), &liveIp_, record_.ip.size());
    std::memcpy(record_.netmask.data(), &liveNetmask_, record_.netmask.size());
    return 0;
}

void LanConfig::ApplyLanSettingsMap()
{
    // A kind without an entry keeps its present value. The entries are not removed here, so a
    // second call applies them again.
    for (const auto& [kind, octets] : scpi_.byKind) {
        switch (kind) {
        case LanSettingKind::Ip:
            scpi_.ip = octets;
            break;
        case LanSettingKind::Netmask:
            scpi_.netmask = octets;
            break;
        case LanSettingKind::Gateway:
            scpi_.gateway = octets;
            break;
        }
    }
}
