// Errors raised by the format core when a file cannot be written.  Every
// other failure of the core is a result value the caller decides about.
// Both carry the fault, so their text names the file and the system's
// reason.
#pragma once

#include <stdexcept>
#include <string>

#include "core/wording/fault.h"

namespace tessaron {

inline Fault WriteFault(FaultKind kind, const std::string& path, int error) {
    Fault fault;
    fault.Kind = kind;
    fault.Path = path;
    fault.Errno = error;
    return fault;
}

// What both errors hold: the fault, whose wording is their text.
class EFileError : public std::runtime_error {
public:
    explicit EFileError(const Fault& fault) : std::runtime_error(DescribeFault(fault)), fault_(fault) {}
    const std::string& Path() const { return fault_.Path; }
    const Fault& Why() const { return fault_; }

private:
    Fault fault_;
};

// The file (or its temporary sibling) could not be created or put in place.
class EFCreateError : public EFileError {
public:
    EFCreateError(const std::string& path, int error) : EFileError(WriteFault(FaultKind::CannotCreate, path, error)) {}
    explicit EFCreateError(const Fault& fault) : EFileError(fault) {}
};

// A write to a created file failed (disk full, file-size limit, I/O error).
class EWriteError : public EFileError {
public:
    EWriteError(const std::string& path, int error) : EFileError(WriteFault(FaultKind::WriteFailed, path, error)) {}
    explicit EWriteError(const Fault& fault) : EFileError(fault) {}
};

}  // namespace tessaron
