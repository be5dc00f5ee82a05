// SPDX-License-Identifier: GPL-3.0-or-later
// The man page keeps up with the program: every option that `detkit --help`
// lists is described in packaging/detkit.1, with the exit codes. A new option
// fails this test until its entry is written there.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include "app/options.h"

namespace detkit {
namespace {

QString manPage()
{
    QFile f(QStringLiteral(DETKIT_MAN_PAGE));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // troff writes a minus that must stay one as "\-".
    return QString::fromUtf8(f.readAll()).replace("\\-", "-");
}

// The options of the usage text: the first word of each option line, and
// the alternatives in it ("--help, -h").
QStringList usageOptions()
{
    QStringList options;
    const QRegularExpression option(R"(^\s+(-{1,2}[a-z][a-z0-9-]*(=[a-z0-9]+)?))");
    for (const QString& line : QString::fromStdString(usageText()).split('\n')) {
        const QRegularExpressionMatch m = option.match(line);
        if (m.hasMatch())
            options << m.captured(1);
    }
    return options;
}

TEST(ManPage, DescribesEveryOptionOfTheUsageText)
{
    const QString page = manPage();
    ASSERT_FALSE(page.isEmpty()) << "cannot read " << DETKIT_MAN_PAGE;
    const QStringList options = usageOptions();
    ASSERT_GE(options.size(), 15) << "the usage text's option lines are no longer found";
    EXPECT_TRUE(options.contains("--simulate=ft232r"));
    for (const QString& o : options) {
        // As an entry of its own under OPTIONS: ".B --version" or ".BI --info " FILE".
        const QRegularExpression entry("^\\.(B|BI|BR) " + QRegularExpression::escape(o) + "(\\s|\"|,|$)",
                                       QRegularExpression::MultilineOption);
        EXPECT_TRUE(entry.match(page).hasMatch())
            << "option " << o.toStdString() << " is in the usage text but has no entry in packaging/detkit.1: "
            << "describe it under OPTIONS there";
    }
}

// Fault: --report-pdf was described but missing from the synopsis.
TEST(ManPage, TheSynopsisShowsEveryWayToRunTheProgram)
{
    const QString page = manPage();
    const qsizetype from = page.indexOf(".SH SYNOPSIS");
    const qsizetype to = page.indexOf(".SH DESCRIPTION");
    ASSERT_GE(from, 0);
    ASSERT_GT(to, from);
    const QString synopsis = page.mid(from, to - from);
    for (const char* mode :
         {"--measure", "--info", "--convert", "--export-ascii", "--report-pdf", "--analyze", "--make-reference"})
        EXPECT_TRUE(synopsis.contains(mode)) << mode;
}

TEST(ManPage, GivesTheExitCodes)
{
    const QString page = manPage();
    const qsizetype section = page.indexOf(".SH EXIT STATUS");
    ASSERT_GE(section, 0);
    for (const char* code : {"0", "1", "2"})
        EXPECT_TRUE(page.indexOf(QString(".B %1\n").arg(code), section) > section) << "exit code " << code;
}

} // namespace
} // namespace detkit
