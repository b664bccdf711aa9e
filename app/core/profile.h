// Profile.ini: every setting the user makes, and the list of stamps. There is no other store and
// no cache: each call below reads the file anew, and each write is one atomic rewrite of it, so
// the dialogs and the command line can read and write it key by key at the moment they need to.
//
// Section "Set" (the application's settings):
//   mode      integer  output mode (OutputMode); outside 0..2 reads as 2          default 2
//   path      text     output folder, ending with '/'                              default: ~/My Doc/
//   password  text     default document open password; read, never written here   default empty
//   psel      integer  page selection (PageSelection)                              default 0
//   cpages    text     custom page range expression                                default "1"
//   AddFile   text     the last file added; the Add dialog opens in its folder     default: home folder
//   stCount   integer  number of stamp sections st0 .. st<stCount - 1>            default 0 (-1 in the stamp list)
//
// Section "st<n>" holds stamp number n (its row in the stamp list and its drawing order), with one
// key per field of StampRecord. Key names are matched without regard to case ("sCheck" is "scheck").
// Values are UTF-8; texts are cut when read at 255 characters, or 31 for the fields marked short.
#pragma once

#include "engine/document.h"
#include "app/core/page_selection.h"
#include "platform/folders.h"
#include "platform/ini_file.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// Values of StampRecord::stype.
inline constexpr std::int32_t kTextStamp = 0;
inline constexpr std::int32_t kImageStamp = 1;
inline constexpr std::int32_t kLineStamp = 2;

// Values of StampRecord::sact.
inline constexpr std::int32_t kNoAction = 0;
inline constexpr std::int32_t kWebLink = 1;
inline constexpr std::int32_t kGoToPage = 2;

// One stamp section in memory: one field per key, named as the key, in the order of the keys.
// A plain value; a default-constructed record is all zero and empty, except the three keys
// added last (sopacity, skeepalpha, spage), which hold what their absence means.
//
// Texts hold UTF-8 as the profile does. The engine takes Windows-1252 bytes
// (platform::Windows1252FromUtf8) for stext of a text stamp, safont, syfont and slink; stext of an
// image stamp is a file path and stays UTF-8. Fields marked "number" hold what the user typed and
// become integers only when used, through TextNumber().
struct StampRecord {
    std::int32_t scheck = 0;   // 1 = enabled; anything else = disabled
    std::int32_t stype = 0;    // kTextStamp, kImageStamp, kLineStamp
    std::string sname;         // name shown in the stamp list
    std::string stext;         // text stamp: the text with its field tokens; image stamp: the image path
    std::int32_t sact = 0;     // click action: kNoAction, kWebLink, kGoToPage
    std::string slink;         // target of kWebLink
    std::string stopage;       // short, number: target page of kGoToPage
    std::int32_t sfont = 0;    // 0 = standard font safont; 1 = installed font syfont
    std::string safont;        // one of the 13 standard font names
    std::string syfont;        // face name of an installed font
    std::string sfsize;        // short, number: font size
    std::int32_t sfcolor = 0;  // text colour: red + 256 * green + 65536 * blue
    std::int32_t soutline = 0; // 1 = text drawn as outline
    std::int32_t salign = 0;   // 0 left, 1 center, 2 right
    std::int32_t sicus = 0;    // 1 = custom image size simgw x simgh; 0 = the picture's own pixel size
    std::string simgw;         // short, number: custom width
    std::string simgh;         // short, number: custom height
    std::int32_t slwoh = 0;    // line length measured against 0 the page width, 1 the page height
    std::string slzoom;        // short, number: line length in percent
    std::int32_t slcolor = 0;  // line colour, like sfcolor
    std::string slw;           // short, number: line width
    std::int32_t spos = 0;     // 0..8: top-left, top-center, top-right, center-left, center,
                               // center-right, bottom-left, bottom-center, bottom-right
    std::string srotate;       // short, number: degrees, 0 to 360
    std::string soffx;         // short, signed number: horizontal offset (right; negative: left)
    std::string soffy;         // short, signed number: vertical offset (down; negative: up)
    std::int32_t soverlay = 0; // 0 overlay (above the page content), 1 underlay
    std::int32_t sopacity = 100;  // opacity in percent, 0 to 100 (100: opaque, as stamps always were)
    std::int32_t skeepalpha = 1;  // image stamp: 1 keeps the picture's transparency, 0 lays it on white
    std::int32_t spage = 1;       // image stamp from a PDF file: the page drawn, from 1
    std::int32_t sembed = 0;   // 1 = an installed font is embedded (the glyphs the document shows)

    bool operator==(const StampRecord &) const = default;
};

// The integer of a text field: the value of its leading decimal digits, 0 when it has none
// ("abc" -> 0, "12pt" -> 12, "-5" -> 0); values beyond the int range read as INT_MAX.
int TextNumber(std::string_view text);
// The integer of an offset field (soffx, soffy), which may move a stamp left or up: TextNumber
// after an optional leading '-' ("-10" -> -10, "-" -> 0, "+3" -> 0); at most INT_MAX either way.
int SignedTextNumber(std::string_view text);

// Whose defaults the keys missing from a stamp section take.
enum class StampDefaults {
    BatchRun,    // the run: sname "Text Stamp", stext "Stamp", slink "http://www.", stopage "1",
                 // safont "Times-Roman", sfsize "12", sfcolor 255, simgw/simgh "100", slzoom "100",
                 // slw "1", srotate/soffx/soffy "0", everything else 0 or empty
    StampList,   // the stamp list and deletion: as BatchRun, but sfsize "16", simgw/simgh "0"
    TextEditor,  // as BatchRun, but sfsize "16"
    ImageEditor, // as BatchRun, but stype 1, sname "Image Example", stext empty
    LineEditor,  // as BatchRun, but stype 2, sname "Line Stamp", scheck 1
};

// A record holding, in every field, the value that a missing key takes for that reader.
StampRecord DefaultStamp(StampDefaults reader);

enum class OutputMode {
    InPlace = 0,           // stamp the listed files themselves
    InPlaceWithBackup = 1, // keep "<file>.bak" first
    CopyToFolder = 2,      // stamp a copy in the output folder
};

struct PageChoice {
    PageSelection selection = PageSelection::All; // "psel"; unknown values read as All
    std::string customPages = "1";                // "cpages", at most 255 characters
};

// What the main window reads when it opens.
struct AppSettings {
    OutputMode mode = OutputMode::CopyToFolder;
    std::string outputFolder; // ends with '/'; DefaultOutputFolder() when "path" is missing or empty
    std::string password;     // default document open password
    PageChoice pages;
    // "signedstamps": where stamps go (0 page content, 1 annotations, 2 annotations on signed
    // documents only, the default); "allowsigned" 1: certified documents are stamped even where
    // their certification forbids it.
    engine::StampsAs stampsAs = engine::StampsAs::AnnotationsOnSigned;
    bool allowSignedChanges = false;
};

class Profile {
public:
    // More stamp sections than this are not read ("stCount" is taken as at most this).
    static constexpr int kMaxStampCount = 1000;

    static constexpr std::string_view kSettingsSection = "Set";
    // "st<number>".
    static std::string StampSection(int number);

    // $XDG_CONFIG_HOME (default ~/.config)/Corvane/Plattero/Profile.ini; its folders are created.
    static std::filesystem::path DefaultLocation();

    // The profile at file (created when something is first written). homeFolder is where the
    // default output folder and the default AddFile lie.
    explicit Profile(std::filesystem::path file, std::filesystem::path homeFolder = platform::HomeFolder());

    const std::filesystem::path &Path() const { return ini_.Path(); }
    // The file itself, for single keys that the calls below do not cover.
    const platform::IniFile &Ini() const { return ini_; }

    // <home>/My Doc/, created on disk (with every missing folder along it) when called.
    std::string DefaultOutputFolder() const;

    // ---- Section "Set" ----

    // mode, path, password, psel, cpages. An empty path gives the default output folder, which is
    // then created on disk; a path without a final '/' gets one.
    AppSettings ReadAppSettings() const;
    PageChoice ReadPageChoice() const;
    // The last file added; the home folder ending with '/' when none was.
    std::string ReadAddFile() const;
    // stCount, at most kMaxStampCount; defaultValue when missing (0 for the run, -1 for the stamp list).
    int ReadStampCount(int defaultValue) const;

    // Writes "path" then "mode" (the main window closing).
    bool WriteOutput(OutputMode mode, std::string_view folder) const;
    // Writes "psel" then "cpages", the expression cut at 255 characters (the settings confirmed).
    bool WritePageChoice(const PageChoice &choice) const;
    bool WriteAddFile(std::string_view path) const;
    // "batesnext": the Bates number the next run starts at, as written ("ABC000110"), remembered
    // after a run with Bates numbers; empty when there is none.
    std::string ReadBatesNext() const;
    bool WriteBatesNext(std::string_view number) const;

    // ---- Stamps ----

    // The enabled stamps (scheck exactly 1) among st0 .. st<stCount - 1>, in ascending number, read
    // with the batch-run defaults. A missing section is a disabled stamp.
    std::vector<StampRecord> LoadEnabledStamps() const;

    // Section st<number> with the given defaults for missing keys (all defaults when it is missing).
    StampRecord ReadStamp(int number, StampDefaults defaults) const;

    // Every section st0 .. st<stCount - 1> (stCount default -1, i.e. none), as the stamp list shows
    // them; a missing section is a record of defaults.
    std::vector<StampRecord> ReadAllStamps(StampDefaults defaults = StampDefaults::StampList) const;

    // An editor confirmed in add mode for the new stamp number (the row count of the list): writes
    // stCount = number + 1, scheck 1 and stype of the record in st<number>, then as SaveStamp.
    // False, writing nothing, for a number outside 0 .. kMaxStampCount - 1 or an unknown stype.
    bool CreateStamp(int number, const StampRecord &stamp) const;

    // An editor confirmed: writes the keys of the record's type into st<number>, in this order:
    //   text:  sname stext sact [slink] [stopage] sfont safont syfont sfsize sfcolor soutline salign
    //          spos soverlay srotate soffx soffy sopacity
    //   image: sname stext sact [slink] [stopage] sicus simgw simgh skeepalpha spage spos soverlay
    //          srotate soffx soffy sopacity
    //   line:  sname slzoom slcolor slw slwoh spos soverlay srotate soffx soffy sopacity
    // slink only when sact is kWebLink, stopage only when sact is kGoToPage: the other target keeps
    // what the section held. Writes nothing and answers false for an unknown stype or a negative number.
    bool SaveStamp(int number, const StampRecord &stamp) const;

    // The stamp list confirmed: stCount = enabled.size(), then scheck 1 or 0 in st0, st1, ...
    bool StoreEnabledFlags(const std::vector<bool> &enabled) const;

    // Deletes the stamps at the given rows (indexes into ReadAllStamps(); others are ignored): the
    // remaining records, read with the stamp list's defaults, are renumbered from 0 and every key of
    // each is rewritten, after stCount = the new count. Sections from the new count on stay in the
    // file, where nothing reads them.
    bool DeleteStamps(std::vector<int> rows) const;

    // Exchanges the stamps numbered a and b (both below stCount), which changes the order in which
    // they are drawn: every key of one section takes the other's value as it stands in the file,
    // a key missing from one is removed from the other. False, writing nothing, for numbers
    // outside 0 .. stCount - 1 or a == b.
    bool SwapStamps(int a, int b) const;

private:
    platform::IniFile ini_;
    std::filesystem::path home_;
};

} // namespace app
