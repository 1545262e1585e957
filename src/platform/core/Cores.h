// How many cores this process may run on: its affinity (taskset, a container's share), not
// the machine's count. Worker pools are sized by it; more threads than that only take turns.
#pragma once
#include <cstddef>

namespace vt {

size_t UsableCores();

}  // namespace vt
