#pragma once
// Every command the program gives the board's network tools, web-server program and
// reverse-proxy client, spelt once. All are fixed texts: no outside text ever joins them.

namespace outside_command {

// Network start-up script; with "&" at start-up, before anything else.
inline constexpr char kNetworkingRestartAtStart[] = "/etc/init.d/networking restart &";
inline constexpr char kNetworkingRestart[] = "/etc/init.d/networking restart";
// One DHCP attempt on eth0; the client exits when no lease comes.
inline constexpr char kDhcpClientOnce[] = "udhcpc --now -i eth0 -t 1";
// Read through a pipe: its first line is the default gateway, dotted.
inline constexpr char kDefaultGatewayPipeline[] = "ip route | grep default | awk '{print $3}'";

inline constexpr char kWebServerKill[] = "killall -9 webserver";
// The web page's own restart after "lan_config" asks politely.
inline constexpr char kWebServerStop[] = "killall webserver";
inline constexpr char kWebServerStart[] = "./WebServer/webserver &";

inline constexpr char kReverseProxyStop[] = "killall frpc";
// At start-up the client goes to the background after a tab; on a restart after two blanks.
inline constexpr char kReverseProxyStartAtBoot[] =
    "frp/frp_0.34.0_linux_arm/frpc -c frp/frp_0.34.0_linux_arm/frpc.ini\t&";
inline constexpr char kReverseProxyRestart[] = "frp/frp_0.34.0_linux_arm/frpc -c frp/frp_0.34.0_linux_arm/frpc.ini  &";

}  // namespace outside_command
