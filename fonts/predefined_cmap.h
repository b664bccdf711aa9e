// The predefined CMaps that a composite font names as its encoding (90ms-RKSJ-H, GBKp-EUC-H, ...):
// character codes of one to four bytes to the CIDs of a character collection. They are read from
// the PostScript CMap resources that poppler-data installs; each resource is untrusted text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fonts {

class PredefinedCMap {
public:
    // The CID of the whole code `code`; empty when no code space range holds it, it is not one
    // code, or no mapping names it.
    std::optional<std::uint32_t> CidOf(std::string_view code) const;
    // Byte length of the code that `bytes` begin with; 0 when no code space range holds it.
    std::size_t CodeLength(std::string_view bytes) const;

private:
    friend class CMapParser;
    struct CodeSpace {
        std::string low, high; // of the same length, compared byte by byte
    };
    struct Mapping {
        std::uint32_t low = 0, high = 0; // codes as big-endian numbers
        std::uint32_t cid = 0;           // of `low`; the range counts up from it
        std::size_t length = 0;          // bytes per code
    };
    std::vector<CodeSpace> spaces_;
    std::vector<Mapping> mappings_; // later ones win over earlier ones (a used CMap comes first)
};

// The text of the CMap resource of a name that a resource uses ("usecmap"); empty when none.
using CMapSource = std::function<std::optional<std::string>(std::string_view name)>;

// Reads a CMap resource: its code space ranges, CID ranges and CID characters and those of the
// CMaps it uses (at most a few levels deep). Empty for a malformed or truncated resource.
std::optional<PredefinedCMap> ParsePredefinedCMap(std::string_view text, const CMapSource &source);

// The resource `name` in `directory`, with the resources it uses from the same directory.
std::optional<PredefinedCMap> ReadPredefinedCMap(const std::filesystem::path &directory, std::string_view name);

// The installed CMap `name` of a character collection ("Adobe-GB1"), read once per process;
// null when it is not installed or cannot be read.
std::shared_ptr<const PredefinedCMap> InstalledPredefinedCMap(std::string_view collection, std::string_view name);

} // namespace fonts
