// The text of a source object read straight from the source file, through the writer's
// record of where each object lies.
#pragma once

#include <string>

namespace writer {

struct Writer;

// Reads the text of source object `number` from the source file at its recorded
// offset, up to and including its first "endobj". Empty when it cannot be read.
std::string ReadSourceObjectText(Writer *writer, long number);

} // namespace writer
