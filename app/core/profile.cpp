/*
 * Translates between the INI file and typed settings or stamp records. Readers load a document and
 * pick out keys, with defaults standing in for what is missing; writers change a document inside
 * ini_.Update and report whether that succeeded. Stamp sections go through kStampKeys, a table
 * that ties each key name to a StampRecord member. Reading, deleting and swapping walk the whole
 * table, while an editor's save writes only the keys that SavedKeys lists for the stamp's type.
 * The number of stamps lives in "stCount", apart from the sections, so operations that change the
 * list have to keep the two in step.
 */
#include "app/core/profile.h"

#include "platform/text_encoding.h"

#include <algorithm>
#include <array>
#include <climits>
#include <optional>
#include <system_error>

namespace app {

namespace {

using platform::IniDocument;
using platform::kIniLongText;
using platform::kIniShortText;

constexpr std::string_view kSet = Profile::kSettingsSection;

// One key of a stamp section: an integer field or a text field with its visible length.
struct StampKey {
    std::string_view name;
    // Exactly one of number and text is set. Code using the table tests number and takes text
    // otherwise, so an entry with both null would dereference a null member pointer.
    std::int32_t StampRecord::*number;
    std::string StampRecord::*text;
    // Applied when reading only; WriteStampKey writes the text at full length. Integer keys carry
    // 0.
    std::size_t limit;
};

constexpr StampKey Int(std::string_view name, std::int32_t StampRecord::*field) { return {name, field, nullptr, 0}; }
constexpr StampKey Long(std::string_view name, std::string StampRecord::*field)
{
    return {name, nullptr, field, kIniLongText};
}
constexpr StampKey Short(std::string_view name, std::string StampRecord::*field)
{
    return {name, nullptr, field, kIniShortText};
}

// Every key of a stamp section, in the order of the record's fields.
constexpr std::array kStampKeys = {
    Int("scheck", &StampRecord::scheck),     Int("stype", &StampRecord::stype),
    Long("sname", &StampRecord::sname),      Long("stext", &StampRecord::stext),
    Int("sact", &StampRecord::sact),         Long("slink", &StampRecord::slink),
    Short("stopage", &StampRecord::stopage), Int("sfont", &StampRecord::sfont),
    Long("safont", &StampRecord::safont),    Long("syfont", &StampRecord::syfont),
    Short("sfsize", &StampRecord::sfsize),   Int("sfcolor", &StampRecord::sfcolor),
    Int("soutline", &StampRecord::soutline), Int("salign", &StampRecord::salign),
    Int("sicus", &StampRecord::sicus),       Short("simgw", &StampRecord::simgw),
    Short("simgh", &StampRecord::simgh),     Int("slwoh", &StampRecord::slwoh),
    Short("slzoom", &StampRecord::slzoom),   Int("slcolor", &StampRecord::slcolor),
    Short("slw", &StampRecord::slw),         Int("spos", &StampRecord::spos),
    Short("srotate", &StampRecord::srotate), Short("soffx", &StampRecord::soffx),
    Short("soffy", &StampRecord::soffy),     Int("soverlay", &StampRecord::soverlay),
    Int("sopacity", &StampRecord::sopacity), Int("skeepalpha", &StampRecord::skeepalpha),
    Int("spage", &StampRecord::spage),
    Int("sembed", &StampRecord::sembed),
};

// Compares names exactly, case included. The pointer leads into the constant table and stays
// valid; an unknown name gives nullptr.
const StampKey *KeyNamed(std::string_view name)
{
    for (const StampKey &key : kStampKeys) {
        if (key.name == name)
            return &key;
    }
    return nullptr;
}

// The table drives the copy, so a field added to StampRecord needs an entry in kStampKeys as well,
// or it would keep its initializer whatever the file says.
StampRecord ReadStampFrom(const IniDocument &doc, int number, const StampRecord &defaults)
{
    const std::string section = Profile::StampSection(number);
    StampRecord record;
    for (const StampKey &key : kStampKeys) {
        if (key.number)
            record.*key.number = doc.ReadInt(section, key.name, defaults.*key.number);
        else
            record.*key.text = doc.ReadString(section, key.name, defaults.*key.text, key.limit);
    }
    return record;
}

void WriteStampKey(IniDocument &doc, const std::string &section, const StampKey &key, const StampRecord &record)
{
    if (key.number)
        doc.WriteInt(section, key.name, record.*key.number);
    else
        doc.WriteString(section, key.name, record.*key.text);
}

// The keys an editor writes for a stamp of its type, in the order it writes them.
std::vector<std::string_view> SavedKeys(const StampRecord &stamp)
{
    std::vector<std::string_view> keys;
    // Shared by text and image stamps. The target that does not belong to the chosen action is
    // left out, so its old value in the section survives a change of action.
    const auto linkKeys = [&] {
        keys.insert(keys.end(), {"sname", "stext", "sact"});
        if (stamp.sact == kWebLink)
            keys.push_back("slink");
        if (stamp.sact == kGoToPage)
            keys.push_back("stopage");
    };
    switch (stamp.stype) {
    case kTextStamp:
        linkKeys();
        keys.insert(keys.end(), {"sfont", "safont", "syfont", "sfsize", "sfcolor", "soutline", "salign", "sembed"});
        break;
    case kImageStamp:
        linkKeys();
        keys.insert(keys.end(), {"sicus", "simgw", "simgh", "skeepalpha", "spage"});
        break;
    case kLineStamp:
        keys.insert(keys.end(), {"sname", "slzoom", "slcolor", "slw", "slwoh"});
        break;
    default:
        // No keys at all, not even the common ones below, so saving an unknown type changes
        // nothing.
        return {};
    }
    keys.insert(keys.end(), {"spos", "soverlay", "srotate", "soffx", "soffy", "sopacity"});
    return keys;
}

// Neither scheck nor stype is among the saved keys: an edit keeps the stamp's enabled flag and
// type as stored, and CreateStamp has to write both itself.
void SaveStampInto(IniDocument &doc, int number, const StampRecord &stamp)
{
    const std::string section = Profile::StampSection(number);
    for (std::string_view name : SavedKeys(stamp)) {
        if (const StampKey *key = KeyNamed(name))
            WriteStampKey(doc, section, *key, stamp);
    }
}

int StampCountIn(const IniDocument &doc, int defaultValue)
{
    // Only the upper end is bounded. A negative count, such as the default -1, passes through and
    // makes the loops over the sections run zero times.
    return std::min(doc.ReadInt(kSet, "stCount", defaultValue), Profile::kMaxStampCount);
}

bool KnownStampType(std::int32_t type) { return type == kTextStamp || type == kImageStamp || type == kLineStamp; }

std::string WithFinalSlash(std::string folder)
{
    // An empty folder stays empty: ReadAppSettings tests for that to choose the default, and
    // adding a slash would turn it into the root folder.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace

int TextNumber(std::string_view text)
{
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        // Clamping at each digit means value is at most INT_MAX before it is multiplied, so long
        // long cannot overflow. "3000000000" reaches 300000000 after nine digits, then 3000000000
        // is cut to 2147483647.
        value = std::min<long long>(value * 10 + (c - '0'), INT_MAX);
    }
    return static_cast<int>(value);
}

int SignedTextNumber(std::string_view text)
{
    // TextNumber never goes below 0 or above INT_MAX, so the negation cannot overflow. Only one
    // sign is taken: "--5" passes "-5" on and gives 0.
    if (!text.empty() && text.front() == '-')
        return -TextNumber(text.substr(1));
    return TextNumber(text);
}

// The batch-run values are set first and each reader then overrides only what differs, so a change
// in the upper block reaches every reader that does not replace that field. Fields not named keep
// the initializers of StampRecord, such as opacity 100.
StampRecord DefaultStamp(StampDefaults reader)
{
    StampRecord d;
    d.sname = "Text Stamp";
    d.stext = "Stamp";
    d.slink = "http://www.";
    d.stopage = "1";
    d.safont = "Times-Roman";
    d.sfsize = "12";
    d.sfcolor = 255;
    d.sembed = 1;
    d.simgw = "100";
    d.simgh = "100";
    d.slzoom = "100";
    d.slw = "1";
    d.srotate = "0";
    d.soffx = "0";
    d.soffy = "0";
    switch (reader) {
    case StampDefaults::BatchRun:
        break;
    case StampDefaults::StampList:
        d.sfsize = "16";
        d.simgw = "0";
        d.simgh = "0";
        break;
    case StampDefaults::TextEditor:
        d.sfsize = "16";
        break;
    case StampDefaults::ImageEditor:
        d.stype = kImageStamp;
        d.sname = "Image Example";
        d.stext.clear();
        break;
    case StampDefaults::LineEditor:
        d.stype = kLineStamp;
        d.sname = "Line Stamp";
        d.scheck = 1;
        break;
    }
    return d;
}

std::string Profile::StampSection(int number) { return "st" + std::to_string(number); }

std::filesystem::path Profile::DefaultLocation()
{
    const std::filesystem::path folder = platform::ConfigFolder() / "Corvane" / "Plattero";
    std::error_code ec;
    // The error code overload keeps a failed creation from throwing; the path is returned either
    // way, and the failure shows only when the file is used.
    std::filesystem::create_directories(folder, ec);
    return folder / "Profile.ini";
}

Profile::Profile(std::filesystem::path file, std::filesystem::path homeFolder)
    : ini_(std::move(file)), home_(std::move(homeFolder))
{
}

std::string Profile::DefaultOutputFolder() const
{
    const std::filesystem::path folder = home_ / "My Doc";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return WithFinalSlash(folder.string());
}

AppSettings Profile::ReadAppSettings() const
{
    // A profile that cannot be loaded counts as an empty document, so each key takes its default.
    // Taking the keys from one loaded document also keeps them consistent with each other.
    const IniDocument doc = ini_.Load().value_or(IniDocument{});
    AppSettings settings;
    const int mode = doc.ReadInt(kSet, "mode", 2);
    // Tested before the cast, so that no value outside the enumerators gets into settings.mode.
    settings.mode = (mode >= 0 && mode <= 2) ? static_cast<OutputMode>(mode) : OutputMode::CopyToFolder;
    settings.outputFolder = WithFinalSlash(doc.ReadString(kSet, "path", ""));
    // Tested after the slash is added, which works because WithFinalSlash leaves an empty text
    // alone. Only this branch creates the default folder on disk.
    if (settings.outputFolder.empty())
        settings.outputFolder = DefaultOutputFolder();
    settings.password = doc.ReadString(kSet, "password", "");
    settings.pages.selection = PageSelectionFromValue(doc.ReadInt(kSet, "psel", 0));
    settings.pages.customPages = doc.ReadString(kSet, "cpages", "1");
    const int stampsAs = doc.ReadInt(kSet, "signedstamps", 2);
    // Any number other than 0 and 1 falls to the last case, the same as a missing key.
    settings.stampsAs = stampsAs == 0   ? engine::StampsAs::Content
                        : stampsAs == 1 ? engine::StampsAs::Annotations
                                        : engine::StampsAs::AnnotationsOnSigned;
    // Must be exactly 1; other non-zero numbers leave it off.
    settings.allowSignedChanges = doc.ReadInt(kSet, "allowsigned", 0) == 1;
    return settings;
}

PageChoice Profile::ReadPageChoice() const
{
    const IniDocument doc = ini_.Load().value_or(IniDocument{});
    return {PageSelectionFromValue(doc.ReadInt(kSet, "psel", 0)), doc.ReadString(kSet, "cpages", "1")};
}

// The final slash on the default marks it as a folder with no file name after it, unlike a stored
// path.
std::string Profile::ReadAddFile() const { return ini_.ReadString(kSet, "AddFile", WithFinalSlash(home_.string())); }

int Profile::ReadStampCount(int defaultValue) const
{
    return StampCountIn(ini_.Load().value_or(IniDocument{}), defaultValue);
}

bool Profile::WriteOutput(OutputMode mode, std::string_view folder) const
{
    // Both keys go into a single Update, so the folder and the mode that belong together reach the
    // file in one rewrite.
    return ini_.Update([&](IniDocument &doc) {
        doc.WriteString(kSet, "path", folder);
        doc.WriteInt(kSet, "mode", static_cast<int>(mode));
    }).ok();
}

bool Profile::WritePageChoice(const PageChoice &choice) const
{
    return ini_.Update([&](IniDocument &doc) {
        doc.WriteInt(kSet, "psel", static_cast<int>(choice.selection));
        doc.WriteString(kSet, "cpages", platform::Utf8Prefix(choice.customPages, kIniLongText));
    }).ok();
}

bool Profile::WriteAddFile(std::string_view path) const { return ini_.WriteString(kSet, "AddFile", path); }

std::string Profile::ReadBatesNext() const { return ini_.ReadString(kSet, "batesnext", ""); }

bool Profile::WriteBatesNext(std::string_view number) const { return ini_.WriteString(kSet, "batesnext", number); }

std::vector<StampRecord> Profile::LoadEnabledStamps() const
{
    const IniDocument doc = ini_.Load().value_or(IniDocument{});
    const StampRecord defaults = DefaultStamp(StampDefaults::BatchRun);
    std::vector<StampRecord> stamps;
    const int count = StampCountIn(doc, 0);
    for (int i = 0; i < count; ++i) {
        // The flag is read on its own first, so disabled sections are not read in full. Its
        // default of 0 makes a number below stCount without a section count as disabled.
        if (doc.ReadInt(StampSection(i), "scheck", 0) == 1)
            stamps.push_back(ReadStampFrom(doc, i, defaults));
    }
    return stamps;
}

StampRecord Profile::ReadStamp(int number, StampDefaults defaults) const
{
    return ReadStampFrom(ini_.Load().value_or(IniDocument{}), number, DefaultStamp(defaults));
}

std::vector<StampRecord> Profile::ReadAllStamps(StampDefaults defaults) const
{
    const IniDocument doc = ini_.Load().value_or(IniDocument{});
    const StampRecord values = DefaultStamp(defaults);
    std::vector<StampRecord> stamps;
    // With "stCount" missing the count is -1 and the list comes out empty.
    const int count = StampCountIn(doc, -1);
    for (int i = 0; i < count; ++i)
        stamps.push_back(ReadStampFrom(doc, i, values));
    return stamps;
}

bool Profile::CreateStamp(int number, const StampRecord &stamp) const
{
    if (number < 0 || number >= kMaxStampCount || !KnownStampType(stamp.stype))
        return false;
    return ini_.Update([&](IniDocument &doc) {
        const std::string section = StampSection(number);
        // The count is set, not raised, so number has to be the present row count. With 5 stamps,
        // creating number 2 would set the count to 3 and take st3 and st4 out of the list.
        doc.WriteInt(kSet, "stCount", number + 1);
        doc.WriteInt(section, "scheck", 1);
        doc.WriteInt(section, "stype", stamp.stype);
        SaveStampInto(doc, number, stamp);
    }).ok();
}

bool Profile::SaveStamp(int number, const StampRecord &stamp) const
{
    // There is no upper bound and "stCount" is not touched, so a number at or past the count fills
    // a section that the list does not reach.
    if (number < 0 || !KnownStampType(stamp.stype))
        return false;
    return ini_.Update([&](IniDocument &doc) { SaveStampInto(doc, number, stamp); }).ok();
}

bool Profile::StoreEnabledFlags(const std::vector<bool> &enabled) const
{
    // The limit is applied before the cast to int. Entries past kMaxStampCount are dropped, and a
    // vector shorter than the present list shortens the list to its own length.
    const int count = static_cast<int>(std::min<std::size_t>(enabled.size(), kMaxStampCount));
    return ini_.Update([&](IniDocument &doc) {
        doc.WriteInt(kSet, "stCount", count);
        for (int i = 0; i < count; ++i)
            doc.WriteInt(StampSection(i), "scheck", enabled[static_cast<std::size_t>(i)] ? 1 : 0);
    }).ok();
}

bool Profile::DeleteStamps(std::vector<int> rows) const
{
    // binary_search below needs the rows in ascending order.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return ini_.Update([&](IniDocument &doc) {
        const StampRecord defaults = DefaultStamp(StampDefaults::StampList);
        const int count = StampCountIn(doc, -1);
        // All surviving records are read into memory before the first write, because renumbering
        // overwrites sections. Deleting row 1 of 4 keeps 0, 2 and 3: the count becomes 3, st2
        // moves to st1 and st3 to st2.
        std::vector<StampRecord> kept;
        for (int i = 0; i < count; ++i) {
            if (!std::binary_search(rows.begin(), rows.end(), i))
                kept.push_back(ReadStampFrom(doc, i, defaults));
        }
        // max turns a missing count of -1 into 0, to match the empty kept list; otherwise the two
        // would differ and a count of 0 would be written.
        if (static_cast<int>(kept.size()) == std::max(count, 0))
            return; // nothing to delete
        doc.WriteInt(kSet, "stCount", static_cast<int>(kept.size()));
        for (std::size_t i = 0; i < kept.size(); ++i) {
            const std::string section = StampSection(static_cast<int>(i));
            // The whole table is written, not just SavedKeys, because the section may have held a
            // stamp of another type whose leftover values would show through.
            for (const StampKey &key : kStampKeys)
                WriteStampKey(doc, section, key, kept[i]);
        }
    }).ok();
}

bool Profile::SwapStamps(int a, int b) const
{
    // The default -1 makes the range test below refuse any pair when no count is stored.
    const int count = ReadStampCount(-1);
    if (a == b || a < 0 || b < 0 || a >= count || b >= count)
        return false;
    return ini_.Update([&](IniDocument &doc) {
        const std::string first = StampSection(a);
        const std::string second = StampSection(b);
        // A missing value is carried over as a missing key, so the moved stamp goes on taking the
        // default of whoever reads it instead of having one fixed in the file.
        const auto put = [&doc](const std::string &section, std::string_view key, const std::optional<std::string> &value) {
            if (value)
                doc.WriteString(section, key, *value);
            else
                doc.DeleteKey(section, key);
        };
        for (const StampKey &key : kStampKeys) {
            // Both values are fetched as copies before either is written; otherwise the first put
            // would destroy the value that the second needs. Going through Find rather than
            // ReadStampFrom moves the stored text as it is, without defaults or length limits.
            const std::optional<std::string> fromFirst = doc.Find(first, key.name);
            const std::optional<std::string> fromSecond = doc.Find(second, key.name);
            put(first, key.name, fromSecond);
            put(second, key.name, fromFirst);
        }
    }).ok();
}

} // namespace app
