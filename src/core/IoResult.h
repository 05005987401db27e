#pragma once

// The one error style of readers and writers: what happened, and a message for people.

#include <QString>

namespace qdx {

struct IoResult {
    enum Status {
        Ok,
        CannotOpen,              // the file or device could not be opened for reading
        BadDocument,             // read, but not a well-formed document
        PasswordNotEntered,      // the password prompt was cancelled
        WrongPasswordOrDamaged,  // the package would not inflate
        CannotWrite,             // writing, syncing or the final rename failed
        ChangedOnDisk,           // the target was changed by someone else since it was read: not replaced
    };

    Status status = Ok;
    QString message;  // empty when Ok

    bool ok() const { return status == Ok; }
    explicit operator bool() const { return ok(); }

    static IoResult success() { return {}; }
    static IoResult failure(Status status, QString message) { return {status, std::move(message)}; }
};

}  // namespace qdx
