/*
 * Turns the run's stamps into a job for one document, has the engine draw it and words what went
 * wrong as notes. AddStamps calls BuildJob, which gets each picture stamp's file from
 * PictureFiles; a picture that fails costs only its own stamp. PictureFiles is shared by the
 * documents of a run, while the job, the positions and the left-out list belong to one document.
 * Positions link the engine's findings, which count the job's stamps, back to the run's stamps.
 */
#include "app/core/document_stamping.h"


#include <algorithm>

namespace app {

PictureFiles::PictureFiles(std::filesystem::path temporaryFolder) : parent_(std::move(temporaryFolder)) {}

// Runs with mutex_ held, since Convert is the only way in. A folder that cannot be created leaves
// folder_ empty, so the next picture tries again.
platform::Result<std::filesystem::path> PictureFiles::NewFile()
{
    if (!folder_) {
        auto created = StagingFolder::Create(parent_, kPicturesPrefix);
        if (!created)
            return std::move(created).error();
        folder_ = std::move(*created);
    }
    // The count goes up before the file is made, so a failed attempt uses up its number and no
    // name comes twice: stamp-1.jpg, then stamp-2.jpg.
    std::filesystem::path file = folder_->path() / ("stamp-" + std::to_string(++count_) + ".jpg");
    platform::Status made = CreateEmptyFile(file);
    if (!made)
        return std::move(made).error();
    return file;
}

platform::Result<PictureFiles::Converted> PictureFiles::Convert(std::size_t stamp, const std::string &source,
                                                                const PictureOptions &options,
                                                                StampImageConverter &converter)
{
    // Held through the whole conversion: a second document asking for the same stamp waits, then
    // finds the finished entry. It also guards folder_ and count_, which NewFile changes.
    const std::lock_guard lock(mutex_);
    // The stamp index alone is the key, so source and options count only on the first call. One
    // PictureFiles must therefore serve a single, unchanging list of stamps.
    auto known = done_.find(stamp);
    if (known == done_.end())
        known = done_.emplace(stamp, ConvertOnce(source, options, converter)).first;
    return known->second;
}

platform::Result<PictureFiles::Converted> PictureFiles::ConvertOnce(const std::string &source,
                                                                    const PictureOptions &options,
                                                                    StampImageConverter &converter)
{
    auto target = NewFile();
    if (!target)
        return std::move(target).error();
    if (const auto converted = converter.ConvertStampPicture(std::filesystem::path(source), *target, options))
        return Converted{*target, converted->size, converted->page};
    // Asked for right after the failed call, still under Convert's lock, so another conversion
    // through this object cannot come between.
    const std::string refusal = converter.LastFailure();
    return platform::Fail(platform::ErrorKind::Unsupported,
                          "the picture '" + source + "' " +
                              (refusal.empty() ? std::string("cannot be decoded") : refusal));
}

stamps::Job BuildJob(const std::vector<RunStamp> &stamps, StampImageConverter &converter, PictureFiles &pictures,
                     std::vector<LeftOutStamp> &leftOut, std::vector<std::size_t> *positions)
{
    stamps::Job job;
    for (std::size_t i = 0; i < stamps.size(); ++i) {
        const RunStamp &run = stamps[i];
        if (!run.stamp)
            continue;
        // A copy, because the file and size set below must not change the run's stamps, which
        // other documents use too.
        stamps::Stamp stamp = *run.stamp;
        if (auto *picture = std::get_if<stamps::PictureStamp>(&stamp)) {
            const auto converted = pictures.Convert(i, run.picture, run.pictureOptions, converter);
            if (!converted) {
                leftOut.push_back({i, converted.error().message});
                continue;
            }
            picture->file = converted->file.string();
            picture->page = converted->page;
            // With a custom size the stamp keeps its own width and height.
            if (!run.customSize) {
                picture->width = converted->size.width;
                picture->height = converted->size.height;
            }
        }
        job.stamps.push_back(std::move(stamp));
        // Pushed together with the job's stamp to keep both lists in step. If the second of three
        // stamps is left out, positions holds 0 and 2.
        if (positions)
            positions->push_back(i);
    }
    return job;
}

platform::Result<engine::StampReport> AddStamps(engine::Document &document, const std::vector<RunStamp> &stamps,
                                                const engine::PageFlags &pages, const engine::BatesNumbering &bates,
                                                StampImageConverter &converter, PictureFiles &pictures,
                                                std::vector<LeftOutStamp> &leftOut, std::vector<std::string> *notes)
{
    std::vector<std::size_t> positions;
    const stamps::Job job = BuildJob(stamps, converter, pictures, leftOut, &positions);
    // Every stamp left out: nothing is stamped, so nothing is written.
    if (job.stamps.empty() && !leftOut.empty()) {
        std::string reasons;
        for (const LeftOutStamp &stamp : leftOut)
            reasons += (reasons.empty() ? "" : "; ") + stamp.reason;
        return platform::Fail(platform::ErrorKind::Nothing, "no stamp could be applied (" + reasons + ")");
    }
    auto report = document.Stamp(job, pages, bates);
    if (!report || !notes)
        return report;
    for (const std::string &note : report->notes)
        notes->push_back(note);
    // Job stamp j is run stamp positions[j], shown counting from 1: with positions 0 and 2, the
    // finding at j = 1 is reported as "stamp 3".
    for (std::size_t j = 0; j < positions.size() && j < report->findings.size(); ++j) {
        const stamps::StampFindings &findings = report->findings[j];
        const RunStamp &run = stamps[positions[j]];
        const std::string name = "stamp " + std::to_string(positions[j] + 1) + " (" + run.name + ")";
        if (!findings.leftOutCharacters.empty())
            notes->push_back(name + ": characters left out, no installed font has them: " +
                             findings.leftOutCharacters);
        if (findings.underlayOnSigned)
            notes->push_back(name + ": left out: as an underlay it would go under the page's content, which the "
                                    "document's signatures cover (stamps on signed documents are annotations, above it)");
        if (findings.defaultFontSize)
            notes->push_back(name + ": the font size '" + run.fontSizeText + "' is not a positive number; " +
                             std::to_string(stamps::kDefaultFontSize) + " points were used");
    }
    return report;
}

} // namespace app
