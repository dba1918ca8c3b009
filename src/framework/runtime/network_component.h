#pragma once
// The network component: the device's internet reachability. On this desktop build a
// network interface that is up and running, is not loopback and has an IPv4 or IPv6
// address counts as "local network"; there is no carrier network here. The check asks the
// system each time (it is cheap and the answer changes as cables and Wi-Fi come and go).
// World service fw::NetworkComponent while alive.
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace engine {
class ComponentRegistry;
}

namespace fw {

enum class NetworkReachability {
    NotReachable,
    ViaCarrierNetwork,  // mobile data (phones only)
    ViaLocalAreaNetwork,
};

const char* network_reachability_name(NetworkReachability r);

// One interface as the system reports it (one entry per address).
struct NetworkInterfaceInfo {
    std::string name;
    bool up = false;       // administratively up
    bool running = false;  // link is there
    bool loopback = false;
    bool has_ip_address = false;  // the entry carries an IPv4 or IPv6 address
};

// The reachability these interfaces give.
NetworkReachability reachability_of(const std::vector<NetworkInterfaceInfo>& interfaces);
// The interfaces of this machine (empty when the system cannot list them).
std::vector<NetworkInterfaceInfo> list_network_interfaces();

class NetworkComponent : public engine::Component {
  public:
    NetworkReachability internet_reachability() const;
    // True when any reachability is reported.
    bool check_network() const {
        return internet_reachability() != NetworkReachability::NotReachable;
    }

  protected:
    void on_created() override;
    void on_destroy() override;
};

void register_network_component(engine::ComponentRegistry& registry);

}  // namespace fw
