// A loopback port where no server listens, for connections that must be
// refused.
#pragma once

namespace varkelo::test {

// A TCP port on loopback that nothing listens on.
int ClosedLoopbackPort();

}  // namespace varkelo::test
