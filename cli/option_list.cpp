/*
 * Holds the fixed table of command-line options and looks names up in it. ParseOptions uses
 * FindOption to learn whether a name exists and whether it takes a value; the words and summaries
 * are menu data and check nothing. The table is constexpr with static lifetime, so the views and
 * pointers handed out stay valid for the whole run.
 */
#include "cli/option_list.h"

#include <algorithm>

namespace cli {

namespace {

// ParseMode also takes 0, 1 and 2; they are not offered here.
constexpr std::array<std::string_view, 3> kModes = {"overwrite", "backup", "folder"};
// Ranges such as 1,3,8-10 are valid for --pages too, but cannot be listed as words.
constexpr std::array<std::string_view, 5> kPageWords = {"all", "first", "last", "even", "odd"};
// ParseJobs takes numbers as well; auto is its one fixed word.
constexpr std::array<std::string_view, 1> kJobsWords = {"auto"};
// ParseOptions compares against the same spellings in its own code, so a new word must be added in
// both places.
constexpr std::array<std::string_view, 3> kStampsAs = {"content", "annotations", "signed-annotations"};

using enum OptionValue;

// In the order of the help text.
constexpr OptionSpec kOptions[] = {
    {"--mode", Word, kModes, "how to write the results (overwrite, backup or folder)"},
    {"--output", Folder, {}, "the folder for stamped copies (implies --mode folder)"},
    {"--pages", Word, kPageWords, "the pages to stamp (all, first, last, even, odd or a range)"},
    {"--profile", File, {}, "the profile to read"},
    {"--text", Text, {}, "a quick text stamp instead of the profile's stamps"},
    {"--font", Font, {}, "the quick stamp's font"},
    {"--size", Text, {}, "the quick stamp's font size in points"},
    {"--color", Text, {}, "the quick stamp's colour as RRGGBB"},
    {"--position", Word, kPositions, "where the quick stamp goes on the page"},
    {"--rotate", Text, {}, "the quick stamp's rotation in degrees, counterclockwise"},
    {"--offset", Text, {}, "move the quick stamp by X,Y points"},
    {"--underlay", None, {}, "draw the quick stamp below the page content"},
    {"--no-embed", None, {}, "refer to an installed font by name instead of embedding it"},
    {"--opacity", Text, {}, "how opaque every stamp is, in percent"},
    {"--bates-start", Text, {}, "the first Bates number of the run"},
    {"--bates-log", File, {}, "write the Bates production log (CSV) to this file"},
    {"--password-file", File, {}, "read the document password from this file"},
    {"--files-from", File, {}, "stamp the files listed in this file (- for standard input)"},
    {"-0", None, {}, "the list's names end with NUL bytes"},
    {"--null", None, {}, "the list's names end with NUL bytes"},
    {"--jobs", Word, kJobsWords, "how many files to stamp at a time"},
    {"--skip-stamped", None, {}, "leave files alone that Plattero stamped last"},
    {"--json", None, {}, "print one JSON object per file"},
    {"--stamps-as", Word, kStampsAs, "stamps in the pages' content or as annotations"},
    {"--allow-signed-changes", None, {}, "stamp certified documents even where the certification forbids it"},
    {"--undo", None, {}, "take each file's newest update of Plattero back"},
    {"--no-check", None, {}, "do not read the stamped files back"},
    {"--quiet", None, {}, "print errors only"},
    {"--help", None, {}, "show the help text"},
    {"-h", None, {}, "show the help text"},
    {"--version", None, {}, "show the version"},
};

} // namespace

// The span views kOptions itself, without a copy, in table order.
std::span<const OptionSpec> OptionList() { return kOptions; }

// Names must match whole and in the same case: "--out" does not find "--output". A value joined
// with = has to be cut off first, as ParseOptions does.
const OptionSpec *FindOption(std::string_view name)
{
    const auto it = std::find_if(std::begin(kOptions), std::end(kOptions),
                                 [&](const OptionSpec &option) { return option.name == name; });
    // Points into the table, so the caller has nothing to free.
    return it == std::end(kOptions) ? nullptr : &*it;
}

} // namespace cli
