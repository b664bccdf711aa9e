/*
 * Captures errno together with the failed call and later builds readable text from the two, so the
 * message does not depend on what errno holds by then.
 */
#include "writer/write_error.h"

#include <cerrno>
#include <system_error>

namespace writer {

namespace {

const char *CallName(WriteCall call)
{
    switch (call) {
    case WriteCall::Write: return "write";
    case WriteCall::Sync: return "fsync";
    case WriteCall::Close: return "close";
    }
    return "write";
}

} // namespace

std::string WriteError::Message() const
{
    return std::generic_category().message(errorNumber) + " (" + CallName(call) + ")";
}

WriteError LastSystemError(WriteCall call) { return {call, errno}; }

} // namespace writer
