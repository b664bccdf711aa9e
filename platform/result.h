// The one way our code reports a failure: a Result holds either a value or an Error, and an
// Error says what kind of failure it was and, in words a user can read, its cause (which file or
// object, which system call and its errno text, which stamp). The front ends turn errors into
// row texts, messages and exit codes; nothing below them guesses a cause.
#pragma once

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace platform {

enum class ErrorKind {
    Invalid,       // a value given by the caller cannot be used
    NotFound,      // a file or folder is not there
    Access,        // the system refuses access, or the file is read-only
    InUse,         // another run holds the file
    NeedsPassword, // an encrypted document needs its password, or the one given is wrong
    NotPdf,        // the file is not a PDF document
    Damaged,       // the document cannot be read as it is
    Unsupported,   // a document or picture of a kind we do not handle
    Read,          // reading failed
    Write,         // writing, flushing or renaming failed
    Check,         // the written result failed its check and was taken back
    Nothing,       // there was nothing to do (no page selected, every stamp left out)
    Usage,         // the command line, or a file or setting it names, needs fixing before a run
};

struct Error {
    ErrorKind kind = ErrorKind::Invalid;
    std::string message;

    // "<what> (<errno text>, <call>)".
    static Error FromErrno(ErrorKind kind, std::string_view what, std::string_view call, int number = errno);
};

// An Error that converts to any Result.
inline Error Fail(ErrorKind kind, std::string message) { return Error{kind, std::move(message)}; }

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T &value() & { return std::get<0>(state_); }
    const T &value() const & { return std::get<0>(state_); }
    T &&value() && { return std::get<0>(std::move(state_)); }
    T &operator*() & { return value(); }
    const T &operator*() const & { return value(); }
    T *operator->() { return &value(); }
    const T *operator->() const { return &value(); }

    const Error &error() const & { return std::get<1>(state_); }
    Error &&error() && { return std::get<1>(std::move(state_)); }

private:
    std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)) {}

    bool ok() const { return !error_; }
    explicit operator bool() const { return ok(); }
    const Error &error() const & { return *error_; }
    Error &&error() && { return std::move(*error_); }

private:
    std::optional<Error> error_;
};

using Status = Result<void>;

} // namespace platform
