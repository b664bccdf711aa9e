/*
 * Holds the stamps of a job as owned copies and answers questions about its page size. Each Add
 * method copies the caller's record, turns the record's pointers to the copies and appends it, so
 * a stamp's index is its place in the order of adding. Drawing later reports back by that index
 * through AddFindings, and Findings reads the merged result.
 */
#include "engine/stamp_job.h"

#include <cstring>

namespace engine {

namespace {

// Null becomes an empty string here; the Add methods set the record's pointer back to null
// themselves.
std::string CopyText(const char *text) { return text ? std::string(text) : std::string(); }

struct PageSize {
    int width, height;
};

constexpr PageSize kPageSizes[] = {
    {594, 792},  {2380, 3368}, {1684, 2380}, {1190, 1684}, {842, 1190}, {421, 595},
    {297, 421},  {501, 709},   {612, 792},   {612, 1008},  {1224, 792}, {792, 1224},
};

} // namespace

// Either output pointer may be null, and neither is written for an unknown code. Code 9, for
// example, gives 612 by 792.
bool PageSizeForCode(int code, int *width, int *height)
{
    if (code < 1 || code > 12)
        return false;
    if (width)
        *width = kPageSizes[code - 1].width;
    if (height)
        *height = kPageSizes[code - 1].height;
    return true;
}

StampJob::StampJob()
{
    PageSetup setup;
    InitPageSetup(setup);
    ResetJob(setup);
}

StampJob::StampJob(const PageSetup &setup) { ResetJob(setup); }

void StampJob::ResetJob(const PageSetup &setup)
{
    setup_ = setup;
    stamps_.clear();
    templateSource_ = nullptr;
    templatePage_ = 0;
}

void StampJob::SetTemplate(Stamper *source, int page)
{
    templateSource_ = source;
    templatePage_ = page;
}

int StampJob::AddTextStamp(const TextStampParams &params)
{
    // Kept on the heap because the record points into its own strings: when stamps_ grows, only
    // the unique_ptr moves and those pointers stay valid.
    auto owned = std::make_unique<OwnedTextStamp>();
    owned->params = params;
    owned->fontName = CopyText(params.fontName);
    owned->text = CopyText(params.text);
    owned->link = CopyText(params.link);
    // The record points at the copies; absent strings stay absent.
    owned->params.fontName = params.fontName ? owned->fontName.c_str() : nullptr;
    owned->params.text = params.text ? owned->text.c_str() : nullptr;
    owned->params.link = params.link ? owned->link.c_str() : nullptr;
    StampEntry entry{StampKind::Text, std::move(owned), nullptr, nullptr};
    stamps_.push_back(std::move(entry));
    return 1;
}

int StampJob::AddImageStamp(const ImageStampParams &params)
{
    auto owned = std::make_unique<OwnedImageStamp>();
    owned->params = params;
    if (params.sourceKind != 0) {
        // Widened before multiplying, so that the product is not formed in int. 100 by 50 pixels
        // with 3 components make 15000 bytes, held in a buffer of 16024 whose last 1024 stay zero.
        long long size = static_cast<long long>(params.width) * params.height * params.components;
        if (size < 1 || !params.source)
            return 0;
        owned->pixels.assign(static_cast<std::size_t>(size) + 1024, 0);
        std::memcpy(owned->pixels.data(), params.source, static_cast<std::size_t>(size));
        owned->params.source = reinterpret_cast<const char *>(owned->pixels.data());
    } else {
        owned->source = CopyText(params.source);
        owned->params.source = params.source ? owned->source.c_str() : nullptr;
    }
    owned->link = CopyText(params.link);
    owned->params.link = params.link ? owned->link.c_str() : nullptr;
    StampEntry entry{StampKind::Image, nullptr, std::move(owned), nullptr};
    stamps_.push_back(std::move(entry));
    return 1;
}

int StampJob::AddLineStamp(const LineStampParams &params)
{
    auto owned = std::make_unique<OwnedLineStamp>();
    owned->params = params;
    StampEntry entry{StampKind::Line, nullptr, nullptr, std::move(owned)};
    stamps_.push_back(std::move(entry));
    return 1;
}

// Setting a width drops the size code, so a height that came only from the code is stored first.
// With code 10 (612 by 1008) and no height of its own, PageWidth(700) leaves 700 by 1008.
int StampJob::PageWidth(int width)
{
    int tableWidth = 0, tableHeight = 0;
    bool coded = PageSizeForCode(setup_.sizeCode, &tableWidth, &tableHeight);
    if (width < 1)
        return coded ? tableWidth : setup_.width;
    if (coded && setup_.height < 1)
        setup_.height = tableHeight;
    setup_.sizeCode = 0;
    setup_.width = width;
    return width;
}

int StampJob::PageHeight(int height)
{
    int tableWidth = 0, tableHeight = 0;
    bool coded = PageSizeForCode(setup_.sizeCode, &tableWidth, &tableHeight);
    if (height < 1)
        return coded ? tableHeight : setup_.height;
    if (coded && setup_.width < 1)
        setup_.width = tableWidth;
    setup_.sizeCode = 0;
    setup_.height = height;
    return height;
}

StampFindings StampJob::Findings(std::size_t index) const
{
    // findings_ stays empty until the first report, so a valid stamp index can lie beyond its end.
    return index < findings_.size() ? findings_[index] : StampFindings{};
}

void StampJob::AddFindings(std::size_t index, std::string_view leftOutCharacters, bool defaultFontSize) const
{
    if (index >= stamps_.size())
        return;
    if (findings_.size() < stamps_.size())
        findings_.resize(stamps_.size());
    StampFindings &findings = findings_[index];
    // Once set, the flag stays set, whatever later pages report.
    findings.defaultFontSize = findings.defaultFontSize || defaultFontSize;
    // Each character once: the same text on a thousand pages names it once.
    std::size_t i = 0;
    while (i < leftOutCharacters.size()) {
        std::size_t length = 1;
        // Bytes of the form 10xxxxxx continue a UTF-8 character: for C3 A9 the second byte
        // matches, so the length is 2.
        while (i + length < leftOutCharacters.size() && (leftOutCharacters[i + length] & 0xC0) == 0x80)
            ++length;
        const std::string_view character = leftOutCharacters.substr(i, length);
        if (findings.leftOutCharacters.find(character) == std::string::npos)
            findings.leftOutCharacters.append(character);
        i += length;
    }
}

} // namespace engine
