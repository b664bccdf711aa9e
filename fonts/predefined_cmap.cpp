#include "fonts/predefined_cmap.h"

#include "fonts/hex_digit.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

namespace fonts {

namespace {

// The largest installed resource is under 300 KB; anything far larger is not a CMap.
constexpr std::uintmax_t kMaxResourceBytes = 4 * 1024 * 1024;
// Installed CMaps use one level (a vertical map uses its horizontal one).
constexpr int kMaxUseDepth = 4;
constexpr std::uint32_t kMaxCid = 0xFFFF;

enum class TokenKind { End, Hex, Name, Number, Word, Other, Bad };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text; // Hex: the bytes; Name: without the slash; Word and Number: as written
};

bool IsDelimiter(char c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
           c == '/' || c == '%';
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0'; }

// PostScript tokens, as far as CMap resources use them.
class Tokenizer {
public:
    explicit Tokenizer(std::string_view text) : text_(text) {}

    Token Next()
    {
        SkipSpaceAndComments();
        if (at_ >= text_.size())
            return {};
        const char c = text_[at_];
        if (c == '<') {
            if (at_ + 1 < text_.size() && text_[at_ + 1] == '<') {
                at_ += 2;
                return {TokenKind::Other, "<<"};
            }
            return HexString();
        }
        if (c == '>') {
            if (at_ + 1 < text_.size() && text_[at_ + 1] == '>') {
                at_ += 2;
                return {TokenKind::Other, ">>"};
            }
            return {TokenKind::Bad, {}};
        }
        if (c == '(')
            return LiteralString();
        if (c == '/') {
            ++at_;
            return {TokenKind::Name, std::string(Regular())};
        }
        if (IsDelimiter(c)) {
            ++at_;
            return {TokenKind::Other, std::string(1, c)};
        }
        const std::string_view word = Regular();
        const bool number = std::all_of(word.begin(), word.end(), [](char d) { return d >= '0' && d <= '9'; });
        return {number ? TokenKind::Number : TokenKind::Word, std::string(word)};
    }

private:
    void SkipSpaceAndComments()
    {
        while (at_ < text_.size()) {
            if (IsSpace(text_[at_])) {
                ++at_;
            } else if (text_[at_] == '%') {
                while (at_ < text_.size() && text_[at_] != '\n' && text_[at_] != '\r')
                    ++at_;
            } else {
                return;
            }
        }
    }

    std::string_view Regular()
    {
        const std::size_t start = at_;
        while (at_ < text_.size() && !IsSpace(text_[at_]) && !IsDelimiter(text_[at_]))
            ++at_;
        return text_.substr(start, at_ - start);
    }

    Token HexString()
    {
        ++at_; // '<'
        std::string bytes;
        int high = -1;
        while (at_ < text_.size() && text_[at_] != '>') {
            const char c = text_[at_++];
            if (IsSpace(c))
                continue;
            const int value = HexDigitValue(c);
            if (value < 0)
                return {TokenKind::Bad, {}};
            if (high < 0) {
                high = value;
            } else {
                bytes.push_back(static_cast<char>(high * 16 + value));
                high = -1;
            }
        }
        if (at_ >= text_.size() || high >= 0) // unterminated, or an odd number of digits
            return {TokenKind::Bad, {}};
        ++at_;
        return {TokenKind::Hex, std::move(bytes)};
    }

    Token LiteralString()
    {
        int depth = 0;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '\\') {
                ++at_;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                return {TokenKind::Other, "()"};
            }
        }
        return {TokenKind::Bad, {}};
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

std::optional<std::uint32_t> CodeValue(std::string_view bytes)
{
    if (bytes.empty() || bytes.size() > 4)
        return std::nullopt;
    std::uint32_t value = 0;
    for (char c : bytes)
        value = (value << 8) | static_cast<unsigned char>(c);
    return value;
}

std::optional<std::uint32_t> Cid(const Token &token)
{
    if (token.kind != TokenKind::Number)
        return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(token.text.data(), token.text.data() + token.text.size(), value);
    if (error != std::errc() || end != token.text.data() + token.text.size() || value > kMaxCid)
        return std::nullopt;
    return value;
}

} // namespace

class CMapParser {
public:
    CMapParser(const CMapSource &source, int depth) : source_(source), depth_(depth) {}

    std::optional<PredefinedCMap> Parse(std::string_view text)
    {
        Tokenizer tokens(text);
        Token previous;
        for (Token token = tokens.Next(); token.kind != TokenKind::End; token = tokens.Next()) {
            if (token.kind == TokenKind::Bad)
                return std::nullopt;
            if (token.kind == TokenKind::Word) {
                bool ok = true;
                if (token.text == "begincodespacerange")
                    ok = CodeSpaces(tokens);
                else if (token.text == "begincidrange")
                    ok = Ranges(tokens);
                else if (token.text == "begincidchar")
                    ok = Characters(tokens);
                else if (token.text == "beginnotdefrange" || token.text == "beginnotdefchar")
                    ok = SkipTo(tokens, token.text == "beginnotdefrange" ? "endnotdefrange" : "endnotdefchar");
                else if (token.text == "usecmap")
                    ok = previous.kind == TokenKind::Name && Use(previous.text);
                else if (token.text == "endcmap")
                    ended_ = true;
                if (!ok)
                    return std::nullopt;
            }
            previous = std::move(token);
        }
        if (!ended_ || map_.spaces_.empty())
            return std::nullopt;
        return std::move(map_);
    }

private:
    bool CodeSpaces(Tokenizer &tokens)
    {
        for (;;) {
            Token low = tokens.Next();
            if (low.kind == TokenKind::Word && low.text == "endcodespacerange")
                return true;
            Token high = tokens.Next();
            if (low.kind != TokenKind::Hex || high.kind != TokenKind::Hex || low.text.empty() ||
                low.text.size() > 4 || low.text.size() != high.text.size())
                return false;
            map_.spaces_.push_back({std::move(low.text), std::move(high.text)});
        }
    }

    bool Ranges(Tokenizer &tokens)
    {
        for (;;) {
            const Token low = tokens.Next();
            if (low.kind == TokenKind::Word && low.text == "endcidrange")
                return true;
            const Token high = tokens.Next();
            const std::optional<std::uint32_t> cid = Cid(tokens.Next());
            if (low.kind != TokenKind::Hex || high.kind != TokenKind::Hex || low.text.size() != high.text.size())
                return false;
            const auto lowValue = CodeValue(low.text);
            const auto highValue = CodeValue(high.text);
            if (!lowValue || !highValue || *lowValue > *highValue || !cid)
                return false;
            map_.mappings_.push_back({*lowValue, *highValue, *cid, low.text.size()});
        }
    }

    bool Characters(Tokenizer &tokens)
    {
        for (;;) {
            const Token code = tokens.Next();
            if (code.kind == TokenKind::Word && code.text == "endcidchar")
                return true;
            const std::optional<std::uint32_t> cid = Cid(tokens.Next());
            const auto value = code.kind == TokenKind::Hex ? CodeValue(code.text) : std::nullopt;
            if (!value || !cid)
                return false;
            map_.mappings_.push_back({*value, *value, *cid, code.text.size()});
        }
    }

    static bool SkipTo(Tokenizer &tokens, std::string_view end)
    {
        for (Token token = tokens.Next(); token.kind != TokenKind::End; token = tokens.Next()) {
            if (token.kind == TokenKind::Bad)
                return false;
            if (token.kind == TokenKind::Word && token.text == end)
                return true;
        }
        return false;
    }

    // The used CMap's ranges and mappings go first, so this one's own win.
    bool Use(std::string_view name)
    {
        if (depth_ >= kMaxUseDepth || !source_)
            return false;
        const std::optional<std::string> text = source_(name);
        if (!text)
            return false;
        std::optional<PredefinedCMap> used = CMapParser(source_, depth_ + 1).Parse(*text);
        if (!used)
            return false;
        map_.spaces_.insert(map_.spaces_.begin(), used->spaces_.begin(), used->spaces_.end());
        map_.mappings_.insert(map_.mappings_.begin(), used->mappings_.begin(), used->mappings_.end());
        return true;
    }

    const CMapSource &source_;
    int depth_;
    PredefinedCMap map_;
    bool ended_ = false;
};

std::size_t PredefinedCMap::CodeLength(std::string_view bytes) const
{
    for (const CodeSpace &space : spaces_) {
        const std::size_t length = space.low.size();
        if (bytes.size() < length)
            continue;
        bool inside = true;
        for (std::size_t i = 0; inside && i < length; ++i) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            inside = byte >= static_cast<unsigned char>(space.low[i]) && byte <= static_cast<unsigned char>(space.high[i]);
        }
        if (inside)
            return length;
    }
    return 0;
}

std::optional<std::uint32_t> PredefinedCMap::CidOf(std::string_view code) const
{
    if (code.empty() || CodeLength(code) != code.size())
        return std::nullopt;
    const std::optional<std::uint32_t> value = CodeValue(code);
    if (!value)
        return std::nullopt;
    for (auto mapping = mappings_.rbegin(); mapping != mappings_.rend(); ++mapping) {
        if (mapping->length == code.size() && *value >= mapping->low && *value <= mapping->high) {
            const std::uint64_t cid = std::uint64_t{mapping->cid} + (*value - mapping->low);
            if (cid > kMaxCid)
                return std::nullopt;
            return static_cast<std::uint32_t>(cid);
        }
    }
    return std::nullopt;
}

std::optional<PredefinedCMap> ParsePredefinedCMap(std::string_view text, const CMapSource &source)
{
    return CMapParser(source, 0).Parse(text);
}

namespace {

// A resource name is one path component of plain characters.
bool IsResourceName(std::string_view name)
{
    if (name.empty() || name.size() > 64 || name == "." || name == "..")
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == '.';
    });
}

std::optional<std::string> ReadResource(const std::filesystem::path &directory, std::string_view name)
{
    if (!IsResourceName(name))
        return std::nullopt;
    const std::filesystem::path file = directory / std::string(name);
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size > kMaxResourceBytes)
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad() || text.size() > kMaxResourceBytes)
        return std::nullopt;
    return text;
}

} // namespace

std::optional<PredefinedCMap> ReadPredefinedCMap(const std::filesystem::path &directory, std::string_view name)
{
    const std::optional<std::string> text = ReadResource(directory, name);
    if (!text)
        return std::nullopt;
    return ParsePredefinedCMap(*text, [&directory](std::string_view used) { return ReadResource(directory, used); });
}

std::shared_ptr<const PredefinedCMap> InstalledPredefinedCMap(std::string_view collection, std::string_view name)
{
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const PredefinedCMap>, std::less<>> read;
    if (!IsResourceName(collection) || !IsResourceName(name))
        return nullptr;
    const std::string key = std::string(collection) + "/" + std::string(name);
    const std::lock_guard lock(mutex);
    if (auto known = read.find(key); known != read.end())
        return known->second;
    std::shared_ptr<const PredefinedCMap> map;
    if (auto parsed = ReadPredefinedCMap(std::filesystem::path("/usr/share/poppler/cMap") / std::string(collection), name))
        map = std::make_shared<const PredefinedCMap>(std::move(*parsed));
    read.emplace(key, map);
    return map;
}

} // namespace fonts
