#include "source/interrupted_update.h"

#include "source/length_marker.h"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace writer {

namespace {

constexpr std::string_view kStartText = "%Plattero update of the first ";
constexpr std::string_view kStartEnd = " bytes\r";
constexpr std::string_view kEndOfFile = "%%EOF";
constexpr std::string_view kStartXref = "startxref";
// How far before "%%EOF" its "startxref" may lie in a revision's last lines.
constexpr std::int64_t kTrailerWindow = 64;
// The tail read to see whether the file ends with a complete revision.
constexpr std::int64_t kTailWindow = 1024;
// The file is searched backwards in blocks of this size.
constexpr std::int64_t kBlockSize = std::int64_t(1) << 20;

std::string ReadRange(int descriptor, std::int64_t offset, std::int64_t count)
{
    std::string bytes(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)), '\0');
    std::size_t total = 0;
    while (total < bytes.size()) {
        const ssize_t n =
            pread(descriptor, bytes.data() + total, bytes.size() - total, offset + static_cast<std::int64_t>(total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        total += static_cast<std::size_t>(n);
    }
    bytes.resize(total);
    return bytes;
}

bool IsPdfWhitespace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0'; }

// "startxref", a number and "%%EOF" close the file, with nothing but white space after them.
bool EndsWithCompleteRevision(int descriptor, std::int64_t size)
{
    const std::int64_t window = std::min(size, kTailWindow);
    const std::string tail = ReadRange(descriptor, size - window, window);
    std::size_t end = tail.size();
    while (end > 0 && IsPdfWhitespace(tail[end - 1]))
        --end;
    const std::string_view text(tail.data(), end);
    if (text.size() < kEndOfFile.size() || text.substr(text.size() - kEndOfFile.size()) != kEndOfFile)
        return false;
    const std::size_t startxref = text.rfind(kStartXref);
    if (startxref == std::string_view::npos)
        return false;
    std::size_t pos = startxref + kStartXref.size();
    while (pos < text.size() && IsPdfWhitespace(text[pos]))
        ++pos;
    std::int64_t offset = 0;
    std::size_t digits = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 18; ++pos, ++digits)
        offset = offset * 10 + (text[pos] - '0');
    return digits > 0 && offset < size;
}

// The offset the file's last "startxref" names, when its last lines are a complete revision's.
std::optional<std::int64_t> LastSectionOffset(int descriptor, std::int64_t size)
{
    const std::int64_t window = std::min(size, kTailWindow);
    const std::string tail = ReadRange(descriptor, size - window, window);
    const std::size_t startxref = tail.rfind(kStartXref);
    if (startxref == std::string::npos)
        return std::nullopt;
    std::size_t pos = startxref + kStartXref.size();
    while (pos < tail.size() && IsPdfWhitespace(tail[pos]))
        ++pos;
    std::int64_t offset = 0;
    std::size_t digits = 0;
    for (; pos < tail.size() && tail[pos] >= '0' && tail[pos] <= '9' && digits < 18; ++pos, ++digits)
        offset = offset * 10 + (tail[pos] - '0');
    if (digits == 0 || offset <= 0 || offset >= size)
        return std::nullopt;
    return offset;
}

// A "%%EOF" at position that ends a revision (its "startxref" just before it), not bytes that
// happen to read so inside stream data.
bool EndsRevision(int descriptor, std::int64_t position)
{
    const std::int64_t from = std::max<std::int64_t>(0, position - kTrailerWindow);
    return ReadRange(descriptor, from, position - from).find(kStartXref) != std::string::npos;
}

// Only white space follows the "%%EOF" at `position`.
bool EndsWithOnlySpaceAfter(int descriptor, std::int64_t position, std::int64_t size)
{
    const std::int64_t from = position + static_cast<std::int64_t>(kEndOfFile.size());
    if (size - from > 64)
        return false;
    const std::string rest = ReadRange(descriptor, from, size - from);
    for (char c : rest)
        if (!IsPdfWhitespace(c))
            return false;
    return true;
}

// The start line of an update, at `position` (its "%"), when it names the offset of its own
// line break: the update then began there.
std::optional<std::int64_t> UpdateStartAt(int descriptor, std::int64_t position, std::int64_t size)
{
    const std::int64_t start = position - 1;
    if (start <= 0)
        return std::nullopt;
    const std::string line = UpdateStartLine(start);
    if (start + static_cast<std::int64_t>(line.size()) > size)
        return std::nullopt;
    if (ReadRange(descriptor, start, static_cast<std::int64_t>(line.size())) != line)
        return std::nullopt;
    return start;
}

} // namespace

std::string UpdateStartLine(std::int64_t length)
{
    std::string line = "\r";
    line += kStartText;
    line += std::to_string(length);
    line += kStartEnd;
    return line;
}

std::optional<std::int64_t> FindUnfinishedUpdate(int descriptor, std::int64_t size)
{
    if (descriptor < 0 || size <= 0 || EndsWithCompleteRevision(descriptor, size))
        return std::nullopt;
    // Backwards from the end: the first start line met is the unfinished update's, unless a
    // complete revision ends after it. Blocks overlap by a pattern's length, and a match counts
    // only when it begins before the part already searched.
    const auto overlap = static_cast<std::int64_t>(std::max(kStartText.size(), kEndOfFile.size()));
    std::int64_t limit = size;
    while (limit > 0) {
        const std::int64_t from = std::max<std::int64_t>(0, limit - kBlockSize);
        const std::int64_t to = std::min(size, limit + overlap);
        const std::string block = ReadRange(descriptor, from, to - from);
        if (static_cast<std::int64_t>(block.size()) != to - from)
            return std::nullopt;
        const std::string_view text = block;
        std::size_t searchEnd = static_cast<std::size_t>(limit - from);
        for (;;) {
            // The later of the two patterns that begins before searchEnd.
            const std::size_t window = std::min(text.size(), searchEnd + overlap);
            const std::string_view part = text.substr(0, window);
            std::size_t start = part.rfind(kStartText);
            while (start != std::string_view::npos && start >= searchEnd)
                start = start == 0 ? std::string_view::npos : part.rfind(kStartText, start - 1);
            std::size_t eof = part.rfind(kEndOfFile);
            while (eof != std::string_view::npos && eof >= searchEnd)
                eof = eof == 0 ? std::string_view::npos : part.rfind(kEndOfFile, eof - 1);
            if (start == std::string_view::npos && eof == std::string_view::npos)
                break;
            const bool startIsLater = eof == std::string_view::npos || (start != std::string_view::npos && start > eof);
            const std::size_t found = startIsLater ? start : eof;
            const std::int64_t position = from + static_cast<std::int64_t>(found);
            if (startIsLater) {
                if (auto begin = UpdateStartAt(descriptor, position, size))
                    return begin;
            } else if (EndsRevision(descriptor, position)) {
                return std::nullopt; // a revision completed after any update of ours began
            }
            searchEnd = found;
            if (searchEnd == 0)
                break;
        }
        limit = from;
    }
    return std::nullopt;
}

std::optional<std::int64_t> OurNewestUpdate(int descriptor, std::int64_t size)
{
    constexpr std::string_view kMarker = "/Zuruved (";
    // An update's trailer, or its cross-reference stream's dictionary, fits in a few lines.
    constexpr std::int64_t kDictionaryWindow = 4096;
    if (descriptor < 0 || size <= 0 || !EndsWithCompleteRevision(descriptor, size))
        return std::nullopt;
    const auto section = LastSectionOffset(descriptor, size);
    if (!section)
        return std::nullopt;
    // The section's dictionary: the trailer after a table, the stream's own before its data.
    std::string text;
    std::size_t from = 0, to = 0;
    const std::string head = ReadRange(descriptor, *section, std::min(kDictionaryWindow, size - *section));
    const std::size_t first = head.find_first_not_of(" \t\r\n\f");
    if (first != std::string::npos && head.compare(first, 4, "xref") == 0) {
        const std::int64_t window = std::min(size, kDictionaryWindow);
        text = ReadRange(descriptor, size - window, window);
        from = text.rfind("trailer");
        to = text.rfind(kStartXref);
    } else {
        text = head;
        from = text.find("<<");
        to = text.find("stream");
    }
    if (from == std::string::npos || to == std::string::npos || from > to)
        return std::nullopt;
    const std::size_t marker = text.find(kMarker, from);
    if (marker == std::string::npos || marker > to)
        return std::nullopt;
    const std::size_t letters = marker + kMarker.size();
    const std::size_t close = text.find(')', letters);
    if (close == std::string::npos || close > to)
        return std::nullopt;
    const auto length = LengthFromMarker(std::string_view(text).substr(letters, close - letters));
    if (!length || *length <= 0 || *length >= size || *length >= *section)
        return std::nullopt;
    const std::string line = UpdateStartLine(*length);
    if (ReadRange(descriptor, *length, static_cast<std::int64_t>(line.size())) != line)
        return std::nullopt;
    return *length;
}

bool EndsWithOurUpdate(int descriptor, std::int64_t size) { return OurNewestUpdate(descriptor, size).has_value(); }

UndoableUpdate FindUndoableUpdate(int descriptor, std::int64_t size)
{
    UndoableUpdate undo;
    if (!EndsWithCompleteRevision(descriptor, size)) {
        undo.problem = "it does not end with a complete revision";
        return undo;
    }
    const auto start = OurNewestUpdate(descriptor, size);
    if (!start) {
        undo.problem = "its newest revision is not an update written by Plattero";
        return undo;
    }
    // The revision before ours is complete, and ours points back at its section.
    const auto before = LastSectionOffset(descriptor, *start);
    if (!EndsWithCompleteRevision(descriptor, *start) || !before) {
        undo.problem = "what comes before its newest update does not end with a complete revision";
        return undo;
    }
    const auto section = LastSectionOffset(descriptor, size);
    const std::string dictionary = section ? ReadRange(descriptor, *section, std::min<std::int64_t>(4096, size - *section))
                                           : std::string();
    const std::string prev = "/Prev " + std::to_string(*before) + " ";
    const bool tableForm = dictionary.find_first_not_of(" \t\r\n\f") != std::string::npos &&
                           dictionary.compare(dictionary.find_first_not_of(" \t\r\n\f"), 4, "xref") == 0;
    const std::string trailer = tableForm ? ReadRange(descriptor, size - std::min<std::int64_t>(size, 4096),
                                                      std::min<std::int64_t>(size, 4096))
                                          : dictionary;
    if (trailer.find(prev) == std::string::npos) {
        undo.problem = "its newest update does not follow the revision before it";
        return undo;
    }
    // Nothing of anyone else's between: no other revision ends inside the update, read in blocks
    // that overlap by a pattern's length.
    for (std::int64_t from = *start; from < size; from += kBlockSize) {
        const std::string block = ReadRange(descriptor, from, std::min(kBlockSize + 8, size - from));
        for (std::size_t eof = block.find(kEndOfFile); eof != std::string::npos; eof = block.find(kEndOfFile, eof + 1)) {
            const std::int64_t at = from + static_cast<std::int64_t>(eof);
            if (at - from >= kBlockSize)
                break; // the next block's
            if (EndsRevision(descriptor, at) && !EndsWithOnlySpaceAfter(descriptor, at, size)) {
                undo.problem = "more than one revision follows the update written by Plattero";
                return undo;
            }
        }
    }
    undo.start = start;
    return undo;
}

std::int64_t CutOffUnfinishedUpdate(int descriptor)
{
    struct stat st {};
    if (fstat(descriptor, &st) != 0)
        return -1;
    const auto start = FindUnfinishedUpdate(descriptor, st.st_size);
    if (!start)
        return 0;
    while (ftruncate(descriptor, *start) != 0) {
        if (errno != EINTR)
            return -1;
    }
    if (fsync(descriptor) != 0 && errno != EINVAL)
        return -1;
    return st.st_size - *start;
}

} // namespace writer
