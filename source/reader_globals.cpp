/*
 * Counts the users of poppler's globalParams under one mutex. The first acquire builds it and
 * silences error output, the last release destroys it, so each acquire needs one release.
 */
#include "source/reader_globals.h"

#include <Error.h>
#include <GlobalParams.h>

#include <mutex>

namespace writer {

namespace {

std::mutex gMutex;
int gUsers = 0;

// The engine shows nothing; poppler's complaints about damaged files are ignored.
void SilentErrorCallback(ErrorCategory, Goffset, const char *) {}

} // namespace

void AcquireReaderGlobals()
{
    std::lock_guard lock(gMutex);
    if (gUsers++ == 0) {
        globalParams = std::make_unique<GlobalParams>();
        globalParams->setErrQuiet(true);
        setErrorCallback(SilentErrorCallback);
    }
}

void ReleaseReaderGlobals()
{
    std::lock_guard lock(gMutex);
    // A release without a matching acquire leaves the count at zero.
    if (gUsers > 0 && --gUsers == 0)
        globalParams.reset();
}

int ReaderGlobalsUsers()
{
    std::lock_guard lock(gMutex);
    return gUsers;
}

} // namespace writer
