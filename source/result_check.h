// The check of a written result before anyone is told it was stamped: the file is
// opened again, as a reader would, and compared with the document it came from.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace writer {

struct SourceDocument;

struct ResultExpectation {
    // The document as it was: page count, page boxes and rotation, encryption, and whether it
    // needs a password to open.
    const SourceDocument *reference = nullptr;
    // Pages (1-based) that must show the update's own content.
    std::vector<int> stampedPages;
    // Object numbers from here on were written by the update.
    int firstNewObject = 0;
    std::optional<std::string> ownerPassword;
    std::optional<std::string> userPassword;
    // The stamps are annotations: the pages' content must be what it was.
    bool stampsAsAnnotations = false;
};

// Opens the first `length` bytes of the file behind `descriptor` (not taken over) and
// checks them against `expected`. Nothing when the result is sound, else what is wrong.
std::optional<std::string> CheckWrittenResult(int descriptor, std::int64_t length, const ResultExpectation &expected);

} // namespace writer
