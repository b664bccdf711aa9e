/*
 * Writes the production log as CSV text, one line per listed file. BatesLogCsv joins three sources
 * by row index: the file list, the results and the numbers planned beforehand. The numbers come
 * from the plan, not from the outcome, so a failed row still shows those reserved for it.
 */
#include "app/core/bates_log.h"

namespace app {

namespace {

std::string Status(const FileResult &result, const std::string &listingProblem)
{
    switch (result.outcome) {
    case FileOutcome::Succeeded:
        return "stamped";
    case FileOutcome::Failed:
        return "failed, numbers reserved: " + result.reason;
    case FileOutcome::Skipped:
        // Tested before the listing problem, which is used only for other skipped rows.
        if (result.skip == SkipKind::AlreadyStamped)
            return "skipped as already stamped, numbers reserved";
        // Found so when it was listed: its pages were not counted, so it has no numbers.
        if (!listingProblem.empty())
            return "failed: " + listingProblem;
        return "skipped, locked: " + result.reason;
    case FileOutcome::NotReached:
        break;
    }
    return "not reached (the run was stopped), numbers reserved";
}

} // namespace

std::string CsvField(const std::string &text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    // For example, a"b,c is written as "a""b,c".
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string BatesLogCsv(const std::vector<FileEntry> &files, const std::vector<FileResult> &results,
                        const BatesPlan &plan, const std::vector<std::string> &listingProblems)
{
    std::string text = "path,first number,last number,pages,status\n";
    for (std::size_t row = 0; row < files.size(); ++row) {
        const FileResult none;
        // A row without a result uses a default one, whose outcome is NotReached, and so reads as
        // not reached.
        const FileResult &result = row < results.size() ? results[row] : none;
        const std::string problem = row < listingProblems.size() ? listingProblems[row] : std::string();
        text += CsvField(files[row].path.string()) + "," + CsvField(plan.FirstNumber(row)) + "," +
                CsvField(plan.LastNumber(row)) + "," + std::to_string(plan.Pages(row)) + "," +
                CsvField(Status(result, problem)) + "\n";
    }
    return text;
}

} // namespace app
