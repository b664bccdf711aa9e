// The stamps of one document: the run's stamps turned into one job, which the engine then draws
// on the selected pages.
#pragma once

#include "app/core/run_stamp.h"
#include "app/core/staging_folder.h"
#include "app/core/stamp_image_converter.h"
#include "engine/document.h"
#include "platform/result.h"

#include <cstddef>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace app {

// The converted pictures of a run: a private folder in the temporary folder, made when the first
// picture needs it, with one file per image stamp. Each stamp's picture is converted once, by the
// first document that needs it, and the same file (or the same refusal) serves every later
// document of the run (each stamp keeps an image object of its own in a document); documents stamped at the same time may share it (its calls are serialised). Everything
// goes when the object does, which must not happen before the last document is closed (the engine
// reads the files).
class PictureFiles {
public:
    explicit PictureFiles(std::filesystem::path temporaryFolder);

    struct Converted {
        std::filesystem::path file;
        ImageSize size;
        int page = 1;  // the page of the converted file that the engine draws
    };
    // The picture `source` of image stamp `stamp` converted by converter with options (once per
    // run), or why it cannot be ("the picture '...' cannot be decoded").
    platform::Result<Converted> Convert(std::size_t stamp, const std::string &source, const PictureOptions &options,
                                        StampImageConverter &converter);

private:
    platform::Result<std::filesystem::path> NewFile();
    platform::Result<Converted> ConvertOnce(const std::string &source, const PictureOptions &options,
                                            StampImageConverter &converter);

    std::mutex mutex_;
    std::filesystem::path parent_;
    std::optional<StagingFolder> folder_;
    std::map<std::size_t, platform::Result<Converted>> done_; // by stamp
    int count_ = 0;
};

// A stamp that is not in the job, and why.
struct LeftOutStamp {
    std::size_t stamp = 0;  // index into the run's stamps
    std::string reason;
};

// The job of one document: one stamp per run stamp, in order, each picture stamp drawing its
// picture as converted for the run (records of no stamp kind are skipped). A picture stamp whose
// picture cannot be converted is left out and reported in leftOut; the others still go in.
// `positions` receives, for each stamp of the job, its index among the run's stamps.
stamps::Job BuildJob(const std::vector<RunStamp> &stamps, StampImageConverter &converter, PictureFiles &pictures,
                     std::vector<LeftOutStamp> &leftOut, std::vector<std::size_t> *positions = nullptr);

// Draws the run's stamps on the selected pages of the document (BuildJob). An Error of kind
// Nothing, with every left-out stamp's reason, when no stamp could go in (nothing is written).
// What the stamps could not draw as asked (characters no installed font has, a font size that
// fell back to the default) is added to `notes`, one text per finding.
platform::Result<engine::StampReport> AddStamps(engine::Document &document, const std::vector<RunStamp> &stamps,
                                                const engine::PageFlags &pages, const engine::BatesNumbering &bates,
                                                StampImageConverter &converter, PictureFiles &pictures,
                                                std::vector<LeftOutStamp> &leftOut,
                                                std::vector<std::string> *notes = nullptr);

} // namespace app
