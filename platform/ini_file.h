// Private-profile (INI) files with the rules of the Windows profile API, on a UTF-8 text file:
//
// - "[section]" header lines, then "key=value" lines; lines before the first header, lines without
//   "=" and lines starting with ';' or '#' are never read as keys and are kept as they stand.
// - Section and key names are matched without regard to ASCII case and without the spaces around
//   them; when a name stands twice, the first one counts, for reading and for writing.
// - A value is read without the spaces and tabs around it; one pair of matching enclosing quotes
//   (" or ') is removed. A value that would lose something that way is written inside double
//   quotes, so every value written reads back unchanged.
// - A missing file, section or key reads as the caller's default.
// - Writing changes only the line of that key: every other line, comment and blank line keeps its
//   text and place. A new key goes after the last non-blank line of its section, a new section
//   at the end of the file. The line ending (LF or CR LF) and a UTF-8 byte order mark are kept.
// - A value never holds a line break: CR, LF and CR LF become one space, NUL bytes are dropped,
//   so no value can start a new key or section.
// - Values are UTF-8 when the file says so ("encoding=UTF-8" in section "Set"). A file that does
//   not was written by an earlier version that kept Windows-1252 texts: its values that are not
//   well-formed UTF-8 read as Windows-1252. A change that leaves characters beyond ASCII in such a
//   file turns those values into UTF-8 and adds the declaration.
#pragma once

#include "platform/result.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Visible lengths of the two buffer sizes that profile values are read into (256 and 32 with
// the terminating NUL). A longer value is cut at this many characters (UTF-8 characters, which
// are single bytes again in the engine's Windows-1252 text).
inline constexpr std::size_t kIniLongText = 255;
inline constexpr std::size_t kIniShortText = 31;

// The text of one INI file in memory, kept line by line.
class IniDocument {
public:
    IniDocument() = default;

    static IniDocument Parse(std::string_view text);
    // The file's text: unchanged lines as they were read, changed lines in "key=value" form.
    std::string Text() const;

    // The value of a key as read (see the rules above); nullopt when section or key is missing.
    std::optional<std::string> Find(std::string_view section, std::string_view key) const;

    // An integer: optional spaces, an optional sign and the leading decimal digits; a value with
    // no digits reads as 0 and a value beyond the int range reads as its nearest end.
    int ReadInt(std::string_view section, std::string_view key, int defaultValue) const;

    // A text cut at maxChars characters (the default too, as a Windows buffer would hold it).
    // Reading stops at a NUL byte, where a C string would end.
    std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue,
                           std::size_t maxChars = kIniLongText) const;

    bool HasSection(std::string_view section) const;

    // Where a file says that its values are UTF-8.
    static constexpr std::string_view kEncodingSection = "Set";
    static constexpr std::string_view kEncodingKey = "encoding";
    bool DeclaresUtf8() const;
    // In a file that does not declare UTF-8 but holds bytes beyond ASCII: every value that is not
    // well-formed UTF-8 is rewritten from Windows-1252, then the declaration is added.
    void DeclareUtf8WhenNeeded();

    // Sets a key, in place when it exists. Answers false, changing nothing, when the section name
    // is empty or holds ']', or the key name is empty or holds '=' (or a line break in either):
    // such names could not be read back.
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);
    // The integer in decimal, independent of the locale.
    bool WriteInt(std::string_view section, std::string_view key, int value);

    // Remove the first line of that key / the first section of that name with all its lines.
    // Answer whether something was removed.
    bool DeleteKey(std::string_view section, std::string_view key);
    bool DeleteSection(std::string_view section);

private:
    struct Line {
        std::string text;  // as written in the file, without the line ending
        std::string key;   // trimmed key name; empty when the line is no key line
    };
    struct Section {
        std::string name;  // trimmed; empty for the lines before the first header
        std::vector<Line> lines;  // the header line first (except for the lines before it)
    };

    const Section *FindSection(std::string_view name) const;
    Section *FindSection(std::string_view name);

    std::vector<Section> sections_{Section{}};  // sections_[0]: the lines before the first header
    std::string newline_ = "\n";
    bool byteOrderMark_ = false;
};

// One INI file on disk. Every call reads the file anew (another program may have changed it);
// every change is written whole to a temporary file in the same folder, flushed and renamed over
// the file, so a crash leaves either the old or the new file, never half of one. A file created
// here gets permissions 0600 (it may hold a password); a file that exists keeps its permissions
// and, where the process may set it, its owner; a symbolic link stays and its target is replaced.
class IniFile {
public:
    // Files larger than this are taken as unreadable rather than loaded whole.
    static constexpr std::uintmax_t kMaxFileSize = 16 * 1024 * 1024;

    explicit IniFile(std::filesystem::path path);

    const std::filesystem::path &Path() const { return path_; }

    // The file's text parsed; an empty document when the file does not exist; nullopt when it
    // exists but cannot be read (then a change must not replace it).
    std::optional<IniDocument> Load() const;

    // Writes the document as the file's new content. On failure the old file stays untouched.
    Status Save(const IniDocument &document) const;

    // Loads the file, applies change and saves the result once; a change that leaves the text as it
    // was writes nothing (so a missing file stays missing). An error when the file could not be read
    // (kind Read) or written.
    Status Update(const std::function<void(IniDocument &)> &change) const;

    // Single calls, each one complete read or read-change-write of the file.
    int ReadInt(std::string_view section, std::string_view key, int defaultValue) const;
    std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue,
                           std::size_t maxChars = kIniLongText) const;
    bool WriteString(std::string_view section, std::string_view key, std::string_view value) const;
    bool WriteInt(std::string_view section, std::string_view key, int value) const;
    bool DeleteKey(std::string_view section, std::string_view key) const;
    bool DeleteSection(std::string_view section) const;

private:
    std::filesystem::path path_;
};

} // namespace platform
