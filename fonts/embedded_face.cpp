/*
 * Wraps a HarfBuzz face for embedding: it reads the descriptor values, shapes text and writes a
 * subset of the glyphs in use. Load sets up the face and decides whether it is CFF and CID-keyed,
 * which fixes how glyphs are coded. Callers pass the glyphs they show to NoteGlyph, which fills
 * the glyph texts and codes that Subset later reads, so Subset covers only what was noted before
 * it. Depending on the coding, Subset renumbers glyphs, keeps their ids or rewrites the CIDs
 * through WithCids.
 */
#include "fonts/embedded_face.h"

#include "fonts/cff_cids.h"

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cmath>

namespace fonts {

namespace {

// HarfBuzz objects are reference counted; these deleters give up the one reference that the
// pointer holds.
struct BlobDeleter {
    void operator()(hb_blob_t *blob) const { hb_blob_destroy(blob); }
};
struct FaceDeleter {
    void operator()(hb_face_t *face) const { hb_face_destroy(face); }
};
struct BufferDeleter {
    void operator()(hb_buffer_t *buffer) const { hb_buffer_destroy(buffer); }
};
struct SubsetInputDeleter {
    void operator()(hb_subset_input_t *input) const { hb_subset_input_destroy(input); }
};
using BlobPtr = std::unique_ptr<hb_blob_t, BlobDeleter>;
using FacePtr = std::unique_ptr<hb_face_t, FaceDeleter>;

// A table's bytes, read with bounds: values outside the table read as 0.
class Table {
public:
    // The table reference is owned by `blob_`, and `data_` points into it, so the view is good as
    // long as this object. A table the face lacks comes as an empty blob.
    Table(hb_face_t *face, hb_tag_t tag) : blob_(hb_face_reference_table(face, tag))
    {
        unsigned length = 0;
        const char *data = hb_blob_get_data(blob_.get(), &length);
        data_ = std::string_view(data ? data : "", data ? length : 0);
    }
    bool empty() const { return data_.empty(); }
    std::uint32_t U16(std::size_t offset) const
    {
        if (offset + 2 > data_.size())
            return 0;
        return (static_cast<std::uint32_t>(static_cast<unsigned char>(data_[offset])) << 8) |
               static_cast<unsigned char>(data_[offset + 1]);
    }
    std::int32_t S16(std::size_t offset) const { return static_cast<std::int16_t>(U16(offset)); }
    std::uint32_t U32(std::size_t offset) const { return (U16(offset) << 16) | U16(offset + 2); }
    std::span<const std::uint8_t> Bytes() const
    {
        return {reinterpret_cast<const std::uint8_t *>(data_.data()), data_.size()};
    }

private:
    BlobPtr blob_;
    std::string_view data_;
};

} // namespace

std::unique_ptr<EmbeddedFace> EmbeddedFace::Load(std::vector<std::uint8_t> fontFile)
{
    // HarfBuzz takes the length as an unsigned int; the limit keeps the cast below exact.
    if (fontFile.empty() || fontFile.size() > 0x7FFFFFFF)
        return nullptr;
    std::unique_ptr<EmbeddedFace> result(new EmbeddedFace);
    result->file_ = std::move(fontFile);
    // READONLY makes the blob use the bytes of `file_` without a copy, so `file_` must not be
    // changed or freed while the blob exists.
    result->blob_ = hb_blob_create(reinterpret_cast<const char *>(result->file_.data()),
                                   static_cast<unsigned>(result->file_.size()), HB_MEMORY_MODE_READONLY, nullptr,
                                   nullptr);
    result->face_ = hb_face_create(result->blob_, 0);
    result->glyphCount_ = hb_face_get_glyph_count(result->face_);
    result->unitsPerEm_ = hb_face_get_upem(result->face_);
    // Both values are needed from here on: the units per em divide in Scaled and Shape. Returning
    // here runs the destructor with a null `font_`, which HarfBuzz accepts.
    if (result->glyphCount_ == 0 || result->unitsPerEm_ == 0)
        return nullptr;
    result->font_ = hb_font_create(result->face_);
    const int upem = static_cast<int>(result->unitsPerEm_);
    // Positions then come in font units, as Scaled and Shape expect.
    hb_font_set_scale(result->font_, upem, upem);
    const Table cff(result->face_, HB_TAG('C', 'F', 'F', ' '));
    // CFF2 counts as CFF but is not tested for CIDs, so such a face has Identity coding. For a
    // face without a CFF table the bytes are empty and IsCidKeyed answers false.
    result->cff_ = !cff.empty() || !Table(result->face_, HB_TAG('C', 'F', 'F', '2')).empty();
    result->cidKeyed_ = IsCidKeyed(cff.Bytes());

    char name[128] = {};
    // The length goes in as the room in the buffer, terminator included, so a longer name is cut
    // to 127 bytes. If there is none, the zeroed buffer reads as an empty string.
    unsigned nameLength = sizeof name;
    hb_ot_name_get_utf8(result->face_, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &nameLength, name);
    for (const char *c = name; *c; ++c) {
        // A PostScript name is printable ASCII without PDF delimiters.
        if (*c > 32 && *c < 127 && std::string_view("()<>[]{}/%#").find(*c) == std::string_view::npos)
            result->postScriptName_.push_back(*c);
    }
    if (result->postScriptName_.empty())
        result->postScriptName_ = "Font";

    EmbeddedFace &face = *result;
    // A metric the font lacks leaves the default from the class in place. For the cap height and
    // x-height, zero counts as lacking too.
    hb_position_t value = 0;
    if (hb_ot_metrics_get_position(face.font_, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &value))
        face.ascender = face.Scaled(value);
    if (hb_ot_metrics_get_position(face.font_, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &value))
        face.descender = face.Scaled(value);
    if (hb_ot_metrics_get_position(face.font_, HB_OT_METRICS_TAG_CAP_HEIGHT, &value) && value > 0)
        face.capHeight = face.Scaled(value);
    if (hb_ot_metrics_get_position(face.font_, HB_OT_METRICS_TAG_X_HEIGHT, &value) && value > 0)
        face.xHeight = face.Scaled(value);
    const Table head(face.face_, HB_TAG('h', 'e', 'a', 'd'));
    // The box is stored as xMin, yMin, xMax, yMax, signed 16-bit values from byte 36 on.
    if (!head.empty())
        face.boundingBox = {face.Scaled(head.S16(36)), face.Scaled(head.S16(38)), face.Scaled(head.S16(40)),
                            face.Scaled(head.S16(42))};
    const Table post(face.face_, HB_TAG('p', 'o', 's', 't'));
    if (!post.empty()) {
        // The angle is a signed 16.16 fixed-point number: 0xFFF40000 is -12 degrees.
        face.italicAngle = static_cast<std::int32_t>(post.U32(4)) / 65536.0;
        face.fixedPitch = post.U32(12) != 0;
    }
    const Table os2(face.face_, HB_TAG('O', 'S', '/', '2'));
    if (!os2.empty()) {
        // An estimate from the weight class, as the font has no stem width here: 400 gives 50 +
        // 37.9, cut to 87, and 700 gives 165.
        const double weight = os2.U16(4) / 65.0;
        face.stemV = static_cast<int>(50 + weight * weight);
    }
    return result;
}

EmbeddedFace::~EmbeddedFace()
{
    // The destructor body runs before the members are destroyed, so the bytes in `file_` outlast
    // the blob that points to them.
    hb_font_destroy(font_);
    hb_face_destroy(face_);
    hb_blob_destroy(blob_);
}

int EmbeddedFace::Scaled(double fontUnits) const
{
    return static_cast<int>(std::lround(fontUnits * 1000.0 / unitsPerEm_));
}

bool EmbeddedFace::HasCharacter(char32_t character) const
{
    hb_codepoint_t glyph = 0;
    // Glyph 0 is the missing-glyph shape, so a character mapped to it counts as lacking.
    return hb_font_get_nominal_glyph(font_, character, &glyph) && glyph != 0;
}

std::vector<ShapedGlyph> EmbeddedFace::Shape(std::string_view utf8, bool rightToLeft) const
{
    std::vector<ShapedGlyph> glyphs;
    if (utf8.empty() || utf8.size() > 0x7FFFFFF)
        return glyphs;
    std::unique_ptr<hb_buffer_t, BufferDeleter> buffer(hb_buffer_create());
    // The whole text is added from offset 0, which makes the clusters byte offsets into `utf8`.
    hb_buffer_add_utf8(buffer.get(), utf8.data(), static_cast<int>(utf8.size()), 0, static_cast<int>(utf8.size()));
    hb_buffer_guess_segment_properties(buffer.get());
    // Set after the guess, which would otherwise leave the direction of the script in place of the
    // caller's.
    hb_buffer_set_direction(buffer.get(), rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_shape(font_, buffer.get(), nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t *infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
    const hb_glyph_position_t *positions = hb_buffer_get_glyph_positions(buffer.get(), &count);
    glyphs.reserve(count);
    // Advances stay unrounded here, unlike in GlyphWidth: 1229 of 2048 units is 600.098 here and
    // 600 there.
    const double scale = 1000.0 / unitsPerEm_;
    for (unsigned i = 0; i < count; ++i) {
        // After shaping, `codepoint` holds a glyph id, no longer a character.
        glyphs.push_back({infos[i].codepoint, positions[i].x_advance * scale, positions[i].x_offset * scale,
                          positions[i].y_offset * scale, infos[i].cluster});
    }
    return glyphs;
}

int EmbeddedFace::GlyphWidth(std::uint32_t glyph) const
{
    return Scaled(hb_font_get_glyph_h_advance(font_, glyph));
}

std::optional<GlyphCode> EmbeddedFace::NoteGlyph(std::uint32_t glyph, std::u32string text)
{
    if (const auto known = codes_.find(glyph); known != codes_.end()) {
        // A glyph first met as part of a longer cluster may later stand alone: the shorter text
        // is the better reading for it.
        std::u32string &kept = used_[glyph];
        // An empty text never replaces a known one: after "fi", "f" is kept, and a later empty
        // text changes nothing.
        if (!text.empty() && (kept.empty() || text.size() < kept.size()))
            kept = std::move(text);
        return known->second;
    }
    // With Identity coding the code is the glyph id itself. Short codes are given in order of
    // first use, with the number of codes so far as the index, so entries must not be removed from
    // `codes_`.
    const std::optional<GlyphCode> code = Coding() == GlyphCoding::Identity
                                              ? std::optional<GlyphCode>(GlyphCode{glyph, 2})
                                              : ShortGlyphCode(static_cast<std::uint32_t>(codes_.size()));
    // Neither map has been touched yet, so a glyph without a code does not get into the subset
    // either.
    if (!code)
        return std::nullopt;
    codes_.emplace(glyph, *code);
    used_.emplace(glyph, std::move(text));
    return code;
}

std::optional<FontSubset> EmbeddedFace::Subset() const
{
    std::unique_ptr<hb_subset_input_t, SubsetInputDeleter> input(hb_subset_input_create_or_fail());
    if (!input)
        return std::nullopt;
    // The set belongs to the input and is not destroyed separately.
    hb_set_t *glyphs = hb_subset_input_glyph_set(input.get());
    hb_set_add(glyphs, 0);
    for (const auto &[glyph, text] : used_)
        hb_set_add(glyphs, glyph);
    // Identity codes are glyph ids, so renumbering would make the text already written show other
    // glyphs.
    if (Coding() == GlyphCoding::Identity)
        hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_RETAIN_GIDS);
    // The glyphs noted are already chosen and placed by shaping with the whole font, so the subset
    // can do without the layout tables.
    hb_set_t *dropped = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (hb_tag_t tag : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
                         HB_TAG('k', 'e', 'r', 'n'), HB_TAG('B', 'A', 'S', 'E'), HB_TAG('J', 'S', 'T', 'F'),
                         HB_TAG('M', 'A', 'T', 'H'), HB_TAG('D', 'S', 'I', 'G'), HB_TAG('m', 'o', 'r', 'x')})
        hb_set_add(dropped, tag);
    // The plan is made separately from its execution because it holds the glyph mappings; they
    // belong to it and are read while it lives.
    std::unique_ptr<hb_subset_plan_t, void (*)(hb_subset_plan_t *)> plan(
        hb_subset_plan_create_or_fail(face_, input.get()), hb_subset_plan_destroy);
    if (!plan)
        return std::nullopt;
    FontSubset subset;
    const hb_map_t *mapping = hb_subset_plan_old_to_new_glyph_mapping(plan.get());
    if (!cff_) {
        for (const auto &[glyph, text] : used_) {
            // A glyph that the plan does not map leads to glyph 0.
            const hb_codepoint_t renumbered = hb_map_get(mapping, glyph);
            subset.newGlyphs[glyph] = renumbered == HB_MAP_VALUE_INVALID ? 0 : renumbered;
        }
    }
    FacePtr result(hb_subset_plan_execute_or_fail(plan.get()));
    if (!result)
        return std::nullopt;
    if (cidKeyed_) {
        // Each glyph of the subset gets the CID of its code; glyphs the subset took along
        // without a code of their own (parts of others) get CIDs no code has.
        const Table table(result.get(), HB_TAG('C', 'F', 'F', ' '));
        // WithCids wants exactly one entry per glyph of the program, so the size comes from the
        // finished subset and not from `used_`. Entry 0 stays 0.
        std::vector<std::uint16_t> cids(hb_face_get_glyph_count(result.get()), 0);
        const hb_map_t *oldGlyphs = hb_subset_plan_new_to_old_glyph_mapping(plan.get());
        std::uint16_t spare = 0x80;
        for (std::size_t newGlyph = 1; newGlyph < cids.size(); ++newGlyph) {
            const hb_codepoint_t oldGlyph = hb_map_get(oldGlyphs, static_cast<hb_codepoint_t>(newGlyph));
            // Codes are filed under glyph ids of the whole font, so each new id is first taken
            // back to its old one.
            const auto code = codes_.find(oldGlyph);
            cids[newGlyph] = code != codes_.end() ? static_cast<std::uint16_t>(code->second.value) : spare++;
        }
        auto program = WithCids(table.Bytes(), cids);
        // The program is not given out with its old charset: its CIDs would not match the codes in
        // the text.
        if (!program)
            return std::nullopt;
        subset.program = std::move(*program);
        subset.bareCff = true;
        return subset;
    }
    // This path serves TrueType and the CFF fonts that keep their ids, and gives a whole font
    // file. The bytes are copied because the blob is released on return.
    BlobPtr blob(hb_face_reference_blob(result.get()));
    unsigned length = 0;
    const char *data = hb_blob_get_data(blob.get(), &length);
    if (!data || length == 0)
        return std::nullopt;
    subset.program.assign(data, data + length);
    return subset;
}

} // namespace fonts
