// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/replace_file.h"
#include "register/register_queue.h"
#include "register_backends.h"
#include "support/limited_child.h"

// The filters of the cases name only the fields they set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace detkit {
namespace {

using test::fullRecord;

// Reads the whole file as bytes, or returns an empty array when it cannot be opened, so a missing
// file and an empty one compare equal.
QByteArray contentsOf(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each case runs once per backend: GetParam() is "sqlite" or "postgresql", and the cases rely on
// location, queue, dir, opened() and all() from the base.
class RegisterQueueTest : public test::RegisterBackends {
  protected:
    // Makes the database refuse writes as it does in the laboratory: another
    // PC holds the SQLite file's write lock, or the server is stopped.
    void takeAway()
    {
        if (GetParam() == "sqlite") {
            // A separate named connection holds the lock, so the stores under test stay
            // unaffected; bringBack() finds it again by this name.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "detkit.test.holder");
            db.setDatabaseName(QString::fromStdString(location.path));
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            // BEGIN IMMEDIATE takes SQLite's write lock at once, so every other writer sees the
            // database busy until the ROLLBACK in bringBack().
            ASSERT_TRUE(q.exec("BEGIN IMMEDIATE")) << q.lastError().text().toStdString();
            // Stores made from location after this point wait only about 100 ms on the held lock,
            // so a refused write fails quickly instead of hanging the case.
            location.busyTimeoutMs = 100;
        } else {
            // For PostgreSQL the server itself is stopped, so connections are refused rather than
            // kept waiting.
            ASSERT_TRUE(test::postgresControl("stop")) << "the server helper could not stop the server";
        }
    }
    void bringBack()
    {
        // Must follow takeAway() in the same case, because the SQLite branch reuses the holder
        // connection that takeAway() opened.
        if (GetParam() == "sqlite") {
            {
                QSqlQuery q(QSqlDatabase::database("detkit.test.holder"));
                ASSERT_TRUE(q.exec("ROLLBACK"));
                QSqlDatabase::database("detkit.test.holder").close();
            }
            QSqlDatabase::removeDatabase("detkit.test.holder");
        } else {
            ASSERT_TRUE(test::postgresControl("start")) << "the server helper could not start the server";
        }
    }
};

// Refused writes must go to the queue with a "Register Error ! " status, build up in order, and
// all be delivered once the database returns.
TEST_P(RegisterQueueTest, AWriteWhileTheDatabaseIsAwayIsQueuedAndDeliveredLater)
{
    const RegisterRecord before = fullRecord("S-before", "2026-12-13T06:00:00.000Z");
    {
        // The first record is written while the database is available, in its own scope so that
        // store is closed before the lock is taken.
        auto store = opened();
        ASSERT_TRUE(recordResult(*store, queue, before).stored);
    }
    takeAway();
    // Made after takeAway(), so it faces the refusing database and, for SQLite, the shortened busy
    // timeout.
    auto store = makeRegisterStore(location);
    const RegisterRecord during = fullRecord("S-during", "2026-12-13T06:10:00.000Z");
    const RecordOutcome failed = recordResult(*store, queue, during);
    EXPECT_FALSE(failed.stored);
    EXPECT_TRUE(failed.queued);
    // rfind at position 0 returns 0 only when the status starts with the prefix.
    EXPECT_EQ(failed.status.rfind("Register Error ! ", 0), 0u) << failed.status;
    EXPECT_FALSE(failed.reason.empty());
    QueueRead pending = readRegisterQueue(queue);
    ASSERT_EQ(pending.records.size(), 1u);
    EXPECT_EQ(pending.records[0], during);
    // A second one while it is still away joins the first.
    const RegisterRecord during2 = fullRecord("S-during-2", "2026-12-13T06:11:00.000Z");
    EXPECT_FALSE(recordResult(*store, queue, during2).stored);
    EXPECT_EQ(readRegisterQueue(queue).records.size(), 2u);
    bringBack();

    // The same store is used after bringBack(); delivery writes both queued records, counts them
    // in delivered and leaves the queue empty.
    const RecordOutcome delivered = deliverRegisterQueue(*store, queue);
    EXPECT_TRUE(delivered.stored) << delivered.reason;
    EXPECT_EQ(delivered.delivered, 2);
    EXPECT_TRUE(readRegisterQueue(queue).records.empty());
    std::vector<std::string> samples;
    for (const RegisterRecord& r : all(*store))
        samples.push_back(r.sampleId);
    // Newest first by recordedAt: 06:11, then 06:10, then the 06:00 record written before the
    // outage.
    EXPECT_EQ(samples, (std::vector<std::string>{"S-during-2", "S-during", "S-before"}));
    // With an empty queue, delivery does nothing and still reports stored.
    EXPECT_TRUE(deliverRegisterQueue(*store, queue).stored); // nothing left: nothing to do
    EXPECT_EQ(all(*store).size(), 3u);
}

// With a file-size limit only just above the queue's size, recording must either store both
// records in the database or report "NOT queued" and leave the queue untouched.
TEST_P(RegisterQueueTest, UnderAFileSizeLimitNothingIsClaimedAndNothingQueuedIsLost)
{
    // One record waits in the queue from an earlier failure.
    const RegisterRecord waiting = fullRecord("S-waiting", "2026-12-13T05:00:00.000Z");
    const std::string bytes = encodeRegisterQueue({waiting});
    // Puts one waiting record in the queue file directly, before any limit applies.
    ASSERT_TRUE(replaceFile(queue, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}).ok);
    {
        // Opening a store now creates the schema, so work under the limit does not also have to
        // create tables.
        auto store = opened(); // the schema is there before the limit
    }
    const QByteArray queueBefore = contentsOf(queue);
    const RegisterRecord fresh = fullRecord("S-fresh", "2026-12-13T06:00:00.000Z");
    // The limit is the queue's current size plus 200 bytes, so rewriting the queue with a second
    // record may not fit; the lambda joins "stored" or "not stored" to the status with '|' so both
    // outcomes can be told apart afterwards.
    const auto answer = test::runUnderFileSizeLimit(static_cast<rlim_t>(queueBefore.size()) + 200, [&] {
        auto store = makeRegisterStore(location);
        const RecordOutcome o = recordResult(*store, queue, fresh);
        return std::string(o.stored ? "stored" : "not stored") + "|" + o.status;
    });
    ASSERT_TRUE(answer);
    auto store = opened();
    std::vector<std::string> samples;
    for (const RegisterRecord& r : all(*store))
        samples.push_back(r.sampleId);
    // Both outcomes are accepted in general; only the PostgreSQL check below insists on the stored
    // one.
    if (answer->rfind("stored|", 0) == 0) {
        // The database took both although the queue could not grow.
        EXPECT_EQ(samples, (std::vector<std::string>{"S-fresh", "S-waiting"}));
    } else {
        EXPECT_NE(answer->find("|Register Error ! "), std::string::npos) << *answer;
        EXPECT_NE(answer->find("NOT queued"), std::string::npos) << *answer;
        EXPECT_EQ(contentsOf(queue), queueBefore); // the waiting record is still there, byte for byte
        EXPECT_TRUE(samples.empty());
    }
    // PostgreSQL's files are written by the server, not by the limited process, so the record has
    // to be stored there.
    if (GetParam() == "postgresql") {
        EXPECT_EQ(answer->rfind("stored|", 0), 0u) << *answer;
    }
    // Without the limit the queue is delivered.
    const RecordOutcome later = deliverRegisterQueue(*store, queue);
    EXPECT_TRUE(later.stored) << later.reason;
    EXPECT_GE(all(*store).size(), 1u);
    // The waiting record is present exactly once in either branch, so delivering a record that was
    // already stored does not duplicate it.
    EXPECT_EQ(all(*store, {.sampleText = "S-waiting"}).size(), 1u);
}

// Two forked processes record at the same moment; both must report stored, both rows must exist,
// and nothing may fall back to the queue.
TEST_P(RegisterQueueTest, TwoProcessesRecordingAtOnceBothLand)
{
    {
        auto store = opened();
    }
    int gate[2];
    // The pipe is a start gate: children block reading it until every write end is closed.
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> children;
    for (const char* sample : {"S-first-pc", "S-second-pc"}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(gate[1]);
            char c;
            (void)::read(gate[0], &c, 1); // both start when the gate closes
            auto store = makeRegisterStore(location);
            const RecordOutcome o = recordResult(*store, queue, fullRecord(sample, utcNowText()));
            ::_exit(o.stored ? 0 : 3);
        }
        children.push_back(child);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto store = opened();
    // "-pc" occurs in both sample ids, so exactly the two children's records match.
    EXPECT_EQ(all(*store, {.sampleText = "-pc"}).size(), 2u);
    EXPECT_TRUE(readRegisterQueue(queue).records.empty());
}

// A queue file that does not parse is kept aside under a "damaged-" name with its bytes unchanged,
// and the new record is still stored.
TEST_P(RegisterQueueTest, ADamagedQueueIsSetAsideNotOverwritten)
{
    const std::string garbage = "{\"pending\": [ {\"uid\": tru";
    ASSERT_TRUE(replaceFile(queue, {reinterpret_cast<const std::uint8_t*>(garbage.data()), garbage.size()}).ok);
    auto store = opened();
    const RecordOutcome o = recordResult(*store, queue, fullRecord("S-1", utcNowText()));
    EXPECT_TRUE(o.stored);
    // The reason tells the operator about the unreadable queue even though the record itself was
    // stored.
    EXPECT_NE(o.reason.find("not a register queue"), std::string::npos) << o.reason;
    const QStringList aside = QDir(dir.path()).entryList({"register-queue.json.damaged-*"});
    ASSERT_EQ(aside.size(), 1);
    // The copy set aside holds exactly the original bytes.
    EXPECT_EQ(contentsOf(dir.filePath(aside[0]).toStdString()).toStdString(), garbage);
}

// backendName turns each parameter into the name of its instance.
INSTANTIATE_TEST_SUITE_P(Backends, RegisterQueueTest, ::testing::Values("sqlite", "postgresql"), test::backendName);

} // namespace
} // namespace detkit
