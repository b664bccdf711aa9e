// Reading a source's Information dictionary into the writer's slots and writing
// the Information dictionary of a saved document.
#pragma once

#include "writer/document_info.h"

#include <ctime>
#include <string>
#include <string_view>

class PDFDoc;

namespace writer {

struct Writer;

// The producer written when no Producer value is known, and in the comment line of every update:
// our name and version number ("Corvane Plattero 0.1.0"; never the git revision, so that the
// stamped bytes do not change with every commit).
std::string DefaultProducer();

// Stores a copy of `text` in a slot.
void SetInfoSlot(Writer *writer, InfoSlot slot, std::string_view text);

// Fills slots from the source's Information dictionary. With `onlyEmpty`, slots
// that already hold a value keep it. Values are kept byte for byte (a UTF-16 title
// stays UTF-16); other string entries of the dictionary are kept as extra entries.
void ReadSourceInfo(Writer *writer, PDFDoc *source, bool onlyEmpty);

// A date in its written form, "D:YYYYMMDDHHmmSS" followed by the offset of local
// time from UTC as +HH'mm' or -HH'mm'.
std::string FormatPdfDate(const std::tm &local, long utcOffsetSeconds);
std::string CurrentPdfDate();

// Writes the dictionary as object (number, generation) and feeds the digest.
void WriteInfoDictionary(Writer *writer, long number, int generation);

} // namespace writer
