#include "core/import/import_types.h"

namespace tessaron::import {

ImportError FaultError(const Fault& fault, const std::string& frame, const std::string& consequence) {
    ImportError error;
    error.Cause = fault;
    error.Reason = DescribeFault(fault);
    if (!frame.empty()) error.Reason = frame + ": " + error.Reason;
    if (!consequence.empty()) error.Reason += ", " + consequence;
    return error;
}

}  // namespace tessaron::import
