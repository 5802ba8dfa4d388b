// A CANopen connection on a fake server, opened as "KVPortal+:0".
#pragma once

#include "canopen/CanopenConnection.h"
#include "support/FakeServer.h"

namespace orvane::test {

using FakeCanopenPort = BasicFakePort<CanopenConnection>;

}  // namespace orvane::test
