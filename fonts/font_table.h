// The fonts loaded for one document. Records are only ever appended, so a font index stays
// valid for the table's lifetime.
#pragma once

#include "fonts/font_record.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace fonts {

class FontTable {
public:
    static constexpr std::size_t kInitialCapacity = 16;

    FontTable();

    int Count() const { return static_cast<int>(records_.size()); }
    std::size_t Capacity() const { return capacity_; }

    // The record at a font index, or nullptr for an index outside the table.
    FontRecord *At(int index);
    const FontRecord *At(int index) const;

    // Doubles the capacity when the table is full, so that one more record fits.
    void ReserveOne();
    // Appends a record (growing when full) and returns its index.
    int Append(FontRecord record);

    auto begin() const { return records_.begin(); }
    auto end() const { return records_.end(); }

    // The font found earlier for a character some font lacks (-1: none has it), by a key of
    // the character and the look asked for.
    std::optional<int> KnownFallback(std::uint64_t key) const
    {
        auto found = fallbacks_.find(key);
        return found == fallbacks_.end() ? std::nullopt : std::optional<int>(found->second);
    }
    void RememberFallback(std::uint64_t key, int font) { fallbacks_[key] = font; }

private:
    std::vector<FontRecord> records_;
    std::unordered_map<std::uint64_t, int> fallbacks_;
    std::size_t capacity_ = kInitialCapacity;
};

} // namespace fonts
