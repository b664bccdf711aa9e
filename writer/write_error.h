// Why a document could not be written: the system call that failed and what it reported, kept
// by the writer so that its caller can say so instead of guessing from errno later.
#pragma once

#include <optional>
#include <string>

namespace writer {

enum class WriteCall {
    Write,  // the bytes themselves
    Sync,   // making them durable
    Close,  // closing the file (which may report a delayed write error)
};

struct WriteError {
    WriteCall call = WriteCall::Write;
    int errorNumber = 0; // errno of the call
    // "No space left on device (write)".
    std::string Message() const;
};

// The failure of `call` that has just happened, with the errno it left.
WriteError LastSystemError(WriteCall call);

// A document saved, or the error that stopped its save.
struct SaveResult {
    std::optional<WriteError> error;
    explicit operator bool() const { return !error; }
};

} // namespace writer
