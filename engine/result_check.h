// The check of a written result before anyone is told it was stamped: the file is
// opened again, as a reader would, and compared with the document it came from.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PDFDoc;

namespace writer {
class SourceBytes;
}

namespace engine {

struct ResultExpectation {
    // The document as it was: page count, page boxes and rotation, encryption.
    PDFDoc *reference = nullptr;
    // The bytes of the reference, to learn whether it needs a password to open.
    std::shared_ptr<writer::SourceBytes> referenceBytes;
    // Pages (1-based) that must show the update's own content.
    std::vector<int> stampedPages;
    // Object numbers from here on were written by the update.
    int firstNewObject = 0;
    std::optional<std::string> ownerPassword;
    std::optional<std::string> userPassword;
};

// Opens the first `length` bytes of the file behind `descriptor` (not taken over) and
// checks them against `expected`. Nothing when the result is sound, else what is wrong.
std::optional<std::string> CheckWrittenResult(int descriptor, std::int64_t length, const ResultExpectation &expected);

} // namespace engine
