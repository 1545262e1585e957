/*
 * Turns a progression status into its lower-case word; a value outside the three enumerators comes
 * out as "start".
 */
#include "platform/services/Services.h"

namespace vt {

std::string_view ToString(ProgressionStatus status) {
    switch (status) {
        case ProgressionStatus::Start: return "start";
        case ProgressionStatus::Complete: return "complete";
        case ProgressionStatus::Fail: return "fail";
    }
    return "start";
}

}  // namespace vt
