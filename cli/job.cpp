/*
 * Turns parsed options into a Job that is ready to run. PrepareJob checks the inputs, reads the
 * profile, lays the options over its settings, settles the stamps and checks the output folder;
 * only then does it fetch a password and list files, so a faulty setting is reported before any
 * document is probed. FileLister builds the file entries and their notes side by side and carries
 * one password from file to file. ReadFileList supplies further names from a file or standard
 * input.
 */
#include "cli/job.h"

#include "app/core/bates_numbers.h"
#include "app/core/document_open.h"
#include "app/core/installed_font_check.h"
#include "app/core/page_range_parser.h"
#include "cli/password.h"
#include "cli/printable.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace cli {

namespace {

namespace fs = std::filesystem;

platform::Error Bad(std::string message) { return platform::Fail(platform::ErrorKind::Usage, std::move(message)); }

std::string Quoted(const fs::path &path) { return "'" + path.string() + "'"; }

// The default document open password: the password file, else the environment, else the profile's.
platform::Result<app::Secret> StartingPassword(const Options &options, const app::AppSettings &settings)
{
    // A password file that cannot be read ends the preparation; it does not fall back to the
    // environment or the profile. Its message is kept, but the error becomes a Usage one.
    if (options.passwordFile) {
        auto password = ReadPasswordFile(*options.passwordFile);
        if (!password)
            return Bad(std::move(password).error().message);
        return std::move(*password);
    }
    if (auto password = PasswordFromEnvironment())
        return std::move(*password);
    return app::Secret(settings.password);
}

// Lists files for the run, probing each as the desktop program does when files are added.
class FileLister {
public:
    // countPages: every file is opened when it is listed, to count its pages (Bates numbers are
    // decided from them before the run).
    FileLister(app::Secret password, bool countPages) : password_(std::move(password)), countPages_(countPages) {}

    // A file named on the command line or in a list always gets a row, so that it gets a status
    // line. Without a terminal to ask for a password nothing is learnt by opening it now: the run
    // opens it once, to stamp it.
    void AddNamedFile(const fs::path &path)
    {
        // Page counts are needed before the run when numbering, so the file is then probed even
        // without a terminal.
        if (CanPrompt() || countPages_) {
            Add(path, true);
            return;
        }
        app::FileEntry entry;
        entry.path = path;
        entry.password = password_;
        entry.pageCount = app::FileEntry::kNotCounted;
        RowNote note;
        // Worded now, because the text depends on the password held at this moment. The status
        // stays at its default, ready, since nothing is known against the file yet.
        note.ifLocked = LockedReason();
        job_.files.push_back(std::move(entry));
        job_.rows.push_back(std::move(note));
    }

    // The files directly in a folder that open as PDF documents, whatever their names, in name
    // order, or why the folder cannot be read.
    platform::Status AddFolder(const fs::path &folder)
    {
        std::vector<fs::path> files;
        std::error_code ec;
        // If the folder cannot be opened, ec is set and the loop body never runs; a failing
        // increment ends the loop the same way. Type errors go to a separate code, so one entry
        // that cannot be examined is skipped without giving up the folder.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code typeError;
            if (it->is_regular_file(typeError))
                files.push_back(it->path());
        }
        if (ec) {
            return platform::Fail(platform::ErrorKind::Read, "cannot read the folder " + Quoted(folder) + ": " +
                                                                 ec.message() + ". Nothing was stamped.");
        }
        // A directory is read in no particular order, so sorting is what makes the row order
        // repeatable.
        std::sort(files.begin(), files.end());
        for (const fs::path &file : files)
            Add(file, false);
        return {};
    }

    Job &job() { return job_; }

private:
    // Probes one file and appends an entry and a note for it. named decides what happens to a file
    // that does not open and is not locked: a named one gets a failed row, one found in a folder
    // is dropped without a word.
    void Add(const fs::path &path, bool named)
    {
        app::ProbeResult probe = app::ProbeFile(path, password_);
        // The user is asked at most once per file. What was typed replaces password_ even if it
        // does not open this file, so the following files are tried with it and no longer with the
        // earlier one.
        if (probe.needsPassword && CanPrompt()) {
            auto typed = PromptPassword(Printable(Quoted(path)) + " is protected. Enter its document open password "
                                                       "(or just Enter to skip it): ");
            if (typed) {
                password_ = std::move(*typed);
                probe = app::ProbeFile(path, password_);
            }
        }
        app::FileEntry entry;
        entry.path = path;
        entry.password = password_;
        RowNote note;
        // A document that opens with zero pages does not pass here. A locked file keeps its row
        // even when it came from a folder, so the user learns that it was not stamped.
        if (probe.opened && probe.pageCount > 0) {
            entry.pageCount = probe.pageCount;
        } else if (probe.needsPassword) {
            note.status = app::kStatusIncorrectPassword;
            note.reason = LockedReason();
        } else if (named) {
            note.status = app::kStatusFailed;
            note.reason = probe.problem.empty() ? "not a PDF document that can be opened" : probe.problem;
        } else {
            return;
        }
        // Both lists grow together, so rows[i] always describes files[i].
        job_.files.push_back(std::move(entry));
        job_.rows.push_back(std::move(note));
    }

    std::string LockedReason() const
    {
        // An empty password counts as none given, so the hint on how to supply one is shown.
        return password_.empty() ? "it needs a password: give it with --password-file FILE or PLATTERO_PASSWORD"
                                 : "the password given does not open it";
    }

    // The password tried on the next file; each entry receives the value held when it was added.
    app::Secret password_;
    bool countPages_;
    Job job_;
};

} // namespace

// The names in a list of files: one per line (a CR before the line break is part of the name), or
// each ended by a NUL byte; empty names are passed over.
platform::Result<std::vector<std::filesystem::path>> ReadFileList(const std::filesystem::path &list, bool nulSeparated)
{
    const bool standardInput = list == "-";
    std::FILE *stream = standardInput ? stdin : std::fopen(list.c_str(), "rb");
    if (!stream)
        return Bad("cannot read the list of files " + Quoted(list) + ": " + std::strerror(errno) +
                   ". Nothing was stamped.");
    std::string bytes;
    std::vector<char> buffer(1 << 16);
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), stream)) > 0)
        bytes.append(buffer.data(), got);
    // The error flag has to be read before fclose, after which the stream may no longer be used.
    const bool failed = std::ferror(stream) != 0;
    if (!standardInput)
        std::fclose(stream);
    if (failed)
        return Bad("cannot read the list of files " + Quoted(list) + ". Nothing was stamped.");
    std::vector<fs::path> names;
    const char separator = nulSeparated ? '\0' : '\n';
    std::size_t start = 0;
    while (start < bytes.size()) {
        // The last name needs no separator. With newlines, "a\n\nb" gives a from 0 to 1, then an
        // empty name at 2 that is skipped, then b from 3 to the end at 4; start becomes 5 and the
        // loop ends.
        std::size_t end = bytes.find(separator, start);
        if (end == std::string::npos)
            end = bytes.size();
        if (end > start)
            names.emplace_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return names;
}


platform::Result<Job> PrepareJob(const Options &options)
{
    // Missing inputs are collected first, so that one message names them all. A path whose
    // existence cannot be determined counts as missing.
    std::vector<std::string> missing;
    for (const fs::path &input : options.inputs) {
        std::error_code ec;
        if (!fs::exists(input, ec))
            missing.push_back(Quoted(input));
    }
    if (!missing.empty()) {
        std::string list;
        for (const std::string &name : missing)
            list += (list.empty() ? "" : ", ") + name;
        return Bad("cannot find " + list + ": check the path" + (missing.size() > 1 ? "s" : "") +
                   ". Nothing was stamped.");
    }

    fs::path profilePath;
    if (options.profile) {
        std::error_code ec;
        if (!fs::is_regular_file(*options.profile, ec))
            return Bad("the profile " + Quoted(*options.profile) +
                       " does not exist. Leave out --profile to use the desktop program's profile, or name a "
                       "Profile.ini file.");
        profilePath = *options.profile;
    } else {
        profilePath = app::Profile::DefaultLocation();
    }
    const app::Profile profile(profilePath);
    const app::AppSettings settings = profile.ReadAppSettings();

    Job job;
    // An option that was given wins over the profile, and value_or falls back to the profile
    // otherwise. checkResults, skipStamped and batesStart come from the options alone.
    job.settings.mode = options.mode.value_or(settings.mode);
    job.settings.outputFolder = options.output.value_or(fs::path(settings.outputFolder));
    job.settings.pages = options.pages.value_or(settings.pages);
    job.settings.checkResults = options.checkResults;
    job.settings.stampsAs = options.stampsAs.value_or(settings.stampsAs);
    // Either source can allow this, so leaving out the option does not withdraw what the profile
    // allows.
    job.settings.allowSignedChanges = options.allowSignedChanges || settings.allowSignedChanges;
    // Many files: flushed to disk in groups, not one by one.
    job.settings.durability = app::Durability::Grouped;
    job.settings.skipStamped = options.skipStamped;
    job.settings.batesStart = options.batesStart;
    if (!options.pages && job.settings.pages.selection == app::PageSelection::Custom) {
        // Refused as --pages with the same text would be, rather than stamping no page.
        app::PageRangeParser parser;
        if (!parser.Parse(job.settings.pages.customPages, 1))
            return Bad("the custom page range '" + job.settings.pages.customPages + "' of the profile " +
                       Quoted(profilePath) + ": " + parser.Error() +
                       ". Correct it on the Page Range page of the desktop program's settings, or give --pages.");
    }
    // A quick text stamp replaces the profile's stamps altogether. A font that is not installed
    // only adds a note and does not stop the run.
    if (options.textStamp) {
        job.settings.stamps = {*options.textStamp};
        if (options.textStamp->sfont != 0) {
            const app::InstalledFontCheck font = app::CheckInstalledFont(options.textStamp->syfont);
            if (!font.installed)
                job.notes.push_back(app::FontNotInstalledNote(options.textStamp->syfont, font));
        }
    } else {
        job.settings.stamps = app::RunStamps(profile.LoadEnabledStamps());
        if (job.settings.stamps.empty())
            return Bad("the profile " + Quoted(profilePath) +
                       " has no enabled stamps. Add stamps in the desktop program, or give a quick text stamp "
                       "with --text TEXT.");
    }
    // Applied after the stamps are chosen, so it overrides the opacity of a quick stamp and of
    // every profile stamp alike.
    if (options.opacity) {
        for (app::RunStamp &stamp : job.settings.stamps)
            app::SetOpacity(stamp, *options.opacity);
    }
    // The folder matters only in this mode; it must already exist, as it is not created here.
    if (job.settings.mode == app::OutputMode::CopyToFolder) {
        std::error_code ec;
        if (!fs::is_directory(job.settings.outputFolder, ec))
            return Bad("the output folder " + Quoted(job.settings.outputFolder) +
                       " does not exist. Create it, or choose another folder with --output DIR.");
    }

    auto password = StartingPassword(options, settings);
    if (!password)
        return std::move(password).error();
    // A plan without files, made only to ask whether these settings number pages. It needs the
    // final stamps and batesStart, so it must come after all changes to job.settings.
    const app::BatesPlan numbering({}, job.settings);
    FileLister lister(std::move(*password), numbering.numbering());
    for (const fs::path &input : options.inputs) {
        std::error_code ec;
        if (!fs::is_directory(input, ec)) {
            lister.AddNamedFile(input);
        } else if (platform::Status added = lister.AddFolder(input); !added) {
            // AddFolder reports a Read error; it is passed on as a Usage error with the same
            // message.
            return Bad(std::move(added).error().message);
        }
    }
    if (options.filesFrom) {
        auto names = ReadFileList(*options.filesFrom, options.nulSeparated);
        if (!names)
            return std::move(names).error();
        // Names from a list are all added as files; a folder among them is not expanded, unlike
        // one on the command line.
        for (const fs::path &name : *names)
            lister.AddNamedFile(name);
    }
    // Only files and rows are taken over, because the settings and notes were gathered in job, not
    // in the lister's own Job.
    Job &listed = lister.job();
    job.files = std::move(listed.files);
    job.rows = std::move(listed.rows);
    return job;
}

} // namespace cli
