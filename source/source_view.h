// A document's original bytes opened by poppler's reading core: the reading side's one entry
// for callers that hold the bytes, without poppler's headers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class PDFDoc;

namespace writer {

class SourceBytes;

// poppler's document over bytes [0, length) of `bytes`, read through their shared block cache.
// `onReconstructed` is called when poppler has to rebuild the cross-reference table. The result
// is never null; whether it could be read is its isOk().
std::unique_ptr<PDFDoc> OpenSourceView(std::shared_ptr<SourceBytes> bytes, std::int64_t length,
                                       const std::optional<std::string> &ownerPassword = std::nullopt,
                                       const std::optional<std::string> &userPassword = std::nullopt,
                                       std::function<void()> onReconstructed = {});

} // namespace writer
