// A program that holds a password must not leave it in a core file when it crashes.
#pragma once

namespace platform {

// Sets the core file size limit to 0 for the rest of the process's life (children inherit it).
// Called wherever a password is taken in; calling it again does nothing more. False when the
// system refused.
bool KeepSecretsOutOfCoreDumps();

} // namespace platform
