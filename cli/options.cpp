/*
 * Turns the command line into a checked Options value or a usage error that says what to give
 * instead. ParseOptions goes through the arguments once, asking FindOption which names exist and
 * take a value, and checks most values as it meets them. The quick stamp's options wait in a map
 * until the loop ends, because --text may come after them; BuildTextStamp then makes the stamp
 * from the map. Rules between options are tested last, so the order on the command line does not
 * matter to them. ProcessorCount supplies the number of jobs when --jobs leaves it open.
 */
#include "cli/options.h"

#include "app/core/page_range_parser.h"
#include "cli/option_list.h"
#include "platform/text_encoding.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <map>
#include <sched.h>
#include <thread>
#include <string_view>

namespace cli {

namespace {

constexpr std::string_view kSeeHelp = "Run 'plattero-cli --help' to see the options.";

// The sizes are compared first because std::equal is given no end for b and would read past a
// shorter one.
bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for negative values, which a plain char holding a
               // non-ASCII byte can have; hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Reads a whole decimal number or gives nothing. "-5" is -5, while "+5", " 5", "12pt", the empty
// text and a number too large for int are refused. Callers test their own ranges.
std::optional<int> ParseInt(std::string_view text)
{
    int value = 0;
    const char *end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars stops quietly at the first character it cannot use, so ptr must have reached the
    // end: "12pt" would otherwise count as 12.
    if (text.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

// A command line that cannot be run: what is wrong and what to do instead.
platform::Error Bad(std::string message) { return platform::Fail(platform::ErrorKind::Usage, std::move(message)); }

// Longer than a profile value may be (in characters).
bool TooLong(std::string_view text) { return platform::Utf8Prefix(text, platform::kIniLongText).size() < text.size(); }

// Takes each mode by word or by digit, in lower case only. The digits are not named in the
// message, but the help text promises them.
platform::Result<app::OutputMode> ParseMode(std::string_view value)
{
    if (value == "overwrite" || value == "0")
        return app::OutputMode::InPlace;
    if (value == "backup" || value == "1")
        return app::OutputMode::InPlaceWithBackup;
    if (value == "folder" || value == "2")
        return app::OutputMode::CopyToFolder;
    return Bad("--mode '" + std::string(value) + "' is not an output mode: use overwrite, backup or folder.");
}

// Tries the fixed words first and hands everything else to the range parser, so a misspelled word
// such as "frist" is reported as a bad range along with the list of words.
platform::Result<app::PageChoice> ParsePages(std::string_view value)
{
    // Built once, on the first call; the keys view string literals, which outlive the map.
    static const std::map<std::string_view, app::PageSelection> named = {
        {"all", app::PageSelection::All},   {"first", app::PageSelection::First}, {"last", app::PageSelection::Last},
        {"even", app::PageSelection::Even}, {"odd", app::PageSelection::Odd},
    };
    // A named choice is paired with the fixed text "1"; the user's own range text is stored with
    // Custom alone.
    if (auto it = named.find(value); it != named.end())
        return app::PageChoice{it->second, "1"};
    // The expression's grammar does not depend on the page count.
    app::PageRangeParser parser;
    if (!parser.Parse(value, 1))
        return Bad("--pages '" + std::string(value) + "': " + parser.Error() +
                   ". Use all, first, last, even, odd or a range such as 1,3,8-10,15-.");
    // Tested after the grammar, so a text that is both malformed and too long gets the message
    // about its grammar.
    if (TooLong(value))
        return Bad("--pages: the range is longer than " + std::to_string(platform::kIniLongText) + " characters.");
    // The text is kept as typed rather than as a list of pages, since an open range such as 15-
    // depends on each document's length.
    return app::PageChoice{app::PageSelection::Custom, std::string(value)};
}

// Gives 0 for "auto" as well as for "0"; main replaces it with ProcessorCount(). Other values are
// the number of files at a time, up to kMaxJobs.
platform::Result<std::size_t> ParseJobs(const std::string &value)
{
    if (value == "auto")
        return std::size_t{0};
    const auto jobs = ParseInt(value);
    // The sign is tested before the cast, because a negative int would turn into a huge
    // std::size_t.
    if (!jobs || *jobs < 0 || static_cast<std::size_t>(*jobs) > kMaxJobs)
        return Bad("--jobs '" + value + "' is not a number of files at a time: give 1 to " +
                   std::to_string(kMaxJobs) + ", or 0 or auto for one per processor core, e.g. --jobs 4.");
    return static_cast<std::size_t>(*jobs);
}

// The quick text stamp: the profile's defaults for a new stamp, changed by the options given.
platform::Result<app::StampRecord> BuildTextStamp(const std::map<std::string, std::string> &given,
                                                           bool underlay)
{
    // Starting from the batch-run defaults means that an option not given leaves its field at the
    // default, so each block below only has to handle an option that is present.
    app::StampRecord stamp = app::DefaultStamp(app::StampDefaults::BatchRun);
    stamp.scheck = 1;
    stamp.stype = app::kTextStamp;
    stamp.sname = "Quick Text Stamp";
    // at() throws when the key is missing, so the caller must have seen --text in the map before
    // calling.
    stamp.stext = given.at("--text");
    if (stamp.stext.empty())
        return Bad("--text is empty: give the text to stamp, e.g. --text \"Draft\".");
    if (TooLong(stamp.stext))
        return Bad("--text is longer than " + std::to_string(platform::kIniLongText) +
                   " characters, the most a stamp holds.");

    // A standard font is matched in any case but stored in the table's spelling: "helvetica"
    // becomes "Helvetica" in safont with sfont 0. Any other name goes unchanged into syfont with
    // sfont 1; whether such a font is installed is not tested here.
    if (auto it = given.find("--font"); it != given.end()) {
        const auto standard = std::find_if(kStandardFonts.begin(), kStandardFonts.end(),
                                           [&](std::string_view name) { return SameIgnoringCase(name, it->second); });
        // An empty name matches no standard font, so without this test it would be stored as the
        // name of an installed one.
        if (it->second.empty())
            return Bad("--font is empty: name a standard font such as Helvetica, or an installed font.");
        if (standard != kStandardFonts.end()) {
            stamp.sfont = 0;
            stamp.safont = std::string(*standard);
        } else {
            stamp.sfont = 1;
            stamp.syfont = it->second;
        }
    }
    if (auto it = given.find("--size"); it != given.end()) {
        const auto size = ParseInt(it->second);
        if (!size || *size < 1 || *size > 1000)
            return Bad("--size '" + it->second + "' is not a font size: give whole points from 1 to 1000, e.g. --size 24.");
        // Written back from the parsed number, so "012" is stored as "12".
        stamp.sfsize = std::to_string(*size);
    }
    if (auto it = given.find("--color"); it != given.end()) {
        std::string_view hex = it->second;
        // One leading # is dropped, so #0000FF and 0000FF mean the same.
        if (!hex.empty() && hex.front() == '#')
            hex.remove_prefix(1);
        unsigned rgb = 0;
        auto [ptr, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), rgb, 16);
        // All three tests are needed: the length refuses short forms such as "F00", ec refuses
        // text that starts with no hex digit, and ptr refuses text such as "12G456", where parsing
        // stops after two digits.
        if (hex.size() != 6 || ec != std::errc() || ptr != hex.data() + hex.size())
            return Bad("--color '" + it->second + "' is not a colour: give six hex digits RRGGBB, e.g. --color 0000FF for blue.");
        // The profile stores red in the lowest byte.
        const unsigned red = (rgb >> 16) & 0xFF, green = (rgb >> 8) & 0xFF, blue = rgb & 0xFF;
        // The order of the bytes is turned round: FF8000 has red 255, green 128 and blue 0, which
        // gives 0x0080FF, or 33023. The result has 24 bits and so stays positive in an int32.
        stamp.sfcolor = static_cast<std::int32_t>(red | (green << 8) | (blue << 16));
    }
    if (auto it = given.find("--position"); it != given.end()) {
        const auto position = std::find(kPositions.begin(), kPositions.end(), it->second);
        if (position == kPositions.end())
            return Bad("--position '" + it->second +
                       "' is not a position: use top-left, top-center, top-right, center-left, center, "
                       "center-right, bottom-left, bottom-center or bottom-right.");
        // The index in kPositions is the stored value: top-left is 0, center is 4 and bottom-right
        // is 8. Reordering that array would change where stamps go.
        stamp.spos = static_cast<std::int32_t>(position - kPositions.begin());
    }
    // Any whole number is brought into 0 to 359. In C++ the remainder keeps the sign, so 360 is
    // added before a second remainder: -90 gives 270, 450 gives 90 and -360 gives 0.
    if (auto it = given.find("--rotate"); it != given.end()) {
        const auto degrees = ParseInt(it->second);
        if (!degrees)
            return Bad("--rotate '" + it->second + "' is not a whole number of degrees, e.g. --rotate 45.");
        // Counterclockwise degrees as the profile keeps them, 0 to 359.
        stamp.srotate = std::to_string(((*degrees % 360) + 360) % 360);
    }
    if (auto it = given.find("--offset"); it != given.end()) {
        const std::string &value = it->second;
        // The split is at the first comma, so "1,2,3" leaves "2,3" for y, which ParseInt refuses.
        // Without a comma both halves are empty optionals and the range test below reports the
        // error.
        const auto comma = value.find(',');
        const auto x = comma == std::string::npos ? std::nullopt : ParseInt(std::string_view(value).substr(0, comma));
        const auto y = comma == std::string::npos ? std::nullopt : ParseInt(std::string_view(value).substr(comma + 1));
        // Negative values move left and up. No page is larger than 14400 points a side.
        constexpr int kLargestOffset = 14400;
        // An unreadable half and one out of range are treated alike, so one message covers both.
        const auto within = [&](const std::optional<int> &v) { return v && *v >= -kLargestOffset && *v <= kLargestOffset; };
        if (!within(x) || !within(y))
            return Bad("--offset '" + value +
                       "' is not an offset: give two whole numbers of points from -14400 to 14400, to the right "
                       "and downward (negative: left and upward), e.g. --offset 20,10 or --offset -10,-5.");
        stamp.soffx = std::to_string(*x);
        stamp.soffy = std::to_string(*y);
    }
    // Being in the map is what counts; the value stored with --no-embed is empty.
    if (given.count("--no-embed"))
        stamp.sembed = 0;
    // The field holds 1 for a stamp drawn below the page content and 0 for one above it, the
    // reverse of what its name suggests.
    stamp.soverlay = underlay ? 1 : 0;
    return stamp;
}

} // namespace

// When an option is repeated the last value wins, while file and folder arguments add up. An
// option checked inside the loop fails on a bad value even if a good one follows; for the quick
// stamp's options only the last value is looked at.
platform::Result<Options> ParseOptions(const std::vector<std::string> &args)
{
    Options options;
    std::map<std::string, std::string> textOptions;  // --text and its companions as given
    bool underlay = false;
    bool optionsEnd = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        // A lone "-" and an empty argument are too short to be options and count as inputs.
        if (optionsEnd || arg.size() < 2 || arg[0] != '-') {
            options.inputs.emplace_back(arg);
            continue;
        }
        // Tested after optionsEnd, so a second "--" is taken as a file name.
        if (arg == "--") {
            optionsEnd = true;
            continue;
        }
        // The loop goes on after a request for help, so a bad option later on the line is still
        // reported instead of the help text. "-h=x" does not match here and is refused below as a
        // switch with a value.
        if (arg == "-h") {
            options.help = true;
            continue;
        }
        const auto equals = arg.find('=');
        // Without "=" the position is npos and the whole argument is the name. With it the first
        // one splits: "--output=a=b" has the name "--output" and the value "a=b".
        const std::string name = arg.substr(0, equals);
        // Comes before the table lookup so that these names get advice instead of "unknown
        // option". The message does not repeat what was typed after them.
        if (name == "--password" || name == "-p")
            return Bad("passwords are not taken on the command line, where other users can see them. Put the "
                       "password in a file and use --password-file FILE, or set PLATTERO_PASSWORD.");
        const OptionSpec *known = FindOption(name);
        if (!known)
            return Bad("unknown option '" + name + "'. " + std::string(kSeeHelp));
        std::string value;
        if (known->value != OptionValue::None) {
            if (equals != std::string::npos) {
                // "--text=" gives an empty value rather than a missing one; an option that cannot
                // work with that has to refuse it itself.
                value = arg.substr(equals + 1);
            } else if (i + 1 < args.size()) {
                // The next argument is taken whatever it looks like, which lets "--offset -10,-5"
                // and "--files-from -" work. It also means that "--text --quiet" stamps the words
                // "--quiet". The increment keeps the value from being read again as an argument.
                value = args[++i];
            } else {
                return Bad(name + " needs a value. " + std::string(kSeeHelp));
            }
        } else if (equals != std::string::npos) {
            // A switch with a value is refused rather than ignored, so "--quiet=no" cannot turn
            // quiet on.
            return Bad(name + " takes no value. " + std::string(kSeeHelp));
        }

        if (name == "--help") {
            options.help = true;
        } else if (name == "--version") {
            options.version = true;
        } else if (name == "--quiet") {
            options.quiet = true;
        } else if (name == "--no-check") {
            options.checkResults = false;
        } else if (name == "--files-from") {
            if (value.empty())
                return Bad("--files-from is empty: name a file that lists the files to stamp, or - for standard input.");
            options.filesFrom = value;
        } else if (name == "-0" || name == "--null") {
            // Both spellings set one flag; that --files-from is there too can be tested only after
            // the loop.
            options.nulSeparated = true;
        } else if (name == "--bates-start") {
            // Parsed as long long because twelve digits do not fit in the int of ParseInt. Zero is
            // accepted, a negative number is not.
            long long start = 0;
            const char *end = value.data() + value.size();
            const auto [ptr, ec] = std::from_chars(value.data(), end, start);
            constexpr long long kLargestStart = 999999999999LL; // twelve digits
            if (value.empty() || ec != std::errc() || ptr != end || start < 0 || start > kLargestStart)
                return Bad("--bates-start '" + value + "' is not a Bates number: give the first number as digits, "
                           "e.g. --bates-start 101 (the token's prefix and width stay).");
            options.batesStart = start;
        } else if (name == "--bates-log") {
            if (value.empty())
                return Bad("--bates-log is empty: name the CSV file for the production log.");
            options.batesLog = value;
        } else if (name == "--json") {
            options.json = true;
        } else if (name == "--skip-stamped") {
            options.skipStamped = true;
        } else if (name == "--allow-signed-changes") {
            options.allowSignedChanges = true;
        } else if (name == "--undo") {
            options.undo = true;
        } else if (name == "--stamps-as") {
            if (value == "content")
                options.stampsAs = engine::StampsAs::Content;
            else if (value == "annotations")
                options.stampsAs = engine::StampsAs::Annotations;
            else if (value == "signed-annotations")
                options.stampsAs = engine::StampsAs::AnnotationsOnSigned;
            else
                return Bad("--stamps-as '" + value + "' is not a way to add stamps: use content, annotations or "
                           "signed-annotations.");
        } else if (name == "--underlay") {
            // Kept apart from textOptions because BuildTextStamp takes it as a parameter; the
            // check after the loop therefore has to ask for both.
            underlay = true;
        } else if (name == "--no-embed") {
            textOptions[name] = "";
        } else if (name == "--profile") {
            options.profile = value;
        } else if (name == "--output") {
            options.output = value;
        } else if (name == "--password-file") {
            options.passwordFile = value;
        } else if (name == "--mode") {
            auto mode = ParseMode(value);
            // The helper's message already names the option and the value, so it is passed on
            // unchanged.
            if (!mode)
                return std::move(mode).error();
            options.mode = *mode;
        } else if (name == "--jobs") {
            auto jobs = ParseJobs(value);
            if (!jobs)
                return std::move(jobs).error();
            options.jobs = *jobs;
        } else if (name == "--opacity") {
            // "40" or "40%": percent, 0 (invisible) to 100 (opaque).
            std::string_view digits = value;
            // One percent sign is removed: "40%" becomes 40, while "%" leaves an empty text and
            // "40%%" leaves "40%", both refused by ParseInt.
            if (digits.ends_with('%'))
                digits.remove_suffix(1);
            const auto percent = ParseInt(digits);
            if (!percent || *percent < 0 || *percent > 100)
                return Bad("--opacity '" + value + "' is not an opacity: give a whole percent from 0 (invisible) to "
                           "100 (opaque), e.g. --opacity 40.");
            options.opacity = *percent;
        } else if (name == "--pages") {
            auto pages = ParsePages(value);
            if (!pages)
                return std::move(pages).error();
            options.pages = *pages;
        } else {
            // Takes each known option without a branch above, meant for --text, --font, --size,
            // --color, --position, --rotate and --offset. An option added to the table but given
            // no branch lands here too: it would demand --text and then be ignored by
            // BuildTextStamp.
            textOptions[name] = value;
        }
    }
    // Leaves before the rules between options, so "plattero-cli --help" is not refused for naming
    // no files.
    if (options.help || options.version)
        return options;

    // With --text present the stamp is built now that its companions are known, wherever they
    // stood on the line.
    if (textOptions.count("--text")) {
        auto stamp = BuildTextStamp(textOptions, underlay);
        if (!stamp)
            return std::move(stamp).error();
        options.textStamp = *stamp;
    } else if (!textOptions.empty() || underlay) {
        // The map is sorted by name, so the option named is the first in that order and not the
        // first typed: "--size 9 --color 00FF00" is told about --color. --underlay is named only
        // when it stands alone.
        const std::string first = textOptions.empty() ? "--underlay" : textOptions.begin()->first;
        return Bad(first + " shapes a quick text stamp: add --text TEXT, e.g. --text \"Draft\" " + first + " ...");
    }

    // An explicit mode other than folder contradicts --output and is refused rather than
    // overruled. The test must come before mode is set below, while it still holds what the user
    // gave.
    if (options.output && options.mode && *options.mode != app::OutputMode::CopyToFolder)
        return Bad("--output only applies to --mode folder: leave out --output to stamp the files themselves.");
    if (options.output) {
        if (options.output->empty())
            return Bad("--output is empty: name the folder for the stamped copies.");
        // This is how --output alone implies folder mode. The reverse is not filled in: with
        // --mode folder and no --output, options.output stays empty.
        options.mode = app::OutputMode::CopyToFolder;
    }
    // The flag describes the list alone, so without a list it would have no effect and is reported
    // instead.
    if (options.nulSeparated && !options.filesFrom)
        return Bad("-0 reads the list of --files-from as names ending with NUL bytes: add --files-from FILE "
                   "(or - for standard input), e.g. find . -name '*.pdf' -print0 | plattero-cli -0 --files-from - ...");
    // A list is enough by itself; it is not opened here, so a list without any names passes this
    // test. The rule holds for --undo as well.
    if (options.inputs.empty() && !options.filesFrom)
        return Bad("no files given: name the PDF files or folders to stamp, e.g.\n"
                   "  plattero-cli --text \"Draft\" report.pdf\n" +
                   std::string(kSeeHelp));
    return options;
}

// Counts the processors this process may run on rather than those of the machine: pinned to 4 of
// 16 cores, it gives 4. The result is at least 1 and at most kMaxJobs, so it can be used as a
// number of jobs directly.
std::size_t ProcessorCount()
{
    std::size_t count = 0;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // The first argument 0 means the calling thread. If the call fails, count stays 0 and the next
    // step asks the standard library.
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        count = static_cast<std::size_t>(CPU_COUNT(&allowed));
    if (count == 0)
        count = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when it cannot tell, and the lower bound turns that into
    // one job.
    return std::clamp<std::size_t>(count, 1, kMaxJobs);
}

// The text is a raw string literal, so \N, \p and the line breaks appear just as typed; the
// sequence )" would end it early. Defaults, limits and exit statuses are written out by hand here
// and do not follow the code, so a change to an option has to be made in both places.
std::string HelpText()
{
    // Also the manual page (help2man): an option's words go in its column, examples and other
    // text in paragraphs of their own.
    return R"(Usage: plattero-cli [options] FILE|FOLDER...
  or:  plattero-cli [options] --files-from LIST [FILE|FOLDER...]

Stamps PDF files with the stamps of your Plattero profile, or with one quick text
stamp given here. A folder adds the PDF documents directly in it (not in its
sub-folders). The options change the profile's settings for this run only; the
profile itself is never written.

Output (default: the profile's settings):
  --mode MODE          overwrite: stamp the files themselves;
                       backup: keep a copy FILE.bak, then stamp the file;
                       folder: stamp copies in the output folder, as
                       FOLDER/NAME.pdf (0, 1 and 2 mean the same)
  --output DIR         the output folder for the copies; implies --mode folder
  --pages PAGES        all, first, last, even, odd, or a range such as 1,3,8-10,15-
  --profile FILE       the profile to read
                       (default: ~/.config/Corvane/Plattero/Profile.ini)

Quick text stamp (instead of the profile's stamps):
  --text TEXT          the text; \p page number, \c page count, \d date, \t time,
                       \f file name, \n line break, \N[ABC000101] Bates number
  --font NAME          a standard font (Times-Roman, Helvetica, Courier-Bold, ...)
                       or an installed font (default: Times-Roman); a name that
                       is not installed is noted, and another font is used
  --size POINTS        font size (default: 12)
  --color RRGGBB       text colour in hex (default: FF0000, red)
  --position POS       top-left, top-center, top-right, center-left, center,
                       center-right, bottom-left, bottom-center, bottom-right
                       (default: top-left)
  --rotate DEGREES     counterclockwise (default: 0)
  --offset X,Y         move right by X and down by Y points; negative values
                       move left and up, e.g. --offset -10,-5 (default: 0,0)
  --underlay           draw below the page content instead of above it
  --no-embed           refer to an installed font by name instead of embedding
                       the glyphs it shows (Chinese, Japanese and Korean fonts
                       then write their text in their code page); characters
                       it cannot show this way are still embedded

  --opacity PERCENT    how opaque every stamp of this run is, the quick text
                       stamp's or the profile's: 100 opaque, 40 lets the page
                       show through, 0 invisible (default: each stamp's own,
                       100 for the quick text stamp)

Bates numbers: \N[PREFIX000101] in a text stamp numbers every stamped page of the
whole run, continuing from file to file in the order of the list: ABC000101,
ABC000102, ... The leading non-digits are the prefix, the digits the first
number and (by their count) its width; \N[ABC000101+2] counts in steps of 2.
Pages not stamped (see --pages) get no number. The numbers are decided before
stamping from the files' page counts, so --jobs gives the same numbers, and a
file that fails keeps its numbers (the files after it are not renumbered).
  --bates-start N      start at N instead of the token's number (prefix and
                       width stay); the summary names the next run's start
  --bates-log FILE     write the production log: CSV with one row per file:
                       path, first number, last number, pages, status

Protected files:
  --password-file FILE  the document open password is the first line of FILE;
                       without this option it is the environment variable
                       PLATTERO_PASSWORD, or else the profile's password; on a
                       terminal you are asked. It is never taken as an
                       argument, where other users could see it.

Many files:
  --files-from FILE    stamp the files listed in FILE, one name per line (- reads
                       the list from standard input); added after FILE|FOLDER
                       arguments, if any. Listed names are files, not folders.
  -0, --null           the list's names end with a NUL byte instead of a line
                       break (as find -print0 writes them)
  --jobs N             stamp N files at a time (default 1: one after the other);
                       0 or auto: one per processor core this program may use
  --skip-stamped       leave files alone whose newest revision is an update
                       written by Plattero (so a batch can be run again after an
                       interruption without stamping any file twice)
  --json               print one JSON object per file instead of the status
                       lines (see below)
  --stamps-as HOW      content: stamps go into the pages' content; annotations:
                       into stamp annotations above it; signed-annotations
                       (the default): annotations on signed documents only,
                       which keeps the signed pages' content as signed
  --allow-signed-changes  stamp certified documents even where their
                       certification forbids the change (it then no longer
                       holds); without it they fail with the reason
  --undo               take each file's newest update back, when it is a
                       complete update written by Plattero that nothing
                       followed: the file is cut back to its bytes before it
  --no-check           do not read every stamped file back before it counts as
                       stamped (the check compares pages, boxes and encryption
                       with the original and undoes a result that differs)
  --quiet              print errors only
  -h, --help           show this text
  --version            show the version (and the git revision it was built from)

Prints one line per file: "Succeed.", "Failed." with its reason, "Incorrect
password", "Nothing stamped." when no page of the file is in the pages to stamp,
or "Skipped." (--skip-stamped); the last three leave the file as it was. With
--jobs the lines come in the order the files are done. Notes go to standard
error: an unfinished update of an interrupted run cut off, pages named beyond a
document, a file stamped before. Files are written to
disk in groups: a file's line comes once its group (up to 256 files or one
second of work) has been flushed to disk, and a flush that fails turns the
group's lines into "Failed." with the reason.
Without a terminal to ask for passwords, each named or listed file is opened
once, to stamp it (a folder's files are opened first to see which are PDF
documents).

--json prints, for every file, one line such as
  {"path":"a.pdf","status":"stamped","pages_stamped":3,"seconds":0.004,
  "output":"out/a.pdf","route":"update","signed":false,"notes":[],
  "version":"0.1.0"}
status is "stamped", "failed", "skipped" (then "skip" is "locked": no password
opens it, "already stamped": --skip-stamped, or "nothing selected": no page of
the file is in the pages to stamp) or "not reached" (the run was
stopped); "reason" says why a file was not stamped; "notes" holds what was
done besides stamping and the stamps left out; "route" is "update" (appended
to the file) or "rebuild" (a damaged file written anew); "signed" says whether
the file carries signatures, listed in "signatures" (field, signer, signed_at);
"version" is this program's (--version). Names that are not valid UTF-8 have
their stray bytes shown as U+FFFD.

Exit status:
  0  every file was stamped (or skipped with --skip-stamped as already stamped)
  1  some file was not stamped: it failed, was locked, or the run was stopped
  2  the command line or its files and folders need fixing (nothing was stamped)

Examples:
  plattero-cli --text "Draft" --position bottom-right --output ~/stamped report.pdf

  plattero-cli --mode backup --pages first ~/Documents/invoices

  find in -name '*.pdf' -print0 |
  plattero-cli -0 --files-from - --json --skip-stamped --output out > report.jsonl
)";
}

} // namespace cli
