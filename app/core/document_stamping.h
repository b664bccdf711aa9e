// The stamps of one document: the profile's enabled stamps turned into one StampJob, which the
// stamper then draws on the selected pages.
#pragma once

#include "app/core/profile.h"
#include "app/core/staging_folder.h"
#include "app/core/stamp_image_converter.h"
#include "engine/stamper.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

// The converted pictures of one document: a private folder in the temporary folder, made when
// the first picture needs it, with one new file per image stamp. Everything goes when the
// object does, which must not happen before the document is closed (the engine reads the files).
class PictureFiles {
public:
    explicit PictureFiles(std::filesystem::path temporaryFolder);

    // A new, empty file of its own; nullopt with the reason in error when it cannot be made.
    std::optional<std::filesystem::path> NewFile(std::string *error);

private:
    std::filesystem::path parent_;
    std::optional<StagingFolder> folder_;
    int count_ = 0;
};

// A stamp that is not in the job, and why.
struct LeftOutStamp {
    std::size_t stamp = 0;  // index into the stamps given to AddStamps
    std::string reason;
};

// Adds one record per stamp to job, in order (text, image or line by stype; other types are
// skipped). An image stamp whose picture cannot be converted is left out and reported in leftOut;
// the other stamps are still added.
void FillStampJob(engine::StampJob &job, const std::vector<StampRecord> &stamps, StampImageConverter &converter,
                  PictureFiles &pictures, std::vector<LeftOutStamp> &leftOut);

// Builds a StampJob with the default page setup (FillStampJob) and runs Process(job, 1, 0) on the
// stamper, whose page selection is already set. Answers what Process answered. What the text
// stamps could not draw as asked (characters no installed font has, a font size that fell back
// to the default) is added to `notes`, one text per finding.
int AddStamps(engine::Stamper &stamper, const std::vector<StampRecord> &stamps, StampImageConverter &converter,
              PictureFiles &pictures, std::vector<LeftOutStamp> &leftOut, std::vector<std::string> *notes = nullptr);

} // namespace app
