// A double-byte font written without its font program: text in the code page of the predefined
// CMap its Windows character set names, and the width of every CID the document shows, measured
// with the installed face's own advances so that readers advance as we measured.
#pragma once

#include "fonts/code_page.h"
#include "fonts/predefined_cmap.h"
#include "fonts/truetype_tables.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace fonts {

// The predefined CMap, character collection and code page of a double-byte character set.
struct DoubleByteForm {
    const char *cmap;
    const char *ordering; // of the Adobe collection
    int supplement;
    const char *codePage; // iconv's name of the code page the CMap reads
    // Single bytes whose CIDs readers take for another character (the yen sign for the
    // backslash in Japanese): those characters are not written in the code page.
    const char *misread;
};
DoubleByteForm DoubleByteFormFor(int charset);

// One character as the font shows it.
struct CodePageCharacter {
    std::string bytes;     // one or two bytes in the code page
    std::uint32_t cid = 0; // what the predefined CMap makes of them
    int width = 0;         // the face's advance, 1/1000 em
};

class CodePageFont {
public:
    // Null when the code page, the CMap resource or the face's metrics are not at hand (the
    // font's text is then drawn with the face embedded).
    static std::shared_ptr<CodePageFont> Create(int charset, const TrueTypeTables &tables);

    // The character's bytes, CID and width; null when the code page or the face lacks it or
    // readers would take its code for another character.
    const CodePageCharacter *Character(char32_t character);
    // Width per CID of every character given out so far.
    const std::map<std::uint32_t, int> &Widths() const { return widths_; }
    const DoubleByteForm &Form() const { return form_; }

private:
    CodePageFont(DoubleByteForm form, CodePage codePage, std::shared_ptr<const PredefinedCMap> cmap,
                 SegmentCharacterMap characterMap, HorizontalMetrics metrics, unsigned unitsPerEm);

    DoubleByteForm form_;
    CodePage codePage_;
    std::shared_ptr<const PredefinedCMap> cmap_;
    SegmentCharacterMap characterMap_;
    HorizontalMetrics metrics_;
    unsigned unitsPerEm_;
    std::unordered_map<char32_t, std::optional<CodePageCharacter>> characters_;
    std::map<std::uint32_t, int> widths_;
};

} // namespace fonts
