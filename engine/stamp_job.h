// A StampJob: a page setup and the ordered stamps to draw, each an owned copy of
// the caller's record, so the caller may reuse its buffers at once.
#pragma once

#include "engine/stamp_params.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Stamper;

enum class StampKind { Text = 0, Image = 1, Line = 2 };

// A record together with the strings it points to.
struct OwnedTextStamp {
    TextStampParams params;
    std::string fontName, text, link;
};
struct OwnedImageStamp {
    ImageStampParams params;
    std::string source, link;
    std::vector<unsigned char> pixels; // raw pixel data when sourceKind != 0
};
struct OwnedLineStamp {
    LineStampParams params;
};

struct StampEntry {
    StampKind kind;
    std::unique_ptr<OwnedTextStamp> text;
    std::unique_ptr<OwnedImageStamp> image;
    std::unique_ptr<OwnedLineStamp> line;
};

// What drawing a stamp could not do as asked, gathered over every page it was drawn on.
struct StampFindings {
    std::string leftOutCharacters; // characters no installed font has (UTF-8, each once)
    bool defaultFontSize = false;  // its font size was not a positive number
};

class StampJob {
public:
    StampJob();
    explicit StampJob(const PageSetup &setup);
    virtual ~StampJob() = default;
    StampJob(const StampJob &) = delete;
    StampJob &operator=(const StampJob &) = delete;

    int AddTextStamp(const TextStampParams &params);
    int AddImageStamp(const ImageStampParams &params);
    int AddLineStamp(const LineStampParams &params);

    // Below 1: the current width (height); 1 or more: sets it (size code becomes 0).
    int PageWidth(int width);
    int PageHeight(int height);

    const PageSetup &pageSetup() const { return setup_; }
    const std::vector<StampEntry> &stamps() const { return stamps_; }
    Stamper *templateSource() const { return templateSource_; }
    // The findings of stamp `index` (empty ones for an index outside the job).
    StampFindings Findings(std::size_t index) const;
    // Drawing reports here; the findings are a record of the pass, not part of the job's stamps.
    void AddFindings(std::size_t index, std::string_view leftOutCharacters, bool defaultFontSize) const;
    int templatePage() const { return templatePage_; }

protected:
    void ResetJob(const PageSetup &setup);
    void SetTemplate(Stamper *source, int page);

private:
    PageSetup setup_;
    std::vector<StampEntry> stamps_;
    Stamper *templateSource_ = nullptr;  // borrowed
    mutable std::vector<StampFindings> findings_;
    int templatePage_ = 0;
};

// The page sizes of the size codes 1 to 12; false for any other code.
bool PageSizeForCode(int code, int *width, int *height);

} // namespace engine
