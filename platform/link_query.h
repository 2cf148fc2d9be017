#pragma once
// The Ethernet link state of a network interface, as the driver reports it.

#include <memory>
#include <string>

class LinkQuery {
public:
    virtual ~LinkQuery() = default;

    // Opens the socket the requests go through; false (errno set) when it cannot.
    virtual bool Open() = 0;
    // 1 link up, 0 link down, -1 the request failed (errno set).
    virtual int Query(const std::string& interfaceName) = 0;
};

std::unique_ptr<LinkQuery> MakeDeviceLinkQuery();
