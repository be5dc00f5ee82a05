// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs the real detkit program as the operator runs it from a shell: its exit
// code and what it prints, optionally under a file-size limit (a write past
// it fails with EFBIG, as a full disk fails).

#include <sys/resource.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

namespace detkit::test {

struct ProgramRun {
    int exitCode = -1; // -1: did not end normally in time
    QByteArray out;
    QByteArray err;
};

// `env`: the environment to run it in, when not this one.
inline ProgramRun runDetkit(const QStringList& args, rlim_t fileSizeLimit = RLIM_INFINITY,
                            const QProcessEnvironment* env = nullptr)
{
    QProcess p;
    if (env != nullptr)
        p.setProcessEnvironment(*env);
    if (fileSizeLimit != RLIM_INFINITY)
        p.setChildProcessModifier([fileSizeLimit] {
            const rlimit lim{fileSizeLimit, fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &lim);
        });
    p.start(QStringLiteral(DETKIT_EXE), args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return {};
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

inline QByteArray contentsOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace detkit::test
