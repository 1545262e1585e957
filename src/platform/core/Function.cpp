/*
 * Reports a call to an empty vt::Function on stderr and aborts.
 */
#include "platform/core/Function.h"

#include <cstdio>
#include <cstdlib>

namespace vt::function_detail {

void EmptyCall() {
    std::fputs("vt::Function: called while empty\n", stderr);
    std::abort();
}

}  // namespace vt::function_detail
