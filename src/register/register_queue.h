// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Recording a result so that it is never lost: the record goes into a local
// queue file (through replaceFile) before the database is touched, the whole
// queue is then delivered in one transaction, and the queue is emptied only
// after the commit. A database that is away (server stopped, file locked by
// another PC, disk full) leaves the record in the queue for the next attempt.

#include <span>
#include <string>
#include <vector>

#include "register/register_record.h"
#include "register/register_store.h"

namespace detkit {

struct QueueRead {
    std::vector<RegisterRecord> records;
    std::string error; // the file is there but is not a queue; it is then set aside, not overwritten
};

// Missing file: an empty queue.
QueueRead readRegisterQueue(const std::string& path);
// The queue's bytes: {"pending": [record, ...]}.
std::string encodeRegisterQueue(const std::vector<RegisterRecord>& records);

struct RecordOutcome {
    bool stored = false; // the record is committed in the register
    bool queued = false; // ... or at least safe in the queue file
    int delivered = 0;   // queued records (this one included) committed by this attempt
    std::string status;  // for the status field: empty on success, "Register Error ! ..." otherwise
    std::string reason;  // for the log: the database's or the file's words
};

// Queues `records` and delivers the whole queue to `store`.
RecordOutcome recordResults(RegisterStore& store, const std::string& queuePath,
                            std::span<const RegisterRecord> records);

inline RecordOutcome recordResult(RegisterStore& store, const std::string& queuePath, const RegisterRecord& record)
{
    return recordResults(store, queuePath, std::span(&record, 1));
}

// Delivers what the queue holds (a retry); nothing to do is a success.
inline RecordOutcome deliverRegisterQueue(RegisterStore& store, const std::string& queuePath)
{
    return recordResults(store, queuePath, {});
}

} // namespace detkit
