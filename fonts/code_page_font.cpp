/*
 * Builds fonts whose text is written in a double-byte code page and finds the code, CID and width
 * of each character. Create picks the names that go with the character set, then opens the
 * converter and the predefined CMap, and gives null if either is lacking. Character takes a
 * character through the face's glyph map, the code page and the CMap in turn, and keeps the
 * answer, good or bad. Accepted widths collect in a map by CID, so which of two conflicting
 * characters is accepted depends on the order of the calls.
 */
#include "fonts/code_page_font.h"

#include "fonts/font_record.h"

#include <cmath>
#include <utility>

namespace fonts {

namespace {

constexpr std::uint16_t kWindowsUnicodeEncoding = 1;

} // namespace

DoubleByteForm DoubleByteFormFor(int charset)
{
    switch (charset) {
    case kCharsetShiftJis: return {"90ms-RKSJ-H", "Japan1", 2, "CP932", "\\~"};
    case kCharsetHangul: return {"KSCms-UHC-H", "Korea1", 1, "CP949", ""};
    case kCharsetBig5: return {"ETen-B5-H", "CNS1", 0, "CP950", "~"};
    // GBKp rather than GBK: its ASCII codes are the collection's proportional Latin CIDs, which
    // readers extract as ASCII (GBK-EUC-H's are read as full-width forms).
    default: return {"GBKp-EUC-H", "GB1", 2, "GBK", ""};
    }
}

std::shared_ptr<CodePageFont> CodePageFont::Create(int charset, const TrueTypeTables &tables)
{
    // The character map is looked up with Unicode values, so a Windows map in another encoding,
    // such as symbol, will not do. The units per em are a divisor in Character.
    if (!IsCjkCharset(charset) || !tables.windowsMap || tables.windowsMap->encodingId != kWindowsUnicodeEncoding ||
        !tables.hmtx || tables.head.unitsPerEm == 0)
        return nullptr;
    const DoubleByteForm form = DoubleByteFormFor(charset);
    std::optional<CodePage> codePage = CodePage::Open(form.codePage);
    if (!codePage)
        return nullptr;
    std::shared_ptr<const PredefinedCMap> cmap =
        InstalledPredefinedCMap(std::string("Adobe-") + form.ordering, form.cmap);
    if (!cmap)
        return nullptr;
    return std::shared_ptr<CodePageFont>(new CodePageFont(form, std::move(*codePage), std::move(cmap),
                                                          *tables.windowsMap, *tables.hmtx, tables.head.unitsPerEm));
}

CodePageFont::CodePageFont(DoubleByteForm form, CodePage codePage, std::shared_ptr<const PredefinedCMap> cmap,
                           SegmentCharacterMap characterMap, HorizontalMetrics metrics, unsigned unitsPerEm)
    : form_(form), codePage_(std::move(codePage)), cmap_(std::move(cmap)), characterMap_(std::move(characterMap)),
      metrics_(std::move(metrics)), unitsPerEm_(unitsPerEm)
{
}

const CodePageCharacter *CodePageFont::Character(char32_t character)
{
    auto known = characters_.find(character);
    if (known == characters_.end()) {
        std::optional<CodePageCharacter> found;
        // The lookup covers the 16-bit range only; a character above it gets glyph 0 and counts as
        // lacking.
        const std::uint16_t glyph = character <= 0xFFFF ? characterMap_.GlyphFor(character) : 0;
        std::optional<std::string> bytes = glyph != 0 ? codePage_.Bytes(character) : std::nullopt;
        // Only single bytes are tested: in CP932 the second byte of a two-byte character can equal
        // the backslash's code and is no reason to refuse it.
        const bool misread =
            bytes && bytes->size() == 1 && std::string_view(form_.misread).find((*bytes)[0]) != std::string_view::npos;
        const std::uint32_t cid = bytes && !misread ? cmap_->CidOf(*bytes).value_or(0) : 0;
        // Rounded to the nearest unit: an advance of 1229 at 2048 units per em is 600.1, so 600.
        const int width = static_cast<int>(std::floor(metrics_.AdvanceWidth(glyph) * 1000.0 / unitsPerEm_ + 0.5));
        // A CID has one width: a second character of the same CID but another advance is not taken.
        const auto written = widths_.find(cid);
        if (cid != 0 && (written == widths_.end() || written->second == width)) {
            found = CodePageCharacter{std::move(*bytes), cid, width};
            widths_[cid] = width;
        }
        // Refusals are stored as well, so a character gets the same answer each time. Entries are
        // not erased, and growth of an unordered_map does not move them, so returned pointers stay
        // good as long as the font lives.
        known = characters_.emplace(character, std::move(found)).first;
    }
    return known->second ? &*known->second : nullptr;
}

} // namespace fonts
