// SPDX-License-Identifier: GPL-3.0-or-later
// One version everywhere: the program, its About box, the N42 files it writes,
// the man page and the AppStream metainfo all show the version the build was
// configured with, and the release date is the newest CHANGELOG.md entry's.
// (The Debian package's own Version field is compared in check_install.sh.)
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QRegularExpression>

#include "app/helpabout.h"
#include "formats/n42_format.h"
#include "program_run.h"

namespace detkit {
namespace {

const QString kVersion = QStringLiteral(DETKIT_EXPECTED_VERSION);

QString textOf(const QString& path)
{
    return QString::fromUtf8(test::contentsOf(path));
}

// "## 0.2.0 — 2026-12-13": the newest entry of the changelog.
QRegularExpressionMatch newestChangelogEntry()
{
    return QRegularExpression(QStringLiteral(R"(^## (\S+) — (\d{4}-\d\d-\d\d)$)"), QRegularExpression::MultilineOption)
        .match(textOf(QStringLiteral(DETKIT_CHANGELOG)));
}

TEST(Version, IsAPlainReleaseNumber)
{
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d+\.\d+\.\d+$)")).match(kVersion).hasMatch())
        << kVersion.toStdString();
}

TEST(Version, ProgramPrintsIt)
{
    const test::ProgramRun r = test::runDetkit({QStringLiteral("--version")});
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(QString::fromUtf8(r.out), QStringLiteral("detkit %1\n").arg(kVersion));
}

TEST(Version, AboutBoxShowsIt)
{
    TMcaAbout about;
    const auto* name = about.findChild<QLabel*>(QStringLiteral("ProductName"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("detkit %1").arg(kVersion));
}

TEST(Version, N42FilesNameIt)
{
    SpectrumRecord r;
    r.counts.assign(256, 1);
    r.realTime = r.liveTime = 1;
    r.start = DateTime{2026, 12, 13, 8, 0, 0};
    const EncodeResult n42 = encodeN42({&r, 1}, thisAnalyser());
    ASSERT_TRUE(n42.ok) << n42.reason;
    const QString xml = QString::fromUtf8(reinterpret_cast<const char*>(n42.bytes.data()), qsizetype(n42.bytes.size()));
    EXPECT_TRUE(xml.contains(QStringLiteral("<RadInstrumentComponentVersion>detkit %1<").arg(kVersion)))
        << xml.toStdString();
}

TEST(Version, ManPageAndMetainfoShowItWithTheChangelogDate)
{
    const QRegularExpressionMatch entry = newestChangelogEntry();
    ASSERT_TRUE(entry.hasMatch());
    EXPECT_EQ(entry.captured(1), kVersion);
    const QString date = entry.captured(2);

    const QString man = textOf(QStringLiteral(DETKIT_BUILT_MAN_PAGE));
    EXPECT_TRUE(man.startsWith(QStringLiteral(".TH DETKIT 1 \"%1\" \"detkit %2\"").arg(date, kVersion)))
        << man.left(80).toStdString();

    const QString metainfo = textOf(QStringLiteral(DETKIT_BUILT_METAINFO));
    EXPECT_TRUE(metainfo.contains(QStringLiteral("<release version=\"%1\" date=\"%2\"/>").arg(kVersion, date)));
    EXPECT_TRUE(metainfo.contains(QStringLiteral("<project_license>GPL-3.0-or-later</project_license>")));
    EXPECT_FALSE(metainfo.contains('@')) << "a placeholder was left unconfigured";
}

} // namespace
} // namespace detkit
