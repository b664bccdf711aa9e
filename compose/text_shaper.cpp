/*
 * Breaks UTF-8 text into runs of one font and one direction, in the order they are painted, and
 * measures them. Characters come from DecodeCharacter, FontFor picks a font for each, FriBidi
 * supplies embedding levels, and Shape cuts the runs, fills them with glyphs or byte codes and
 * reorders them. State is kept between calls: the font chosen for each character, the embedded
 * face found for the shaper's own font, the characters left out, and the last text Width measured
 * without glyph runs.
 */
#include "compose/text_shaper.h"

#include "fonts/code_page_font.h"
#include "fonts/font_objects.h"
#include "writer/writer.h"

#include <fribidi.h>
#include <hb.h>

#include <algorithm>

namespace compose {

namespace {

// Windows-1252 characters of the bytes 0x80 to 0x9F (0 where the code page has none).
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Outside 0x80 to 0x9F the byte's value is the character itself, as in Latin-1; 0x80 gives U+20AC.
char32_t Windows1252Character(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : byte;
}

// Inverse of Windows1252Character. U+0080 to U+009F go through the table, so U+0081 is found but
// U+0080 is not, its byte being taken by the euro sign. On false, *byte stays unwritten.
bool Windows1252Byte(char32_t character, unsigned char *byte)
{
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) {
        *byte = static_cast<unsigned char>(character);
        return true;
    }
    for (int i = 0; i < 32; ++i) {
        if (kWindows1252High[i] == character) {
            *byte = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    }
    return false;
}

// Tells whether a character belongs to the one before it: TextUnitLength uses this to keep units
// whole, Shape to keep a mark in the font of its base.
bool IsMark(char32_t character)
{
    switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), character)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
        return true;
    default:
        return character == 0x200D || character == 0x200C; // joiners stay with their neighbours
    }
}

// Visual order of runs from their embedding levels (rule L2 of the bidirectional algorithm):
// from the highest level down to the lowest odd one, every stretch at that level or above is
// reversed.
void ReorderRuns(std::vector<TextRun> &runs, std::vector<int> &levels)
{
    if (runs.empty())
        return;
    const int highest = *std::max_element(levels.begin(), levels.end());
    // Starts above the highest level, so a line with no odd level skips the loop below and keeps
    // its order.
    int lowestOdd = highest + 1;
    for (int level : levels) {
        if (level % 2 == 1)
            lowestOdd = std::min(lowestOdd, level);
    }
    for (int level = highest; level >= lowestOdd; --level) {
        std::size_t i = 0;
        while (i < runs.size()) {
            if (levels[i] < level) {
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end < runs.size() && levels[end] >= level)
                ++end;
            std::reverse(runs.begin() + static_cast<std::ptrdiff_t>(i), runs.begin() + static_cast<std::ptrdiff_t>(end));
            // The levels move with their runs because the next lower pass reads them by position.
            // Runs A B C D at levels 1 2 2 1 become A C B D at level 2 and D B C A at level 1,
            // which puts B before C again.
            std::reverse(levels.begin() + static_cast<std::ptrdiff_t>(i), levels.begin() + static_cast<std::ptrdiff_t>(end));
            i = end;
        }
    }
}

} // namespace

// Decodes the character at byte i and tells how many bytes it took. The length is 0 only at the
// end of the text and at least 1 before it; DecodeUtf8 needs this to advance, TextUnitLength to
// stop.
DecodedCharacter DecodeCharacter(std::string_view text, std::size_t i)
{
    if (i >= text.size())
        return {0, i, 0};
    const auto byte = static_cast<unsigned char>(text[i]);
    // The lead byte's top bits give the length; a stray continuation byte, or 0xF8 and above,
    // gives 0 and fails.
    const std::size_t length = byte < 0x80 ? 1 : (byte >> 5) == 6 ? 2 : (byte >> 4) == 14 ? 3 : (byte >> 3) == 30 ? 4 : 0;
    char32_t value = length == 1 ? byte : length == 2 ? (byte & 0x1F) : length == 3 ? (byte & 0x0F) : (byte & 0x07);
    bool ok = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; ok && k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        ok = (next & 0xC0) == 0x80;
        // Each following byte adds six bits: E2 82 AC goes through 0x02 and 0x82 to 0x20AC.
        value = (value << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are not well formed.
    static constexpr char32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (ok && (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)))
        ok = false;
    // Only the first byte is consumed, read as Windows-1252, and decoding resumes at the next. A
    // lone E9 at the end of the text becomes é; the overlong pair C0 80 becomes À and then the
    // euro sign.
    if (!ok)
        return {Windows1252Character(byte), i, 1};
    return {value, i, length};
}

std::vector<DecodedCharacter> DecodeUtf8(std::string_view text)
{
    std::vector<DecodedCharacter> out;
    // An upper bound, as a character takes at least one byte.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        out.push_back(DecodeCharacter(text, i));
        i += out.back().length;
    }
    return out;
}

// Writes the shortest form, the one DecodeCharacter accepts: U+20AC becomes E2 82 AC. The value
// has to be at most U+10FFFF.
void AppendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Bytes of the character at `offset` together with the marks and joiners after it: e followed by
// U+0301 gives 3. A joiner is included, but the character after it starts the next unit.
std::size_t TextUnitLength(std::string_view text, std::size_t offset)
{
    if (offset >= text.size())
        return 0;
    std::size_t end = offset + DecodeCharacter(text, offset).length;
    for (;;) {
        const DecodedCharacter next = DecodeCharacter(text, end);
        if (next.length == 0 || !IsMark(next.value))
            return end - offset;
        end += next.length;
    }
}

TextShaper::TextShaper(writer::Writer *writer, fonts::DocumentFonts &fonts, int font, bool embed)
    : writer_(writer), fonts_(fonts), font_(font), embed_(embed)
{
}

// Tells whether a font that is not embedded can show the character and, for single-byte fonts,
// with which byte. Double-byte fonts return true without touching *code. Although const, the call
// stores a width in the font table for a Type 1 font.
bool TextShaper::Encodes(int fontIndex, char32_t character, unsigned char *code) const
{
    const fonts::FontRecord *font = fonts_.table.At(fontIndex);
    if (!font || font->embedded)
        return false;
    // A double-byte font takes what its code page and CMap have (the bytes are the run's, see
    // Shape); without them its text goes to the same face embedded.
    if (font->cjk)
        return font->codePage && font->codePage->Character(character) != nullptr;
    if (font->type1) {
        // The code given to the character in this document; its width goes with it.
        const std::optional<std::uint8_t> given = font->type1->CodeFor(character);
        if (!given)
            return false;
        *code = *given;
        fonts_.table.At(fontIndex)->widths[*given] = font->type1->GlyphOf(*given)->width;
        return true;
    }
    if (font->encoding == fonts::kBuiltinEncoding)
        return Windows1252Byte(character, code); // the byte picks the font's own glyph for it
    if (character < 0x20) {
        *code = static_cast<unsigned char>(character);
        return true;
    }
    const fonts::EncodingRecord *encoding = fonts_.encodings.At(font->encoding);
    if (!encoding)
        return false;
    // The lowest byte wins if the encoding lists a character more than once.
    for (int byte = 0x20; byte < 256; ++byte) {
        if (encoding->unicode[static_cast<std::size_t>(byte)] == character) {
            *code = static_cast<unsigned char>(byte);
            return true;
        }
    }
    return false;
}

// Tries the shaper's own font, then the same face embedded, then a fallback font; a negative
// result means none was found. The middle step does not apply to standard or Type 1 fonts, nor to
// a font that is already embedded.
int TextShaper::FontFor(char32_t character)
{
    unsigned char code = 0;
    const fonts::FontRecord *font = fonts_.table.At(font_);
    if (!font)
        return -1;
    if (font->embedded) {
        if (font->embedded->HasCharacter(character))
            return font_;
    } else if (Encodes(font_, character, &code)) {
        return font_;
    } else if (font->kind != fonts::FontKind::Standard && !font->type1) {
        // An installed font that cannot encode the character: its face, embedded.
        if (embeddedFont_ == -1) {
            // -1 means not searched yet and -2 searched in vain, so a failed search is not
            // repeated for the next character.
            embeddedFont_ = fonts::FindEmbeddedFont(writer_, fonts_, font->name);
            if (embeddedFont_ < 0)
                embeddedFont_ = -2;
        }
        if (embeddedFont_ >= 0 && fonts_.table.At(embeddedFont_)->embedded->HasCharacter(character))
            return embeddedFont_;
    }
    // No fallback font is sought for control characters and joiners; Shape drops them without
    // noting them as left out.
    if (character < 0x20 || character == 0x200D || character == 0x200C)
        return -1;
    return fonts::FindFallbackFont(writer_, fonts_, font_, character);
}

void TextShaper::NoteLeftOut(char32_t character)
{
    // Lists each character once, in the order in which they were first left out.
    if (leftOutCharacters_.find(character) != std::u32string::npos)
        return;
    leftOutCharacters_.push_back(character);
    AppendUtf8(leftOut_, character);
}

// Works in text order until the last step: fonts, levels, runs, and only then the visual order. An
// invalid writer, or text for which no character gets a font, gives an empty line.
ShapedLine TextShaper::Shape(std::string_view utf8)
{
    ShapedLine line;
    if (!writer::IsValid(writer_))
        return line;
    (void)embed_;
    struct Placed {
        char32_t character;
        int font;
    };
    std::vector<Placed> placed;
    bool plain = true; // single-byte fonts only, no character of a right-to-left script
    for (const DecodedCharacter &decoded : DecodeUtf8(utf8)) {
        auto known = fontOf_.find(decoded.value);
        // Negative results are remembered too, so a character without a font is searched for only
        // once.
        if (known == fontOf_.end())
            known = fontOf_.emplace(decoded.value, FontFor(decoded.value)).first;
        int font = known->second;
        // A mark stays in the font of its base when that font has it.
        if (!placed.empty() && IsMark(decoded.value) && font != placed.back().font) {
            const fonts::FontRecord *base = fonts_.table.At(placed.back().font);
            // Each run is shaped by itself, so a mark in another run could not be positioned on
            // its base. The choice in fontOf_ stays as it is, because this one depends on the
            // base.
            if (base && base->embedded && base->embedded->HasCharacter(decoded.value))
                font = placed.back().font;
        }
        if (font < 0) {
            if (decoded.value >= 0x20 && decoded.value != 0x200C && decoded.value != 0x200D)
                NoteLeftOut(decoded.value);
            // The character is gone before levels and runs are worked out, so its neighbours can
            // still share a run.
            continue;
        }
        placed.push_back({decoded.value, font});
        const fonts::FontRecord *record = fonts_.table.At(font);
        // The Hebrew block starts at U+0590. On a plain line FriBidi is not asked and every level
        // stays 0.
        plain = plain && record && !record->embedded && decoded.value < 0x0590;
    }
    if (placed.empty())
        return line;

    // Embedding levels of the characters (paragraph direction from the first strong one).
    const auto count = static_cast<FriBidiStrIndex>(placed.size());
    std::vector<FriBidiChar> characters(placed.size());
    for (std::size_t i = 0; i < placed.size(); ++i)
        characters[i] = placed[i].character;
    std::vector<FriBidiCharType> types(placed.size());
    std::vector<FriBidiBracketType> brackets(placed.size());
    std::vector<FriBidiLevel> levels(placed.size(), 0);
    FriBidiParType direction = FRIBIDI_PAR_ON;
    if (!plain) {
        // The bracket types are derived from the character types, so those come first. If FriBidi
        // reports failure with 0, the whole line is laid out left to right.
        fribidi_get_bidi_types(characters.data(), count, types.data());
        fribidi_get_bracket_types(characters.data(), count, types.data(), brackets.data());
        if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), count, &direction, levels.data()))
            std::fill(levels.begin(), levels.end(), 0);
    }

    std::vector<int> runLevels;
    std::size_t start = 0;
    while (start < placed.size()) {
        std::size_t end = start + 1;
        while (end < placed.size() && placed[end].font == placed[start].font && levels[end] == levels[start])
            ++end;
        const int fontIndex = placed[start].font;
        const fonts::FontRecord *font = fonts_.table.At(fontIndex);
        // Odd levels run right to left. A number inside Hebrew text has level 2, so it forms a run
        // of its own that reads left to right.
        const bool rightToLeft = levels[start] % 2 == 1;
        line.rightToLeft = line.rightToLeft || rightToLeft;
        TextRun run;
        run.font = fontIndex;
        if (font->embedded) {
            run.composite = true;
            line.composite = true;
            std::string text;
            std::vector<std::size_t> offsets; // byte offset of each character in `text`
            for (std::size_t i = start; i < end; ++i) {
                // Clusters are byte positions in `text`, and a character takes one to four bytes;
                // the offsets lead from a cluster back to its characters.
                offsets.push_back(text.size());
                AppendUtf8(text, placed[i].character);
            }
            const std::vector<fonts::ShapedGlyph> shaped = font->embedded->Shape(text, rightToLeft);
            // Cluster starts in text order: a cluster's characters run to the next start.
            std::vector<std::uint32_t> clusterStarts;
            for (const auto &glyph : shaped)
                clusterStarts.push_back(glyph.cluster);
            // Clusters can arrive in descending order in a right-to-left run, and several glyphs
            // can share one. Once sorted and unique, the next entry marks where a cluster's
            // characters end.
            std::sort(clusterStarts.begin(), clusterStarts.end());
            clusterStarts.erase(std::unique(clusterStarts.begin(), clusterStarts.end()), clusterStarts.end());
            std::vector<bool> clusterGiven(clusterStarts.size(), false);
            for (const auto &glyph : shaped) {
                PlacedGlyph out{glyph.glyph, font->embedded->GlyphWidth(glyph.glyph), glyph.advance, glyph.offsetX,
                                glyph.offsetY, {}};
                const auto position = static_cast<std::size_t>(
                    std::lower_bound(clusterStarts.begin(), clusterStarts.end(), glyph.cluster) - clusterStarts.begin());
                // Only the first glyph of a cluster carries its characters, so none is given
                // twice. For "fix" with an fi ligature the starts are 0 and 2: the ligature gets f
                // and i, the next glyph x.
                if (position < clusterStarts.size() && !clusterGiven[position]) {
                    clusterGiven[position] = true;
                    const std::size_t clusterEnd =
                        position + 1 < clusterStarts.size() ? clusterStarts[position + 1] : text.size();
                    // `offsets` ascend: the cluster's characters stand together in it.
                    for (auto k = std::lower_bound(offsets.begin(), offsets.end(), glyph.cluster);
                         k != offsets.end() && *k < clusterEnd; ++k)
                        out.text.push_back(placed[start + static_cast<std::size_t>(k - offsets.begin())].character);
                }
                // The shaped advance counts, which can differ from the font's own glyph width
                // stored beside it.
                run.width += glyph.advance;
                run.glyphs.push_back(std::move(out));
            }
        } else if (font->codePage) {
            // One or two bytes per character; reversed by character, so no pair is split.
            for (std::size_t k = start; k < end; ++k) {
                // With start 2 and end 5, a right-to-left run visits 4, 3, 2.
                const std::size_t i = rightToLeft ? end - 1 - (k - start) : k;
                const fonts::CodePageCharacter *character = font->codePage->Character(placed[i].character);
                if (!character)
                    continue;
                run.codes += character->bytes;
                run.width += character->width;
            }
        } else {
            for (std::size_t i = start; i < end; ++i) {
                unsigned char code = 0;
                // Asked again because fontOf_ remembers the font and not the byte. It has to come
                // before the width is read, which this call stores for a Type 1 font.
                Encodes(fontIndex, placed[i].character, &code);
                run.codes.push_back(static_cast<char>(code));
                run.width += font->widths[code];
            }
            // Each character is one byte here, so reversing bytes reverses characters. Glyph runs
            // were given their direction when shaped.
            if (rightToLeft)
                std::reverse(run.codes.begin(), run.codes.end());
        }
        line.width += run.width;
        line.runs.push_back(std::move(run));
        runLevels.push_back(levels[start]);
        start = end;
    }
    // Runs move as wholes, each with its level, so both lists have to hold one entry per run.
    ReorderRuns(line.runs, runLevels);
    return line;
}

// Measures text that extends the last one by shaping only the new part: after "Hello", "Hello
// world" shapes just " world". This works because byte-coded widths add up character by character.
// Glyphs can kern or join across the cut, so a line with glyph runs is measured whole.
double TextShaper::Width(std::string_view utf8, double size)
{
    double width = 0;
    if (!lastPlainText_.empty() && utf8.size() > lastPlainText_.size() && utf8.starts_with(lastPlainText_) &&
        (static_cast<unsigned char>(utf8[lastPlainText_.size()]) & 0xC0) != 0x80) { // not inside a character
        const ShapedLine rest = Shape(utf8.substr(lastPlainText_.size()));
        if (!rest.composite) {
            width = lastPlainWidth_ + rest.width;
            lastPlainText_.assign(utf8);
            lastPlainWidth_ = width;
            return width * size / 1000.0;
        }
    }
    // Also reached when the new part brought in glyph runs; the sum is then dropped and the whole
    // text shaped.
    const ShapedLine line = Shape(utf8);
    width = line.width;
    if (line.composite) {
        // Empty means there is no width to build on, so the next call shapes its whole text.
        lastPlainText_.clear();
    } else {
        lastPlainText_.assign(utf8);
        lastPlainWidth_ = width;
    }
    // Widths are in thousandths of the font size: 2500 at size 12 gives 30.
    return width * size / 1000.0;
}

} // namespace compose
