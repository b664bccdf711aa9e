// Stamp text (UTF-8) turned into what a line shows: pieces in one font each, in the order they
// stand on the page. Characters that the stamp's font can encode in its single-byte encoding (or,
// for a double-byte font that is not embedded, its code page) stay in it; the rest go to the same
// face embedded as a composite font (installed fonts), or to an installed font that has them
// (standard fonts and faces that lack them). Composite pieces are shaped with HarfBuzz; mixed
// directions are ordered with the Unicode bidirectional algorithm (FriBidi).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <string_view>
#include <vector>

namespace writer {
struct Writer;
}

namespace fonts {
struct DocumentFonts;
}

namespace compose {

// One glyph of a composite piece, lengths in 1/1000 em.
struct PlacedGlyph {
    std::uint32_t glyph = 0;
    int fontWidth = 0;   // its width in the font (what /W says)
    double advance = 0;  // how far the pen moves after it (shaping may differ from the width)
    double offsetX = 0;
    double offsetY = 0;
    std::u32string text; // the characters it stands for (the first glyph of a cluster holds them)
};

// A piece of a line in one font.
struct TextRun {
    int font = -1;
    bool composite = false;
    std::string codes;                // single-byte fonts: the byte codes to show; double-byte fonts
                                      // without their program: code-page bytes, one or two a character
    std::vector<PlacedGlyph> glyphs;  // composite fonts: glyphs in visual order
    double width = 0;                 // 1/1000 em
};

struct ShapedLine {
    std::vector<TextRun> runs; // visual order, left to right
    double width = 0;          // 1/1000 em
    bool composite = false;    // some run is composite (the line then carries its text for extraction)
    bool rightToLeft = false;  // some run goes right to left
};

// Characters that no installed font can show are left out; `LeftOut` names them.
class TextShaper {
public:
    // `font`: the stamp's font index. `embed`: an installed font is embedded even when its
    // single-byte encoding would do.
    TextShaper(writer::Writer *writer, fonts::DocumentFonts &fonts, int font, bool embed);

    ShapedLine Shape(std::string_view utf8);
    // Width of the text at `size` points, in text space units.
    double Width(std::string_view utf8, double size);
    // The characters left out so far (each once, UTF-8).
    const std::string &LeftOut() const { return leftOut_; }

private:
    int FontFor(char32_t character);
    bool Encodes(int font, char32_t character, unsigned char *code) const;
    void NoteLeftOut(char32_t character);

    writer::Writer *writer_;
    fonts::DocumentFonts &fonts_;
    int font_;         // the font text goes to first
    int embeddedFont_ = -1; // the stamp's own face embedded, once needed (-2: cannot be)
    bool embed_;
    std::string leftOut_;
    std::u32string leftOutCharacters_;
    // FontFor's answers: layout measures every prefix of a line, so each character is asked
    // about again and again.
    std::unordered_map<char32_t, int> fontOf_;
    // The last text measured, when it was in single-byte fonts only: their widths add up, so a
    // longer text that begins with it is measured by its rest alone.
    std::string lastPlainText_;
    double lastPlainWidth_ = 0; // 1/1000 em
};

// UTF-8 decoded into code points; a byte that does not start a well-formed sequence stands for
// the Windows-1252 character of that byte (file names of other systems).
struct DecodedCharacter {
    char32_t value = 0;
    std::size_t offset = 0; // in the text
    std::size_t length = 0;
};
std::vector<DecodedCharacter> DecodeUtf8(std::string_view text);
// The character at byte `offset` (length 0 at the end of the text).
DecodedCharacter DecodeCharacter(std::string_view text, std::size_t offset);
void AppendUtf8(std::string &out, char32_t character);

// Byte length of the unit of text that starts at `offset`: one character and the marks that
// combine with it, so a line never breaks inside one.
std::size_t TextUnitLength(std::string_view text, std::size_t offset);

} // namespace compose
