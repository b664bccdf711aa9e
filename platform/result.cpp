/*
 * Puts a failure into one readable message: the given words, then the errno text and, when named,
 * the call in brackets.
 */
#include "platform/result.h"

#include <cstring>

namespace platform {

Error Error::FromErrno(ErrorKind kind, std::string_view what, std::string_view call, int number)
{
    std::string message(what);
    message += " (";
    message += std::strerror(number);
    if (!call.empty()) {
        message += ", ";
        message += call;
    }
    message += ')';
    return Error{kind, std::move(message)};
}

} // namespace platform
