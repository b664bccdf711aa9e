// A StampJob of the integer interface: a page setup and the ordered stamps to draw. Each record
// added is turned into a stamp of the engine's own model at once, so the caller may reuse its
// buffers right away.
#pragma once

#include "stamper/stamp_params.h"
#include "stamps/stamp.h"

#include <cstddef>
#include <vector>

namespace engine {

class Stamper;

class StampJob {
public:
    StampJob();
    explicit StampJob(const PageSetup &setup);
    StampJob(const StampJob &) = delete;
    StampJob &operator=(const StampJob &) = delete;

    // 1 added; 0 refused (a record without its text, font or file, or raw pixel data).
    int AddTextStamp(const TextStampParams &params);
    int AddImageStamp(const ImageStampParams &params);
    int AddLineStamp(const LineStampParams &params);

    // Below 1: the current width (height); 1 or more: sets it (size code becomes 0).
    int PageWidth(int width);
    int PageHeight(int height);

    const PageSetup &pageSetup() const { return setup_; }
    const stamps::Job &job() const { return job_; }
    // What stamp `index` could not draw as asked in the passes this job was processed in.
    stamps::StampFindings Findings(std::size_t index) const;

private:
    friend class Stamper;

    PageSetup setup_;
    stamps::Job job_;
    std::vector<stamps::StampFindings> findings_;
    // A job made by UseAsTemplate: processing it into a new document imports this page.
    const Stamper *templateSource_ = nullptr;
    int templatePage_ = 0;
};

// The page sizes of the size codes 1 to 12; false for any other code.
bool PageSizeForCode(int code, int *width, int *height);

// The engine's stamps for the records: position codes become anchors or distances, colours,
// alignments, layers and actions their enums.
stamps::TextStamp TextStampFrom(const TextStampParams &params);
stamps::PictureStamp PictureStampFrom(const ImageStampParams &params);
stamps::LineStamp LineStampFrom(const LineStampParams &params);

} // namespace engine
