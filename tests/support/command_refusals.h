// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command-line modes that write one file refuse bad input the same way:
// exit code 1, nothing on standard output, one line on standard error that
// starts "detkit: " and says why, the old output file byte for byte and no
// temporary file beside it. One table runner for all of them.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <span>

#include "app/program_run.h"

namespace detkit::test {

struct Refusal {
    const char* name;
    QStringList args;
    const char* says;                     // a part of the line on standard error
    rlim_t fileSizeLimit = RLIM_INFINITY; // a real limit makes the write fail part way
};

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Runs the program with each refusal's arguments; afterwards `output` must
// still hold `old`, and `folder` exactly the files it held before.
inline void expectRefusals(std::span<const Refusal> refusals, const QString& output, const QByteArray& old,
                           const QString& folder)
{
    writeFile(output, old);
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.name);
        writeFile(output, old);
        const ProgramRun r = runDetkit(c.args, c.fileSizeLimit);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith("detkit: ")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        EXPECT_EQ(contentsOf(output), old);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), before); // no temporary file left
    }
}

} // namespace detkit::test
