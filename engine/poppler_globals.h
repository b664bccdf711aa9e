// The reader's process-wide parameters live while at least one document (or scope) holds them.
#pragma once

namespace engine {

void AcquirePopplerGlobals();
void ReleasePopplerGlobals();
int PopplerGlobalsUsers();

// Keeps the parameters alive over a batch: without it they are set up again for
// every document, which costs more than stamping a small one.
class PopplerGlobalsScope {
public:
    PopplerGlobalsScope() { AcquirePopplerGlobals(); }
    ~PopplerGlobalsScope() { ReleasePopplerGlobals(); }
    PopplerGlobalsScope(const PopplerGlobalsScope &) = delete;
    PopplerGlobalsScope &operator=(const PopplerGlobalsScope &) = delete;
};

} // namespace engine
