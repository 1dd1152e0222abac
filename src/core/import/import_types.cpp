/*
 * Builds the errors an import returns, each keeping the core Fault as its Cause beside the wording
 * that tells the user about it.
 */
#include "core/import/import_types.h"

namespace tessaron::import {

ImportError FaultError(const Fault& fault, const std::string& frame, const std::string& consequence) {
    ImportError error;
    error.Cause = fault;
    error.Reason = DescribeFault(fault);
    // With frame "frame 01A-005" and consequence "so its block cannot be rewritten", the reason
    // reads "frame 01A-005: <wording>, so its block cannot be rewritten".
    if (!frame.empty()) error.Reason = frame + ": " + error.Reason;
    if (!consequence.empty()) error.Reason += ", " + consequence;
    return error;
}

ImportError ImportFault(std::string file, const Fault& fault) {
    ImportError error(std::move(file), DescribeFault(fault));
    error.Cause = fault;
    return error;
}

Fault ImportFaultOf(FaultKind kind, uint32_t entry, uint32_t frame) {
    Fault fault;
    fault.Kind = kind;
    fault.Entry = entry;
    fault.Frame = frame;
    return fault;
}

}  // namespace tessaron::import
