/*
 * Follows a file's cross-reference sections from the newest to the oldest and reports whether the
 * chain holds together. ReadXrefChain reads each section through readAt, takes it for a table or a
 * stream by its first characters, and gets the next offset from FindPrev while NoteEncrypt records
 * the encryption value. valid is set only when a section gives no earlier offset; on an early
 * return the other fields keep what was gathered so far. Tables are checked entry by entry, but of
 * a stream only the object header and dictionary are looked at.
 */
#include "source/xref_chain.h"

#include "source/text_scan.h"

#include <set>
#include <string>

namespace writer {

namespace {

// A chain still going after this many sections is given up as not valid.
constexpr int kMaxSections = 1000;
constexpr std::size_t kSectionWindow = 4096;
constexpr std::size_t kMaxTableBytes = 256u << 20;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The value of "/Prev" in the dictionary text that starts at `from`, or -1.
std::int64_t FindPrev(const std::string &text, std::size_t from)
{
    std::size_t open = text.find("<<", from);
    if (open == std::string::npos)
        return -1;
    auto entry = FindDictEntry(text, open, "Prev");
    if (!entry)
        return -1;
    long long value = 0;
    if (ReadNumber(text, entry->valuePos, &value) == kNotFound)
        return -1;
    return value;
}

// "nnnnnnnnnn ggggg n" (or f) at `p`: the usual form of an entry, checked at once.
bool IsPlainEntry(const char *p)
{
    // Reads 18 bytes unchecked; the caller makes sure they exist.
    for (int i = 0; i < 10; ++i)
        if (!IsDigit(p[i]))
            return false;
    for (int i = 11; i < 16; ++i)
        if (!IsDigit(p[i]))
            return false;
    return p[10] == ' ' && p[16] == ' ' && (p[17] == 'n' || p[17] == 'f');
}

// Subsections of "first count" followed by count entries "nnnnnnnnnn ggggg n|f".
bool TableIsWellFormed(std::string_view text)
{
    std::size_t pos = 0;
    auto skip = [&] {
        while (pos < text.size() && IsPdfWhitespace(text[pos]))
            ++pos;
    };
    auto digits = [&](std::size_t exact, long long *value) {
        std::size_t start = pos;
        long long v = 0;
        // Twenty digits may be read, but the value stops growing long before it
        // could overflow: any such number is out of range for what it counts.
        while (pos < text.size() && IsDigit(text[pos]) && pos - start < 20) {
            if (v < 1000000000000000LL)
                v = v * 10 + (text[pos] - '0');
            ++pos;
        }
        if (value)
            *value = v;
        return pos > start && (exact == 0 || pos - start == exact);
    };
    skip();
    bool any = false;
    while (pos < text.size()) {
        long long first = 0, count = 0;
        if (!digits(0, &first))
            return false;
        skip();
        if (!digits(0, &count) || count < 0 || count > 10000000)
            return false;
        for (long long i = 0; i < count; ++i) {
            skip();
            if (pos + 18 <= text.size() && IsPlainEntry(text.data() + pos)) {
                pos += 18;
                continue;
            }
            // Slower check for entries with other whitespace before the n or f, or more than one
            // character of it, as in "0000000017 00000  n". text[pos++] consumes the one space
            // required after the ten digits.
            if (!digits(10, nullptr) || pos >= text.size() || text[pos++] != ' ' || !digits(5, nullptr))
                return false;
            skip();
            if (pos >= text.size() || (text[pos] != 'n' && text[pos] != 'f'))
                return false;
            ++pos;
        }
        // An empty table fails, while a lone "0 0" subsection passes.
        any = true;
        skip();
    }
    return any;
}

// Notes the section's /Encrypt value, unless a newer section gave one.
void NoteEncrypt(XrefChain &chain, const std::string &text, std::size_t from)
{
    if (!chain.encryptValue.empty())
        return;
    std::size_t open = text.find("<<", from);
    if (open == std::string::npos)
        return;
    auto entry = FindDictEntry(text, open, "Encrypt");
    if (!entry || entry->valueEnd <= entry->valuePos)
        return;
    chain.encryptValue = text.substr(entry->valuePos, entry->valueEnd - entry->valuePos);
    // Relies on ReadXrefChain having counted this section already: 1 means the newest.
    chain.encryptInNewest = chain.sections == 1;
}

} // namespace

XrefChain ReadXrefChain(const ReadAtFunction &readAt, std::int64_t length, std::int64_t offset)
{
    XrefChain chain;
    std::set<std::int64_t> visited;
    while (chain.sections < kMaxSections) {
        // A repeated offset means the /Prev links form a loop; insert reports it and the walk ends
        // with valid false. A /Prev of 0 ends it the same way.
        if (offset <= 0 || offset >= length || !visited.insert(offset).second)
            return chain;
        std::string bytes(kSectionWindow, '\0');
        bytes.resize(readAt(offset, bytes.data(), bytes.size()));
        std::size_t pos = SkipWhitespace(bytes, 0);
        ++chain.sections;
        std::int64_t prev;
        if (bytes.compare(pos, 4, "xref") == 0) {
            // The whole table up to its trailer, read in growing windows.
            std::string table = bytes;
            std::size_t trailer;
            std::size_t searched = 0;
            while ((trailer = table.find("trailer", searched)) == std::string::npos) {
                // Goes back 7 characters, the length of "trailer", so a word split between two
                // windows is still found.
                searched = table.size() < 7 ? 0 : table.size() - 7;
                std::int64_t at = offset + static_cast<std::int64_t>(table.size());
                // The size is checked before each further read, so the table can grow past the
                // limit once.
                if (at >= length || table.size() > kMaxTableBytes)
                    return chain;
                // Each full read doubles the table, from 4096 to 8192 and on, unless the file ends
                // sooner.
                std::string more(std::min<std::size_t>(table.size(), static_cast<std::size_t>(length - at)), '\0');
                more.resize(readAt(at, more.data(), more.size()));
                if (more.empty())
                    return chain;
                table += more;
            }
            // Only whitespace precedes xref, so trailer lies after it and the length cannot wrap
            // below zero.
            if (!TableIsWellFormed(std::string_view(table).substr(pos + 4, trailer - pos - 4)))
                return chain;
            prev = FindPrev(table, trailer);
            NoteEncrypt(chain, table, trailer);
        } else if (pos < bytes.size() && IsDigit(bytes[pos])) {
            std::size_t obj = bytes.find("obj", pos);
            // In "12 0 obj" the word is 5 past pos; more than 32 is not taken for an object
            // header.
            if (obj == std::string::npos || obj > pos + 32)
                return chain;
            chain.newestIsStream = chain.newestIsStream || chain.sections == 1;
            prev = FindPrev(bytes, obj);
            NoteEncrypt(chain, bytes, obj);
        } else {
            return chain;
        }
        if (prev < 0) {
            chain.valid = true;
            return chain;
        }
        offset = prev;
    }
    return chain;
}

} // namespace writer
