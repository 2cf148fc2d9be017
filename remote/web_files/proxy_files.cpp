/*
 * Builds two configuration texts and hands each to WriteWebFile with a path below the working
 * directory. The JSON is a fixed string, while the INI text is put together from a relay address,
 * which the build has to define, and one section for each proxy.
 */
#include "remote/web_files/proxy_files.h"

#include "remote/web_files/web_file_paths.h"

#ifndef SCOPE_FRP_SERVER_ADDR
#error "SCOPE_FRP_SERVER_ADDR must name the relay server"
#endif

namespace {

constexpr std::string_view kFactoryConfig =
    R"({"show_material_download_page":true,"proxy_web_port":9000,"proxy_pic_port":9002,"proxy_ctrl_port":9001})";

// The factory web-page section is named after its local port, the others after their remote
// ports, as the web page's own set-up expects.
constexpr FrpProxies kFactoryProxies{{{"80", "9000"}, {"9002", "9002"}, {"9001", "9001"}}};
// Paired with the proxies by index, so the order must match theirs: index 0 joins local port 80 to
// section "80" and remote port 9000.
constexpr std::array<std::string_view, 3> kLocalPorts{"80", "9002", "9001"};

}  // namespace

std::string FrpcIniText(std::string_view serverAddr, const FrpProxies& proxies)
{
    // Five lines here and five for each of the three proxies make the 20 lines.
    std::string text = "[common]\nserver_addr = ";
    text.append(serverAddr);
    text += "\nserver_port = 7000\nlogin_fail_exit = false\ntls_enable = true\n";
    for (size_t i = 0; i < proxies.size(); ++i) {
        text += "[";
        text.append(proxies[i].section);
        text += "]\ntype = tcp\nlocal_ip = 127.0.0.1\nlocal_port = ";
        text.append(kLocalPorts[i]);
        text += "\nremote_port = ";
        text.append(proxies[i].remotePort);
        text += "\n";
    }
    return text;
}

bool WriteFactoryWebConfig(const std::filesystem::path& workDir)
{
    return WriteWebFile(workDir / kConfigJsonPath, kFactoryConfig);
}

bool WriteFactoryFrpcIni(const std::filesystem::path& workDir)
{
    return WriteWebFile(workDir / kFrpcIniPath, FrpcIniText(SCOPE_FRP_SERVER_ADDR, kFactoryProxies));
}
