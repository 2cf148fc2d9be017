#pragma once
// The IPv4 address and netmask the kernel gives a network interface.

#include <cstdint>
#include <memory>
#include <string>

struct NetIfAddresses {
    bool socketMade = false;  // false: no request could be made at all
    // Network byte order; 0.0.0.0 where a request failed.
    uint32_t address = 0;
    uint32_t netmask = 0;
};

class NetIf {
public:
    virtual ~NetIf() = default;
    virtual NetIfAddresses Read(const std::string& interfaceName) = 0;
};

std::unique_ptr<NetIf> MakeDeviceNetIf();
