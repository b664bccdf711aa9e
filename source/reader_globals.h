// poppler's process-wide parameters, set up while at least one user holds them.
#pragma once

namespace writer {

void AcquireReaderGlobals();
void ReleaseReaderGlobals();
int ReaderGlobalsUsers();

} // namespace writer
