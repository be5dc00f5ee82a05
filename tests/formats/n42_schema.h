// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every N42 document the tests write is validated with xmllint against the
// published N42.42-2012 schema (the subset under tests/formats only when the
// published one is not beside the clone; see CMakeLists.txt).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace detkit::test {

inline constexpr bool kPublishedN42Schema = DETKIT_N42_SCHEMA_PUBLISHED != 0;

// xmllint's verdict on the document: its exit code and its messages.
inline std::pair<int, std::string> validateN42(const std::vector<std::uint8_t>& document)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("out.n42");
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return {-1, "cannot write " + file.toStdString()};
    out.write(reinterpret_cast<const char*>(document.data()), static_cast<qint64>(document.size()));
    out.close();
    QProcess xmllint;
    xmllint.setProcessChannelMode(QProcess::MergedChannels);
    xmllint.start("xmllint", {"--noout", "--schema", DETKIT_N42_SCHEMA, file});
    if (!xmllint.waitForFinished(60000))
        return {-1, "xmllint did not run (scripts/deps.sh installs libxml2-utils)"};
    return {xmllint.exitCode(), xmllint.readAll().toStdString()};
}

// The same for a file the code under test wrote.
inline std::pair<int, std::string> validateN42File(const std::string& path)
{
    QFile in(QString::fromStdString(path));
    if (!in.open(QIODevice::ReadOnly))
        return {-1, "cannot read " + path};
    const QByteArray bytes = in.readAll();
    return validateN42({bytes.begin(), bytes.end()});
}

} // namespace detkit::test
