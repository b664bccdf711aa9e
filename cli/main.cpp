// plattero-cli: the command-line front end to the batch run. It reads the same profile as the
// desktop program, lays the options over it for this run only and stamps the files it is given.
#include "app/core/magick_image_converter.h"
#include "app/core/bates_numbers.h"
#include "cli/bates_log.h"
#include "cli/interrupt.h"
#include "engine/poppler_globals.h"
#include "build_revision.h"
#include "cli/job.h"
#include "cli/json_report.h"
#include "cli/options.h"
#include "cli/parallel_run.h"
#include "cli/report.h"
#include "cli/undo_run.h"
#include "platform/version.h"

#include <csignal>
#include <memory>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Nothing was stamped: the message, and the exit status of its kind.
int Failure(const platform::Error &error)
{
    std::fprintf(stderr, "plattero-cli: %s\n", error.message.c_str());
    return cli::ExitStatus(error.kind);
}

} // namespace

int main(int argc, char **argv)
{
    const auto parsed = cli::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed)
        return Failure(parsed.error());
    const cli::Options &options = *parsed;
    if (options.help) {
        std::fputs(cli::HelpText().c_str(), stdout);
        return 0;
    }
    const std::string version = platform::VersionWithRevision(PLATTERO_REVISION);
    if (options.version) {
        std::printf("plattero-cli %s\n", version.c_str());
        return 0;
    }

    // A file size limit makes a write fail (and its update be undone) instead of killing us.
    std::signal(SIGXFSZ, SIG_IGN);
    // One set of poppler parameters for listing and stamping every file.
    const engine::PopplerGlobalsScope popplerGlobals;
    if (options.undo)
        return cli::RunUndo(options);
    auto prepared = cli::PrepareJob(options);
    if (!prepared)
        return Failure(prepared.error());
    cli::Job &job = *prepared;
    if (!options.quiet) {
        for (const std::string &note : job.notes)
            std::fprintf(stderr, "plattero-cli: note: %s\n", note.c_str());
    }

    std::unique_ptr<cli::BatesLog> batesLog;
    if (options.batesLog) {
        auto opened = cli::BatesLog::Open(*options.batesLog);
        if (!opened)
            return Failure({platform::ErrorKind::Usage, opened.error().message + ". Nothing was stamped."});
        batesLog = std::move(*opened);
    }
    // The run's Bates numbers, as the run decides them, and what the log says of each file.
    const std::vector<app::FileEntry> listed = job.files;
    const std::vector<cli::RowNote> listing = job.rows;
    const app::BatesPlan bates(listed, job.settings);

    std::unique_ptr<cli::RunReport> report;
    if (options.json)
        report = std::make_unique<cli::JsonReport>(job.files, std::move(job.rows), version, options.quiet);
    else
        report = std::make_unique<cli::TerminalReport>(job.files, std::move(job.rows), job.settings.mode, options.quiet);
    const std::size_t jobs = options.jobs == 0 ? cli::ProcessorCount() : options.jobs;
    cli::ParallelRun run(*report, jobs, [] { return std::make_unique<app::MagickImageConverter>(); });
    {
        cli::StopOnInterrupt stopOnInterrupt(run);
        run.Run(std::move(job.files), std::move(job.settings));
    }
    int status = report->Finish(run.Results());
    if (bates.numbering() && !options.quiet)
        std::fprintf(stderr, "Bates numbers: %s; the next run starts at %s (--bates-start %lld).\n",
                     bates.Range().c_str(), bates.Written(bates.NextStart()).c_str(), bates.NextStart());
    if (batesLog && !batesLog->Write(listed, listing, run.Results(), bates)) {
        std::fprintf(stderr, "plattero-cli: the Bates log '%s' could not be written whole.\n",
                     options.batesLog->c_str());
        status = cli::kSomeNotStamped;
    }
    return status;
}
