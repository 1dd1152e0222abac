// The small conversions every part of the main window shares: paths
// between the file system's bytes and Qt's text, the core's messages as
// sentences, and where a dialog opens.
#pragma once

#include <string>

#include <QString>

#include "core/wording/fault.h"

namespace tessaron {

// A path as the file system holds it, as text, and back.
QString DecodedPath(const std::string& path);
std::string EncodedPath(const QString& path);

// A message of the core's ("cannot open x.flx: ..."), as the sentence a
// message box or the status line shows.
QString MessageSentence(const std::string& text);

// "Frame 01A-005 cannot be read: <why>" (or "cannot be decoded"): how the
// viewer names a frame that gives no picture.
QString FrameProblemText(const QString& frameName, const Fault& fault);

// Where a file or folder dialog opens: the folder used last for it, or
// else the open archive's folder; empty (the platform's choice) when
// there is neither.
QString StartFolder(const std::string& lastUsed, const std::string& archivePath);

}  // namespace tessaron
