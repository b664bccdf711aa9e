#include "engine/poppler_globals.h"

#include "source/reader_globals.h"

namespace engine {

void AcquirePopplerGlobals() { writer::AcquireReaderGlobals(); }
void ReleasePopplerGlobals() { writer::ReleaseReaderGlobals(); }
int PopplerGlobalsUsers() { return writer::ReaderGlobalsUsers(); }

} // namespace engine
