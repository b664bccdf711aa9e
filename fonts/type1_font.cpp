/*
 * Turns the bytes of a Type 1 font file into a font object: its program, PostScript name, metrics,
 * and a map from characters to glyph names and widths. Load splits the file with ReadType1Program,
 * joins the parts again and opens the result through FreeType. It then walks the Unicode charmap
 * to fill the glyph tables and takes the metrics last. LoadShared puts a small cache, guarded by a
 * mutex, in front of Load. The FreeType objects live no longer than one call of Load; the finished
 * font holds plain data.
 */
#include "fonts/type1_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H
#include FT_TYPE1_TABLES_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
#include <string_view>

namespace fonts {

namespace {

using platform::ErrorKind;
using platform::Fail;

// A font with more characters than this is not a Type 1 text font we can use.
constexpr std::size_t kMaxCharacters = 65536;
// Load's name buffer has one byte more, for the closing NUL. A name of 126 characters passes and
// one of 127 is turned down.
constexpr std::size_t kMaxGlyphNameLength = 127;
// Fonts kept for the documents that follow: a batch uses a few fonts for many documents.
constexpr std::size_t kSharedFonts = 8;

struct LibraryDeleter {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
// A face must be closed before its library, because FT_Done_FreeType also frees the faces still
// open in it.
struct FaceDeleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using LibraryPtr = std::unique_ptr<std::remove_pointer_t<FT_Library>, LibraryDeleter>;
using FacePtr = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceDeleter>;

// Turns font units into 1/1000 em: with 2048 units per em, 1024 becomes 1024 * 1000 / 2048 = 500.
// A font that states 0 units is taken to have 1000, which keeps the division defined.
class Scale {
public:
    explicit Scale(unsigned unitsPerEm) : unitsPerEm_(unitsPerEm == 0 ? 1000 : unitsPerEm) {}
    int operator()(long value) const
    {
        // The clamp keeps the value within the range of an int, so that the cast stays defined for
        // absurd numbers in a font.
        const double scaled = std::round(static_cast<double>(value) * 1000.0 / unitsPerEm_);
        return static_cast<int>(std::clamp(scaled, -1e6, 1e6));
    }

private:
    unsigned unitsPerEm_;
};

// A glyph name fit to be written as a PDF name: printable ASCII, not ".notdef", and shorter than
// the buffer it is read into (a name that fills it may have been cut).
bool UsableGlyphName(std::string_view name)
{
    if (name.empty() || name == ".notdef" || name.size() >= kMaxGlyphNameLength)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return c > 32 && c < 127; });
}

// Top and bottom of a glyph's outline in font units, if the font has the character.
struct Extent {
    long top = 0;
    long bottom = 0;
};
std::optional<Extent> ExtentOf(FT_Face face, char32_t character)
{
    // Index 0 is the missing glyph, so it counts as no character. FT_LOAD_NO_SCALE leaves the
    // metrics in font units, which Scale expects.
    const FT_UInt glyph = FT_Get_Char_Index(face, character);
    if (glyph == 0 || FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE) != 0)
        return std::nullopt;
    // The bottom is derived: a top of 450 and a height of 660 give -210, below the baseline.
    const FT_Glyph_Metrics &m = face->glyph->metrics;
    return Extent{m.horiBearingY, m.horiBearingY - m.height};
}

// Measures the outlines of d, p, H and x. ExtentOf looks them up in the charmap selected at the
// time, so Load calls this after choosing the Unicode one.
Type1Metrics ReadMetrics(FT_Face face, bool latin)
{
    const Scale scale(face->units_per_EM);
    Type1Metrics metrics;
    metrics.boundingBox = {scale(face->bbox.xMin), scale(face->bbox.yMin), scale(face->bbox.xMax),
                           scale(face->bbox.yMax)};
    const auto ascender = ExtentOf(face, U'd');
    const auto descender = ExtentOf(face, U'p');
    const auto capital = ExtentOf(face, U'H');
    const auto small = ExtentOf(face, U'x');
    // A missing d or p falls back on the bounding box (index 3 is its top, 1 its bottom), and a
    // missing H on the ascent, which must therefore be set first.
    metrics.ascent = ascender ? scale(ascender->top) : metrics.boundingBox[3];
    metrics.descent = descender ? scale(descender->bottom) : metrics.boundingBox[1];
    metrics.capHeight = capital ? scale(capital->top) : metrics.ascent;
    metrics.xHeight = small ? scale(small->top) : 0;
    metrics.latin = latin;
    metrics.bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;

    PS_FontInfoRec info{};
    if (FT_Get_PS_Font_Info(face, &info) == 0) {
        metrics.italicAngle = std::clamp(static_cast<double>(info.italic_angle), -90.0, 90.0);
        metrics.fixedPitch = info.is_fixed_pitch != 0;
        if (info.weight && std::strstr(info.weight, "Bold"))
            metrics.bold = true;
    }
    PS_PrivateRec priv{};
    if (FT_Get_PS_Font_Private(face, &priv) == 0 && priv.standard_width[0] > 0)
        metrics.stemV = scale(priv.standard_width[0]);
    // Reached with 0 when the font gives no stem width or a tiny one rounds to 0. The substitute
    // depends on bold, so both tests for bold must come before.
    if (metrics.stemV <= 0)
        metrics.stemV = metrics.bold ? 140 : 80;
    return metrics;
}

} // namespace

platform::Result<std::shared_ptr<const Type1Font>> Type1Font::Load(std::span<const std::uint8_t> file)
{
    auto program = ReadType1Program(file);
    if (!program)
        return std::move(program).error();
    // The constructor is private, so std::make_shared cannot be used.
    std::shared_ptr<Type1Font> font(new Type1Font);
    font->program_ = std::move(*program);

    FT_Library rawLibrary = nullptr;
    if (FT_Init_FreeType(&rawLibrary) != 0)
        return Fail(ErrorKind::Unsupported, "FreeType could not be started");
    LibraryPtr library(rawLibrary);
    // FreeType reads what is embedded, so that the widths written are those of that program.
    const std::string joined = font->program_.Joined();
    FT_Face rawFace = nullptr;
    if (FT_New_Memory_Face(library.get(), reinterpret_cast<const FT_Byte *>(joined.data()),
                           static_cast<FT_Long>(joined.size()), 0, &rawFace) != 0)
        return Fail(ErrorKind::Damaged, "the Type 1 font program cannot be read");
    // FreeType does not copy the memory it opens a face from, so joined must outlive the face.
    // Locals are destroyed in reverse order: face, joined, library.
    FacePtr face(rawFace);
    const char *format = FT_Get_Font_Format(face.get());
    if (!format || std::string_view(format) != "Type 1" || face->num_glyphs <= 0 || !FT_HAS_GLYPH_NAMES(face.get()))
        return Fail(ErrorKind::Damaged, "the font program is not a readable Type 1 font");
    const char *postScriptName = FT_Get_Postscript_Name(face.get());
    if (!postScriptName || !UsableGlyphName(postScriptName))
        return Fail(ErrorKind::Damaged, "the Type 1 font has no usable PostScript name");
    font->postScriptName_ = postScriptName;

    const Scale scale(face->units_per_EM);
    // Without a Unicode charmap the load still succeeds, but the font then has no characters and
    // is not latin.
    if (FT_Select_Charmap(face.get(), FT_ENCODING_UNICODE) == 0) {
        std::unordered_map<FT_UInt, std::size_t> known; // glyph index to its entry in glyphs_
        FT_UInt glyph = 0;
        FT_ULong character = FT_Get_First_Char(face.get(), &glyph);
        while (glyph != 0 && font->glyphOf_.size() < kMaxCharacters) {
            auto entry = known.find(glyph);
            if (entry == known.end()) {
                // SIZE_MAX marks a glyph that cannot be used, so that other characters mapped to
                // it are passed over without a new attempt. Characters that share a glyph share
                // its entry.
                std::size_t index = SIZE_MAX;
                char name[kMaxGlyphNameLength + 1] = {};
                FT_Fixed advance = 0;
                if (FT_Get_Glyph_Name(face.get(), glyph, name, sizeof name) == 0 && UsableGlyphName(name) &&
                    FT_Load_Glyph(face.get(), glyph, FT_LOAD_NO_SCALE) == 0 &&
                    FT_Get_Advance(face.get(), glyph, FT_LOAD_NO_SCALE, &advance) == 0) {
                    index = font->glyphs_.size();
                    font->glyphs_.push_back({name, scale(advance)});
                }
                entry = known.emplace(glyph, index).first;
            }
            if (entry->second != SIZE_MAX && character <= 0x10FFFF)
                font->glyphOf_.emplace(static_cast<char32_t>(character), entry->second);
            character = FT_Get_Next_Char(face.get(), character, &glyph);
        }
    }
    bool latin = true;
    // The six characters between Z and a, such as the underscore, are not letters and are stepped
    // over.
    for (char32_t c = U'A'; c <= U'z' && latin; ++c)
        latin = (c > U'Z' && c < U'a') || font->glyphOf_.count(c) != 0;
    font->metrics_ = ReadMetrics(face.get(), latin);
    return std::shared_ptr<const Type1Font>(std::move(font));
}

// The lock is held during Load too, so a second thread asking for the same file waits and then
// finds it. Failures are not kept, so the next call tries again.
platform::Result<std::shared_ptr<const Type1Font>> Type1Font::LoadShared(std::span<const std::uint8_t> file)
{
    struct Entry {
        std::vector<std::uint8_t> file;
        std::shared_ptr<const Type1Font> font;
    };
    static std::mutex mutex;
    static std::deque<Entry> known; // the newest last
    const std::lock_guard lock(mutex);
    for (const Entry &entry : known) {
        if (std::equal(entry.file.begin(), entry.file.end(), file.begin(), file.end()))
            return entry.font;
    }
    auto font = Load(file);
    if (!font)
        return font;
    // The font read longest ago goes first, even if it was used since. Only the cache's share is
    // released; whoever still holds the font keeps it alive.
    if (known.size() == kSharedFonts)
        known.pop_front();
    known.push_back({std::vector<std::uint8_t>(file.begin(), file.end()), *font});
    return font;
}

// The pointer leads into glyphs_, which stays unchanged after Load, and is valid as long as the
// font lives.
const Type1Glyph *Type1Font::GlyphFor(char32_t character) const
{
    auto found = glyphOf_.find(character);
    return found == glyphOf_.end() ? nullptr : &glyphs_[found->second];
}

} // namespace fonts
