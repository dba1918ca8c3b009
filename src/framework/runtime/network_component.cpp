/*
 * Works out whether the machine has a usable network by listing its interfaces through getifaddrs
 * and reducing them to one NetworkReachability value. Listing and judging are separate functions,
 * so the rule can be applied to a given list without asking the system; internet_reachability()
 * chains the two and stores no result. The component publishes itself as a world service when
 * created and withdraws when destroyed.
 */
#include "framework/runtime/network_component.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "engine/core/templates.h"
#include "framework/core/self_service.h"

namespace fw {

const char* network_reachability_name(NetworkReachability r) {
    switch (r) {
        case NetworkReachability::NotReachable:
            return "NotReachable";
        case NetworkReachability::ViaCarrierNetwork:
            return "ViaCarrierNetwork";
        case NetworkReachability::ViaLocalAreaNetwork:
            return "ViaLocalAreaNetwork";
    }
    return "NotReachable";
}

// One entry passing all four tests is enough. A running loopback plus a wired link without an
// address gives NotReachable, and so does an empty list, so a failed listing reads as no network.
NetworkReachability reachability_of(const std::vector<NetworkInterfaceInfo>& interfaces) {
    for (const auto& i : interfaces)
        if (i.up && i.running && !i.loopback && i.has_ip_address)
            return NetworkReachability::ViaLocalAreaNetwork;
    return NetworkReachability::NotReachable;
}

std::vector<NetworkInterfaceInfo> list_network_interfaces() {
    std::vector<NetworkInterfaceInfo> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        NetworkInterfaceInfo info;
        info.name = a->ifa_name ? a->ifa_name : "";
        info.up = (a->ifa_flags & IFF_UP) != 0;
        info.running = (a->ifa_flags & IFF_RUNNING) != 0;
        info.loopback = (a->ifa_flags & IFF_LOOPBACK) != 0;
        // ifa_addr may be null for an interface without an address, hence the test before the
        // family is read.
        info.has_ip_address = a->ifa_addr && (a->ifa_addr->sa_family == AF_INET ||
                                              a->ifa_addr->sa_family == AF_INET6);
        out.push_back(std::move(info));
    }
    freeifaddrs(list);
    return out;
}

NetworkReachability NetworkComponent::internet_reachability() const {
    return reachability_of(list_network_interfaces());
}

void NetworkComponent::on_created() {
    publish_service(world(), this);
}
void NetworkComponent::on_destroy() {
    withdraw_service(world(), this);
}

void register_network_component(engine::ComponentRegistry& registry) {
    registry.add<NetworkComponent>("NetworkComponent");
}

}  // namespace fw
