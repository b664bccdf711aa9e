/*
 * Turns each file's result into one JSON line on standard output. Reasons for stamps left out are
 * gathered per row in leftOut_ until FileDone puts them into that row's notes, so they must arrive
 * before the row's FileDone. Finish sends the whole result list through FileDone again; printed_
 * drops the rows already written, so the rest come out at the end in row order. It then reports on
 * standard error and returns the exit status.
 */
#include "cli/json_report.h"

#include "cli/json_text.h"
#include "cli/report.h"

#include <cstdio>

namespace cli {

// files and rows are matched by position: FileDone uses one row number for names_, rows_ and
// printed_.
JsonReport::JsonReport(const std::vector<app::FileEntry> &files, std::vector<RowNote> rows, std::string version,
                       bool quiet)
    : rows_(std::move(rows)), version_(std::move(version)), quiet_(quiet), printed_(files.size(), false)
{
    for (const app::FileEntry &file : files)
        names_.push_back(file.path.string());
}

void JsonReport::StampLeftOut(std::size_t row, std::size_t stamp, std::string_view reason)
{
    // stamp counts from 0 and the text from 1, so stamp 0 reads "stamp 1 left out: ...".
    leftOut_[row].push_back("stamp " + std::to_string(stamp + 1) + " left out: " + std::string(reason));
}

void JsonReport::FileDone(std::size_t row, const app::FileResult &result)
{
    if (row >= names_.size() || printed_[row])
        return;
    printed_[row] = true;
    std::string status;
    std::string reason = result.reason;
    std::string skip;
    switch (result.outcome) {
    case app::FileOutcome::Succeeded:
        status = "stamped";
        break;
    case app::FileOutcome::Failed:
        status = "failed";
        break;
    case app::FileOutcome::Skipped:
        status = "skipped";
        if (result.skip == app::SkipKind::AlreadyStamped) {
            skip = "already stamped";
        } else if (result.skip == app::SkipKind::NothingSelected) {
            skip = "nothing selected";
        } else if (rows_[row].status == app::kStatusFailed) {
            status = "failed"; // found no document when it was listed
            reason = rows_[row].reason;
        } else {
            skip = "locked";
            // A row that was ready when listed is explained by its ifLocked text; other rows keep
            // the reason noted at listing.
            reason = rows_[row].status == app::kStatusReady ? rows_[row].ifLocked : rows_[row].reason;
        }
        break;
    case app::FileOutcome::NotReached:
        status = "not reached";
        // A stop does not hide a listing failure: its own reason is kept, though the status stays
        // "not reached".
        reason = rows_[row].status == app::kStatusFailed ? rows_[row].reason : "the run was stopped";
        break;
    }
    std::string line = "{\"path\":" + JsonString(names_[row]) + ",\"status\":" + JsonString(status);
    if (!skip.empty())
        line += ",\"skip\":" + JsonString(skip);
    if (!reason.empty() && result.outcome != app::FileOutcome::Succeeded)
        line += ",\"reason\":" + JsonString(reason);
    // Pages count only for a succeeded file; other outcomes print 0 whatever pagesStamped holds.
    line += ",\"pages_stamped\":" + std::to_string(result.outcome == app::FileOutcome::Succeeded ? result.pagesStamped : 0);
    line += ",\"seconds\":" + JsonSeconds(result.seconds);
    if (result.outcome == app::FileOutcome::Succeeded && !result.output.empty())
        line += ",\"output\":" + JsonString(result.output.string());
    if (result.outcome == app::FileOutcome::Succeeded)
        line += std::string(",\"route\":") + (result.route == engine::WriteRoute::Rebuild ? "\"rebuild\"" : "\"update\"");
    line += std::string(",\"signed\":") + (result.signatures.empty() ? "false" : "true");
    if (!result.signatures.empty()) {
        line += ",\"signatures\":[";
        for (std::size_t i = 0; i < result.signatures.size(); ++i) {
            const engine::SignatureInfo &signature = result.signatures[i];
            line += (i ? ",{" : "{") + std::string("\"field\":") + JsonString(signature.field) +
                    ",\"signer\":" + JsonString(signature.signer) + ",\"signed_at\":" + JsonString(signature.signedAt) + "}";
        }
        line += "]";
    }
    line += ",\"notes\":[";
    std::vector<std::string> notes;
    if (!result.note.empty())
        notes.push_back(result.note);
    if (auto it = leftOut_.find(row); it != leftOut_.end()) {
        notes.insert(notes.end(), it->second.begin(), it->second.end());
        // The list is used up here, since a row's line is printed once.
        leftOut_.erase(it);
    }
    for (std::size_t i = 0; i < notes.size(); ++i)
        line += (i ? "," : "") + JsonString(notes[i]);
    line += "],\"version\":" + JsonString(version_) + "}\n";
    std::fputs(line.c_str(), stdout);
    // Flushing per line lets a reader on a pipe see the result at once instead of when the buffer
    // fills.
    std::fflush(stdout);
}

int JsonReport::Finish(const std::vector<app::FileResult> &results)
{
    std::size_t stamped = 0;
    for (std::size_t row = 0; row < results.size(); ++row) {
        if (results[row].outcome == app::FileOutcome::Succeeded)
            ++stamped;
        FileDone(row, results[row]); // the rows not reached (the others are printed already)
    }
    // The message for an empty run ignores quiet_, which silences the summary alone.
    if (results.empty())
        std::fputs("plattero-cli: no PDF documents found in the given folders; nothing was stamped.\n", stderr);
    else if (!quiet_)
        std::fprintf(stderr, "Stamped %zu of %zu %s.\n", stamped, results.size(), results.size() == 1 ? "file" : "files");
    return ExitStatus(results);
}

} // namespace cli
