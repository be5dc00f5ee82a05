// SPDX-License-Identifier: GPL-3.0-or-later
#include "register/register_queue.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLockFile>

#include "platform/replace_file.h"

namespace detkit {

namespace {

// Another process recording at the same moment waits this long for the queue.
constexpr int kQueueLockWaitMs = 30000;

std::span<const std::uint8_t> bytesOf(const std::string& s)
{
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A damaged queue is kept under another name for a person to look at; the
// records in it are not ours to throw away.
std::string setAside(const std::string& path)
{
    const std::string aside =
        path + ".damaged-" + QDateTime::currentDateTimeUtc().toString("yyyyMMddThhmmsszzz").toStdString();
    return QFile::rename(QString::fromStdString(path), QString::fromStdString(aside)) ? aside : std::string();
}

RecordOutcome failed(RecordOutcome out, const std::string& status, const std::string& reason)
{
    out.status = "Register Error ! " + status;
    out.reason = reason;
    qCWarning(lcRegister).noquote() << QString::fromStdString(out.status) << QString::fromStdString(reason);
    return out;
}

} // namespace

QueueRead readRegisterQueue(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return {{}, path + ": " + file.errorString().toStdString()};
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.object().value("pending").isArray())
        return {{}, path + ": not a register queue (" + error.errorString().toStdString() + ")"};
    QueueRead out;
    for (const QJsonValue& v : doc.object().value("pending").toArray()) {
        const std::optional<RegisterRecord> r = recordFromJson(v.toObject());
        if (!r)
            return {{}, path + ": a queued record is incomplete"};
        out.records.push_back(*r);
    }
    return out;
}

std::string encodeRegisterQueue(const std::vector<RegisterRecord>& records)
{
    QJsonArray pending;
    for (const RegisterRecord& r : records)
        pending.append(recordJson(r));
    return QJsonDocument(QJsonObject{{"pending", pending}}).toJson(QJsonDocument::Indented).toStdString();
}

RecordOutcome recordResults(RegisterStore& store, const std::string& queuePath, std::span<const RegisterRecord> records)
{
    RecordOutcome out;
    // One process at a time reads, extends and empties the queue: two
    // operators recording at once must not overwrite each other's entry.
    const QString lockPath = QString::fromStdString(queuePath + ".lock");
    QDir().mkpath(QFileInfo(lockPath).absolutePath());
    QLockFile lock(lockPath);
    if (!lock.tryLock(kQueueLockWaitMs))
        return failed(
            out, lock.error() == QLockFile::LockFailedError ? "the queue is busy" : "the queue cannot be locked",
            queuePath + ".lock: " +
                (lock.error() == QLockFile::LockFailedError ? "held by another program" : "cannot be written"));
    QueueRead queue = readRegisterQueue(queuePath);
    std::string note;
    if (!queue.error.empty()) {
        const std::string aside = setAside(queuePath);
        if (aside.empty())
            return failed(out, "the queue file is damaged", queue.error);
        note = queue.error + "; kept as " + aside;
        qCWarning(lcRegister).noquote() << QString::fromStdString(note);
    }
    if (records.empty() && queue.records.empty())
        return {true, false, 0, {}, note};
    queue.records.insert(queue.records.end(), records.begin(), records.end());
    const ReplaceResult written = replaceFile(queuePath, bytesOf(encodeRegisterQueue(queue.records)));
    out.queued = written.ok;
    StoreResult stored = store.open();
    if (stored.ok)
        stored = store.insert(queue.records);
    if (!stored.ok) {
        const std::string where = written.ok ? "kept in the queue" : "NOT queued: " + written.reason;
        return failed(out, "not recorded (" + where + ")", store.describe() + ": " + stored.reason);
    }
    out.stored = true;
    out.delivered = static_cast<int>(queue.records.size());
    out.reason = note;
    // Committed: the queue may go. Should emptying it fail, the next
    // delivery finds the records there already and stores them once.
    if (const ReplaceResult emptied = replaceFile(queuePath, bytesOf(encodeRegisterQueue({}))); !emptied.ok)
        out.reason += (out.reason.empty() ? "" : "; ") + emptied.reason;
    return out;
}

} // namespace detkit
