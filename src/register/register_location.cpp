// SPDX-License-Identifier: GPL-3.0-or-later
// Where the register lives: its URL read and written back without a
// password, and the default SQLite file and queue in the data folder.
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include "register/register_store.h"

namespace detkit {

namespace {

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// Joins the writable generic data location with a "detkit" subfolder, with no trailing slash, so
// callers add "/register.sqlite" or "/register-queue.json" to it. Both the default SQLite file and
// the shared PostgreSQL queue live here.
std::string dataFolder()
{
    return (QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/detkit").toStdString();
}

} // namespace

std::string RegisterLocation::describe() const
{
    if (kind == Kind::sqlite)
        return "sqlite:" + path;
    // Only the host is percent-encoded, so a socket folder such as /run/postgresql becomes
    // %2Frun%2Fpostgresql. Its slashes then cannot end the host part that parseRegisterUrl's
    // pattern reads. No password is ever part of the text.
    const QString h = QString::fromStdString(host);
    return "postgresql://" + user + "@" + QUrl::toPercentEncoding(h).toStdString() + ":" + std::to_string(port) + "/" +
           database;
}

LocationParse parseRegisterUrl(const std::string& url)
{
    RegisterLocation l;
    // rfind at position 0 is a prefix test, and substr(7) drops the seven characters of "sqlite:".
    // For example, "sqlite:/data/r.sqlite" gives the path "/data/r.sqlite".
    if (url.rfind("sqlite:", 0) == 0) {
        l.path = url.substr(7);
        if (l.path.empty())
            return {std::nullopt, "--register sqlite:PATH needs the file's path"};
        return {l, {}};
    }
    // USER[:PASSWORD]@HOST[:PORT]/DB; HOST percent-encoded, as libpq writes a socket folder.
    static const QRegularExpression form(
        QStringLiteral("^postgres(?:ql)?://([^@/]*)@([^/:]*)(?::([0-9]{1,5}))?/([^/?#]*)$"));
    const QRegularExpressionMatch m = form.match(q(url));
    if (!m.hasMatch())
        return {std::nullopt, "--register takes sqlite:PATH or postgresql://USER@HOST[:PORT]/DB, not '" + url + "'"};
    // A colon in the user part means USER:PASSWORD, which is refused instead of being kept.
    if (m.captured(1).contains(':'))
        return {std::nullopt, "--register: no password in the URL; put it in ~/.pgpass or the register settings"};
    l.kind = RegisterLocation::Kind::postgresql;
    l.user = QUrl::fromPercentEncoding(m.captured(1).toUtf8()).toStdString();
    l.host = QUrl::fromPercentEncoding(m.captured(2).toUtf8()).toStdString();
    l.port = m.captured(3).isEmpty() ? 5432 : m.captured(3).toInt();
    l.database = QUrl::fromPercentEncoding(m.captured(4).toUtf8()).toStdString();
    if (l.user.empty() || l.host.empty() || l.database.empty() || l.port < 1 || l.port > 65535)
        return {std::nullopt, "--register postgresql://USER@HOST[:PORT]/DB needs the user, the host and the database"};
    return {l, {}};
}

RegisterSettingsCheck checkRegisterSettings(const std::string& url, const std::string& password)
{
    const std::string typed = q(url).trimmed().toStdString();
    // The password is checked before the URL, even when the URL is empty.
    if (password.find_first_of("\r\n") != std::string::npos)
        return {false, typed, "Password: one line, no line breaks"};
    if (typed.empty())
        return {true, typed, {}};
    const LocationParse parsed = parseRegisterUrl(typed);
    if (!parsed.location) {
        // The parser words its reasons for the command line's option.
        std::string reason = parsed.error;
        // The parser's messages start with "--register: " or "--register ". For example,
        // "--register sqlite:PATH needs the file's path" becomes "Register URL: sqlite:PATH needs
        // the file's path".
        for (const char* option : {"--register: ", "--register "})
            if (reason.rfind(option, 0) == 0)
                reason.erase(0, std::string(option).size());
        return {false, typed, "Register URL: " + reason};
    }
    if (parsed.location->kind == RegisterLocation::Kind::sqlite && !password.empty())
        return {false, typed, "Password: only a PostgreSQL register uses one; leave it empty for sqlite:"};
    return {true, typed, {}};
}

RegisterLocation defaultRegisterLocation()
{
    RegisterLocation l;
    // Sets only the path and keeps the default kind, which is the same kind the sqlite: branch of
    // parseRegisterUrl leaves in place.
    l.path = dataFolder() + "/register.sqlite";
    return l;
}

std::string defaultQueuePath(const RegisterLocation& location)
{
    // A SQLite queue sits beside its file, so "/x/r.sqlite" gives "/x/r.sqlite.queue.json". Every
    // PostgreSQL location shares one queue file in the data folder.
    if (location.kind == RegisterLocation::Kind::sqlite)
        return location.path + ".queue.json";
    return dataFolder() + "/register-queue.json";
}

} // namespace detkit
