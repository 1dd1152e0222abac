#include "core/wording/fault.h"

#include <cstdio>
#include <cstring>

namespace tessaron {

std::string HexNumber(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

namespace {

std::string Reason(int error) { return error != 0 ? std::strerror(error) : "unknown error"; }
std::string Bytes(uint64_t n) { return std::to_string(n) + " bytes"; }

}  // namespace

std::string DescribeFault(const Fault& f) {
    using K = FaultKind;
    switch (f.Kind) {
    case K::None: return {};
    case K::CannotOpen: return "cannot open " + f.Path + ": " + Reason(f.Errno);
    case K::IsFolder: return "cannot open " + f.Path + ": it is a folder";
    case K::NotRegularFile: return "cannot open " + f.Path + ": not a regular file";
    case K::ReadFailed: return "cannot read " + f.Path + ": " + Reason(f.Errno);
    case K::TooShort:
        return f.Path + " is not an FLX archive: it is " + Bytes(f.FileSize) +
               " long, not longer than the 128-byte header";
    case K::TooLarge:
        return f.Path + " is not an FLX archive: it is longer than the " + Bytes(f.Size) + " an archive may hold";
    case K::BadSignature:
        return f.Path + " is not an FLX archive: header byte " + HexNumber(f.Offset) + " is " +
               HexNumber(f.Value) + ", not 0x1A";
    case K::EntryTableCut:
        return f.Path + " is cut short: its entry table of " + std::to_string(f.Count) +
               " entries ends at offset " + HexNumber(f.Offset) + ", past the end of the file (" +
               Bytes(f.FileSize) + ")";
    case K::BlockCut:
        return f.Path + " is cut short: the block of entry " + HexNumber(f.Entry) + " at offset " +
               HexNumber(f.Offset) + " or its frame table runs past the end of the file (" +
               Bytes(f.FileSize) + ")";
    case K::FrameTablesTooLarge:
        return f.Path + " claims " + std::to_string(f.Count) + " frame table entries, more than a file of " +
               Bytes(f.FileSize) + " can hold";
    case K::IndexingStopped: return "indexing " + f.Path + " was stopped";
    case K::RecordOutsideFile:
        return "its record of " + Bytes(f.Size) + " at offset " + HexNumber(f.Offset) +
               " runs past the end of the archive (" + Bytes(f.FileSize) + ")";
    case K::RecordUnreadable:
        return "its record of " + Bytes(f.Size) + " at offset " + HexNumber(f.Offset) +
               " cannot be read: " + Reason(f.Errno);
    case K::RecordTooShort:
        return "its record of " + Bytes(f.Size) + " is shorter than its header and line table (height " +
               std::to_string(f.Height) + ")";
    case K::FrameTooLarge:
        return "its size of " + std::to_string(f.Width) + " by " + std::to_string(f.Height) +
               " pixels is beyond what can be decoded";
    case K::FrameTooLargeToDraw:
        return "its size of " + std::to_string(f.Width) + " by " + std::to_string(f.Height) +
               " pixels is beyond what can be drawn here (at most " + std::to_string(f.Count) + " pixels a side)";
    case K::NoMemory:
        return "not enough memory for its " + std::to_string(f.Width) + " by " + std::to_string(f.Height) + " pixels";
    case K::CannotCreate: return "Cannot create file " + f.Path + ": " + Reason(f.Errno);
    case K::WriteFailed: return "Stream write error on " + f.Path + ": " + Reason(f.Errno);
    case K::SpecialTarget:
        return "Cannot create file " + f.Path + ": not a regular file, character device or pipe";
    case K::ReplacedNotSynced:
        return "Cannot sync the folder of " + f.Path + ": " + Reason(f.Errno) + "; the new " + f.Path +
               " replaced the old one, but a crash may undo that";
    case K::WrittenNotSynced:
        return "Cannot sync the folder of " + f.Path + ": " + Reason(f.Errno) + "; " + f.Path +
               " was written, but a crash may lose it";
    }
    return {};
}

}  // namespace tessaron
