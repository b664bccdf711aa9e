#include "platform/ini_file.h"

#include "platform/text_encoding.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b)
{
    a = Trim(a);
    b = Trim(b);
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

bool HasEnclosingQuotes(std::string_view s) { return s.size() >= 2 && IsQuote(s.front()) && s.front() == s.back(); }

// The value part of a key line as the caller sees it.
std::string DecodeValue(std::string_view raw)
{
    std::string_view value = Trim(raw);
    if (HasEnclosingQuotes(value))
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

// The value as it is written after "=": no line breaks or NUL bytes, and quoted when reading it
// back would otherwise drop spaces or quotes.
std::string EncodeValue(std::string_view value)
{
    std::string clean;
    clean.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\r') {
            if (i + 1 < value.size() && value[i + 1] == '\n')
                ++i;
            clean += ' ';
        } else if (c == '\n') {
            clean += ' ';
        } else if (c != '\0') {
            clean += c;
        }
    }
    const bool needsQuotes =
        !clean.empty() && (IsBlank(clean.front()) || IsBlank(clean.back()) || HasEnclosingQuotes(clean));
    return needsQuotes ? '"' + clean + '"' : clean;
}

bool HasBreakOrNul(std::string_view s)
{
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool ValidSectionName(std::string_view name)
{
    return !Trim(name).empty() && name.find(']') == std::string_view::npos && !HasBreakOrNul(name);
}

bool ValidKeyName(std::string_view key)
{
    const std::string_view trimmed = Trim(key);
    return !trimmed.empty() && key.find('=') == std::string_view::npos && !HasBreakOrNul(key) &&
           trimmed.front() != '[' && trimmed.front() != ';' && trimmed.front() != '#';
}

// The trimmed key of a "key=value" line, or empty for any other line.
std::string KeyOfLine(std::string_view line)
{
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#' || trimmed.front() == '[')
        return {};
    const std::size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos)
        return {};
    return std::string(Trim(trimmed.substr(0, equals)));
}

// The name of a "[name]" header line; nullopt for any other line.
std::optional<std::string> SectionOfLine(std::string_view line)
{
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() != '[')
        return std::nullopt;
    std::string_view name = trimmed.substr(1);
    name = name.substr(0, name.find(']'));
    return std::string(Trim(name));
}

std::string_view ValueOfLine(std::string_view line) { return line.substr(line.find('=') + 1); }

// Decimal integer with an optional sign, stopping at the first other character, kept in the int range.
int ParseInt(std::string_view text)
{
    text = Trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        value = std::min<long long>(value * 10 + (c - '0'), static_cast<long long>(INT_MAX) + 1);
    }
    if (negative)
        value = -value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

std::string ErrnoText(int code) { return std::generic_category().message(code); }

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Makes a completed rename survive a crash of the whole system.
void SyncFolder(const std::filesystem::path &folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

// ---- IniDocument ----

IniDocument IniDocument::Parse(std::string_view text)
{
    IniDocument doc;
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        doc.byteOrderMark_ = true;
        text.remove_prefix(kByteOrderMark.size());
    }
    const std::size_t firstBreak = text.find('\n');
    if (firstBreak != std::string_view::npos && firstBreak > 0 && text[firstBreak - 1] == '\r')
        doc.newline_ = "\r\n";

    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);

        if (auto name = SectionOfLine(line)) {
            doc.sections_.push_back(Section{*name, {Line{std::string(line), {}}}});
            continue;
        }
        // Lines before the first header are kept but never read as keys.
        const bool inSection = doc.sections_.size() > 1;
        doc.sections_.back().lines.push_back(Line{std::string(line), inSection ? KeyOfLine(line) : std::string()});
    }
    return doc;
}

std::string IniDocument::Text() const
{
    std::string out;
    if (byteOrderMark_)
        out += kByteOrderMark;
    for (const Section &section : sections_) {
        for (const Line &line : section.lines) {
            out += line.text;
            out += newline_;
        }
    }
    return out;
}

const IniDocument::Section *IniDocument::FindSection(std::string_view name) const
{
    if (Trim(name).empty())
        return nullptr;
    for (std::size_t i = 1; i < sections_.size(); ++i) {
        if (SameName(sections_[i].name, name))
            return &sections_[i];
    }
    return nullptr;
}

IniDocument::Section *IniDocument::FindSection(std::string_view name)
{
    return const_cast<Section *>(std::as_const(*this).FindSection(name));
}

bool IniDocument::HasSection(std::string_view section) const { return FindSection(section) != nullptr; }

std::optional<std::string> IniDocument::Find(std::string_view section, std::string_view key) const
{
    const Section *found = FindSection(section);
    if (!found || Trim(key).empty())
        return std::nullopt;
    for (const Line &line : found->lines) {
        if (!line.key.empty() && SameName(line.key, key)) {
            std::string value = DecodeValue(ValueOfLine(line.text));
            if (!IsWellFormedUtf8(value) && !DeclaresUtf8())
                value = Utf8FromWindows1252(value);
            return value;
        }
    }
    return std::nullopt;
}

bool IniDocument::DeclaresUtf8() const
{
    const Section *found = FindSection(kEncodingSection);
    if (!found)
        return false;
    for (const Line &line : found->lines) {
        if (!line.key.empty() && SameName(line.key, kEncodingKey)) {
            const std::string value = DecodeValue(ValueOfLine(line.text));
            return SameName(value, "UTF-8");
        }
    }
    return false;
}

void IniDocument::DeclareUtf8WhenNeeded()
{
    if (DeclaresUtf8())
        return;
    bool beyondAscii = false;
    for (Section &section : sections_) {
        for (Line &line : section.lines) {
            for (char c : line.text)
                beyondAscii = beyondAscii || static_cast<unsigned char>(c) >= 0x80;
            if (line.key.empty())
                continue;
            const std::string value = DecodeValue(ValueOfLine(line.text));
            if (!IsWellFormedUtf8(value))
                line.text = line.key + '=' + EncodeValue(Utf8FromWindows1252(value));
        }
    }
    if (beyondAscii)
        WriteString(kEncodingSection, kEncodingKey, "UTF-8");
}

int IniDocument::ReadInt(std::string_view section, std::string_view key, int defaultValue) const
{
    const auto value = Find(section, key);
    return value ? ParseInt(*value) : defaultValue;
}

std::string IniDocument::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue,
                                    std::size_t maxChars) const
{
    const auto value = Find(section, key);
    std::string_view text = value ? std::string_view(*value) : defaultValue;
    text = text.substr(0, text.find('\0'));
    return std::string(Utf8Prefix(text, maxChars));
}

bool IniDocument::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    if (!ValidSectionName(section) || !ValidKeyName(key))
        return false;
    const std::string encoded = EncodeValue(value);

    Section *found = FindSection(section);
    if (!found) {
        sections_.push_back(Section{std::string(Trim(section)), {Line{'[' + std::string(Trim(section)) + ']', {}}}});
        found = &sections_.back();
    }
    for (Line &line : found->lines) {
        if (!line.key.empty() && SameName(line.key, key)) {
            line.text = line.key + '=' + encoded;
            return true;
        }
    }
    // After the last non-blank line, so blank lines that part it from the next section stay there.
    auto insertAt = found->lines.end();
    while (insertAt - 1 != found->lines.begin() && Trim((insertAt - 1)->text).empty())
        --insertAt;
    const std::string name(Trim(key));
    found->lines.insert(insertAt, Line{name + '=' + encoded, name});
    return true;
}

bool IniDocument::WriteInt(std::string_view section, std::string_view key, int value)
{
    return WriteString(section, key, std::to_string(value));
}

bool IniDocument::DeleteKey(std::string_view section, std::string_view key)
{
    Section *found = FindSection(section);
    if (!found)
        return false;
    const auto line = std::find_if(found->lines.begin(), found->lines.end(),
                                   [&](const Line &l) { return !l.key.empty() && SameName(l.key, key); });
    if (line == found->lines.end())
        return false;
    found->lines.erase(line);
    return true;
}

bool IniDocument::DeleteSection(std::string_view section)
{
    const Section *found = FindSection(section);
    if (!found)
        return false;
    sections_.erase(sections_.begin() + (found - sections_.data()));
    return true;
}

// ---- IniFile ----

IniFile::IniFile(std::filesystem::path path) : path_(std::move(path)) {}

std::optional<IniDocument> IniFile::Load() const
{
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return IniDocument{};
        return std::nullopt;
    }
    std::string text;
    bool ok = true;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ok = false;
    } else {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 || text.size() + static_cast<std::size_t>(n) > kMaxFileSize) {
                ok = false;
                break;
            }
            if (n == 0)
                break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    if (!ok)
        return std::nullopt;
    return IniDocument::Parse(text);
}

Status IniFile::Save(const IniDocument &document) const
{
    const auto fail = [&](ErrorKind kind, const std::string &why) { return Fail(kind, path_.string() + ": " + why); };

    std::filesystem::path target = path_;
    std::error_code ec;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(path_, ec))) {
        std::filesystem::path resolved = std::filesystem::canonical(path_, ec);
        if (!ec)
            target = std::move(resolved);
    }

    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        return fail(ErrorKind::Invalid, "not a regular file");
    if (exists && ::access(target.c_str(), W_OK) != 0)
        return fail(ErrorKind::Access, "the file is not writable");

    std::string temp = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(ErrorKind::Write, "cannot create a temporary file: " + ErrnoText(errno));

    bool ok = WriteAll(fd, document.Text());
    if (ok && exists) {
        // Keeps the owner when root edits a user's file; for the owner itself this changes nothing.
        [[maybe_unused]] const int ignored = ::fchown(fd, old.st_uid, old.st_gid);
    }
    ok = ok && ::fchmod(fd, exists ? (old.st_mode & 07777) : 0600) == 0;
    ok = ok && ::fsync(fd) == 0;
    int savedErrno = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return fail(ErrorKind::Write, ErrnoText(savedErrno));
    }
    SyncFolder(target.parent_path());
    return {};
}

Status IniFile::Update(const std::function<void(IniDocument &)> &change) const
{
    std::optional<IniDocument> document = Load();
    if (!document)
        return Fail(ErrorKind::Read, path_.string() + ": cannot be read");
    const std::string before = document->Text();
    change(*document);
    if (document->Text() == before)
        return {};
    document->DeclareUtf8WhenNeeded();
    return Save(*document);
}

int IniFile::ReadInt(std::string_view section, std::string_view key, int defaultValue) const
{
    const auto document = Load();
    return document ? document->ReadInt(section, key, defaultValue) : defaultValue;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue,
                                std::size_t maxChars) const
{
    return Load().value_or(IniDocument{}).ReadString(section, key, defaultValue, maxChars);
}

bool IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) const
{
    bool valid = false;
    return Update([&](IniDocument &d) { valid = d.WriteString(section, key, value); }) && valid;
}

bool IniFile::WriteInt(std::string_view section, std::string_view key, int value) const
{
    return WriteString(section, key, std::to_string(value));
}

bool IniFile::DeleteKey(std::string_view section, std::string_view key) const
{
    bool removed = false;
    return Update([&](IniDocument &d) { removed = d.DeleteKey(section, key); }) && removed;
}

bool IniFile::DeleteSection(std::string_view section) const
{
    bool removed = false;
    return Update([&](IniDocument &d) { removed = d.DeleteSection(section); }) && removed;
}

} // namespace platform
