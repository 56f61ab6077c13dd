// The device's internet reachability from its network interfaces: reachable when an interface
// other than loopback is up and running with an IPv4 or IPv6 address.
#pragma once
#include "engine/platform/application.h"

namespace trephine {

NetworkReachability CheckNetworkInterfaces();

}  // namespace trephine
