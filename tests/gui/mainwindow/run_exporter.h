// tessaron-export run in this process, for comparing the viewer's exports
// with the files the command line writes.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include <QStringList>
#include <QTest>

#include "programs/tessaron-export/command_line.h"
#include "support/fixtures.h"

namespace tessaron::testing {

// Runs `tessaron-export OPTIONS... ARCHIVE FOLDER`; returns its exit status.
inline int RunExporter(const std::string& archive, const std::string& folder, std::vector<std::string> options) {
    std::vector<std::string> args = {"tessaron-export"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(archive);
    args.push_back(folder);
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    return cli::Main(int(argv.size()), argv.data(), out, err, false);
}

// The same with the options as a test's data column holds them.
inline int RunExporter(const std::string& archive, const std::string& folder, const QStringList& options) {
    std::vector<std::string> list;
    for (const QString& o : options) list.push_back(o.toStdString());
    return RunExporter(archive, folder, std::move(list));
}

// The viewer's export folder holds exactly `files`, each byte for byte as
// tessaron-export wrote it into `cliFolder`.
inline void ExpectTheFilesOfTheCommandLine(const TempDir& viewerFolder, const TempDir& cliFolder,
                                           const QStringList& files) {
    std::vector<std::string> expected;
    for (const QString& f : files) expected.push_back(f.toStdString());
    QCOMPARE(ListFiles(viewerFolder.Path()), expected);
    for (const std::string& name : expected)
        QVERIFY(ReadFileBytes(viewerFolder.File(name)) == ReadFileBytes(cliFolder.File(name)));
}

}  // namespace tessaron::testing
