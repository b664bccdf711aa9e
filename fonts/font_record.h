// One loaded font of a document: what text measurement and the font objects need.
#pragma once

#include "fonts/embedded_face.h"
#include "fonts/truetype_tables.h"
#include "fonts/type1_codes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fonts {

class CodePageFont;

enum class FontKind : int {
    Standard = 0, // one of the 14 standard fonts, from the built-in table
    Cff = 1,      // installed OpenType font with CFF outlines (a "CFF " table)
    TrueType = 2, // installed TrueType font; also every font loaded by face name
    Type1 = 3,    // installed Type 1 font (.pfb, .pfa, .t1), embedded as a simple font
};

// Font descriptor flags.
inline constexpr long kFlagFixedPitch = 0x1;
inline constexpr long kFlagSymbolic = 0x4;
inline constexpr long kFlagNonsymbolic = 0x20;
inline constexpr long kFlagItalic = 0x40;
inline constexpr long kFlagSmallCap = 0x20000;
inline constexpr long kFlagForceBold = 0x40000;

// Windows character sets that make a font a double-byte (composite) font.
inline constexpr int kCharsetShiftJis = 128;
inline constexpr int kCharsetHangul = 129;
inline constexpr int kCharsetGb2312 = 134;
inline constexpr int kCharsetBig5 = 136;

constexpr bool IsCjkCharset(int charset)
{
    return charset == kCharsetShiftJis || charset == kCharsetHangul ||
           charset == kCharsetGb2312 || charset == kCharsetBig5;
}

// Glyph-space values are in 1/1000 em. Fields a loader does not set stay zero or empty.
struct FontRecord {
    std::string name;   // as requested: a standard name or an installed font's face name
    int encoding = 0;   // EncodingTable index; kBuiltinEncoding for the font's own encoding
    bool used = false;  // selected into a content stream
    long objectId = 0;  // local object id of the font dictionary
    long flags = 0;     // font descriptor flags
    FontKind kind = FontKind::Standard;
    std::string postScriptName; // installed fonts: name ID 6, else 4; empty when none
    std::string encodingScheme; // "AdobeStandardEncoding" or "FontSpecific"
    double italicAngle = 0;     // degrees
    bool fixedPitch = false;
    std::array<double, 4> boundingBox{}; // llx lly urx ury
    int underlinePosition = 0;
    int underlineThickness = 0;
    int capHeight = 0;
    int xHeight = 0;
    int ascender = 0;
    int descender = 0;
    int stemV = 0;
    int stemH = 0;
    std::array<int, 256> widths{}; // advance width per byte code
    // Installed fonts: the face's font file as the system delivered it.
    std::vector<std::uint8_t> fontData;
    // Fonts loaded by face name: their tables, released once the font object is written.
    std::unique_ptr<TrueTypeTables> trueTypeTables;
    int charset = 0; // Windows character set of a font loaded by face name, else 0
    bool cjk = false;
    // Fonts written as composite fonts with an embedded subset (Identity-H): the face that
    // shapes their text and keeps the glyphs the document uses. Null for every other font.
    std::shared_ptr<EmbeddedFace> embedded;
    std::string embeddedSource; // the face's file and index, for reuse
    // Double-byte fonts written without their font program: their code page, CMap and the widths
    // of the CIDs shown. Null for every other font, and when those are not at hand.
    std::shared_ptr<CodePageFont> codePage;
    // Type 1 fonts: the font (shared between documents) and the codes this document gives the
    // characters it shows in it.
    std::unique_ptr<Type1Codes> type1;
};

} // namespace fonts
