#include "app/core/document_stamping.h"

#include "app/core/stamp_filling.h"
#include "engine/stamp_job.h"

#include <algorithm>

namespace app {

PictureFiles::PictureFiles(std::filesystem::path temporaryFolder) : parent_(std::move(temporaryFolder)) {}

std::optional<std::filesystem::path> PictureFiles::NewFile(std::string *error)
{
    if (!folder_) {
        folder_ = StagingFolder::Create(parent_, kPicturesPrefix, error);
        if (!folder_)
            return std::nullopt;
    }
    std::filesystem::path file = folder_->path() / ("stamp-" + std::to_string(++count_) + ".jpg");
    if (!CreateEmptyFile(file, error))
        return std::nullopt;
    return file;
}

std::optional<PictureFiles::Converted> PictureFiles::Convert(std::size_t stamp, const std::string &source,
                                                             const PictureOptions &options,
                                                             StampImageConverter &converter, std::string *error)
{
    const std::lock_guard lock(mutex_);
    auto known = done_.find(stamp);
    if (known == done_.end()) {
        Outcome outcome;
        if (const auto target = NewFile(&outcome.error)) {
            if (const auto converted = converter.ConvertStampPicture(std::filesystem::path(source), *target, options)) {
                outcome.converted = Converted{*target, converted->size, converted->page};
            } else {
                const std::string refusal = converter.LastFailure();
                outcome.error = "the picture '" + source + "' " +
                                (refusal.empty() ? std::string("cannot be decoded") : refusal);
            }
        }
        known = done_.emplace(stamp, std::move(outcome)).first;
    }
    if (!known->second.converted && error)
        *error = known->second.error;
    return known->second.converted;
}

void FillStampJob(engine::StampJob &job, const std::vector<StampRecord> &stamps, StampImageConverter &converter,
                  PictureFiles &pictures, std::vector<LeftOutStamp> &leftOut)
{
    // One record of each kind, refilled for every stamp; the job copies what it is given.
    engine::TextStampParams text;
    engine::ImageStampParams image;
    engine::LineStampParams line;
    engine::InitTextStampParams(text);
    engine::InitImageStampParams(image);
    engine::InitLineStampParams(line);

    for (std::size_t i = 0; i < stamps.size(); ++i) {
        const StampRecord &stamp = stamps[i];
        switch (stamp.stype) {
        case kTextStamp: {
            TextStampTexts texts;
            FillTextStamp(stamp, texts, text);
            job.AddTextStamp(text);
            break;
        }
        case kImageStamp: {
            std::string error;
            PictureOptions options;
            options.keepTransparency = stamp.skeepalpha != 0;
            options.page = std::max(stamp.spage, 1);
            const auto picture = pictures.Convert(i, stamp.stext, options, converter, &error);
            if (!picture) {
                leftOut.push_back({i, error});
                break;
            }
            ImageStampTexts texts;
            FillImageStamp(stamp, picture->file.string(), picture->size, texts, image);
            image.tiffPage = picture->page;
            job.AddImageStamp(image);
            break;
        }
        case kLineStamp:
            FillLineStamp(stamp, line);
            job.AddLineStamp(line);
            break;
        default:
            break;
        }
    }
}

int AddStamps(engine::Stamper &stamper, const std::vector<StampRecord> &stamps, StampImageConverter &converter,
              PictureFiles &pictures, std::vector<LeftOutStamp> &leftOut, std::vector<std::string> *notes)
{
    engine::PageSetup setup;
    engine::InitPageSetup(setup);
    engine::StampJob job(setup);
    FillStampJob(job, stamps, converter, pictures, leftOut);
    // Every stamp left out: nothing is processed, so nothing is written.
    if (job.stamps().empty() && !leftOut.empty())
        return 0;
    const int processed = stamper.Process(job, 1, 0);
    if (!notes)
        return processed;
    // The job holds only the stamps that made it in: its numbering skips the ones left out.
    std::size_t jobIndex = 0;
    for (std::size_t i = 0; i < stamps.size(); ++i) {
        const bool inJob = stamps[i].stype >= kTextStamp && stamps[i].stype <= kLineStamp &&
                           std::none_of(leftOut.begin(), leftOut.end(), [&](const LeftOutStamp &l) { return l.stamp == i; });
        if (!inJob)
            continue;
        const engine::StampFindings findings = job.Findings(jobIndex++);
        const std::string name = "stamp " + std::to_string(i + 1) + " (" + stamps[i].sname + ")";
        if (!findings.leftOutCharacters.empty())
            notes->push_back(name + ": characters left out, no installed font has them: " +
                             findings.leftOutCharacters);
        if (findings.defaultFontSize)
            notes->push_back(name + ": the font size '" + stamps[i].sfsize + "' is not a positive number; " +
                             std::to_string(engine::kDefaultFontSize) + " points were used");
    }
    return processed;
}

} // namespace app
