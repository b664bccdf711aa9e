// Updates that a run did not finish (killed, or the machine went down while it appended): the
// original bytes are intact, followed by part of our update and no final "%%EOF". Every update
// we append begins with a line that names the length of what it was appended to, so such a tail
// is told apart from damage: it is cut off before the document is stamped again, and never taken
// for a damaged document to rebuild (which would keep the half-written stamps and drop the
// original bytes).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace writer {

// The line an update of a file of `length` bytes begins with (a comment to every reader).
std::string UpdateStartLine(std::int64_t length);

// Where the unfinished update at the end of the file behind descriptor (of `size` bytes) begins,
// which is the length of the document before it; nothing when the file ends with a complete
// revision, or when what follows its last complete revision is not the start of an update of ours.
std::optional<std::int64_t> FindUnfinishedUpdate(int descriptor, std::int64_t size);

// When the newest revision of the file behind descriptor (of `size` bytes) is a complete update
// of ours, the length of the file before it: its trailer (or cross-reference stream) carries our
// marker, and the length the marker names is where a start line of ours begins.
std::optional<std::int64_t> OurNewestUpdate(int descriptor, std::int64_t size);
bool EndsWithOurUpdate(int descriptor, std::int64_t size);

// Where the newest revision of the file begins when it is exactly one complete update of ours
// laid on a complete earlier revision (its /Prev names that revision's cross-reference section,
// and no other revision ends between them); otherwise why it cannot be taken back.
struct UndoableUpdate {
    std::optional<std::int64_t> start;
    std::string problem;
};
UndoableUpdate FindUndoableUpdate(int descriptor, std::int64_t size);

// Cuts an unfinished update off the file behind descriptor (opened for writing, locked). Answers
// how many bytes were removed: 0 when there was none; -1 when the file could not be cut.
std::int64_t CutOffUnfinishedUpdate(int descriptor);

} // namespace writer
