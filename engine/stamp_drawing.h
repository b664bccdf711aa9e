// Drawing one stamp of a job into the page that is open in the writer.
#pragma once

#include "engine/stamp_job.h"

#include <cstddef>

namespace writer {
struct Writer;
}

namespace compose {
struct DocumentResources;
}

namespace engine {

// Draws the stamp; false when it could not be drawn (its font or picture could
// not be loaded), in which case it is skipped and the page goes on.
// Text stamps report what they could not draw as asked to the job, under `index`.
bool DrawStamp(writer::Writer *writer, compose::DocumentResources &resources, const StampJob &job, std::size_t index);

} // namespace engine
