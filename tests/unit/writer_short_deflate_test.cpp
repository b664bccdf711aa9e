// Short streams compressed with the fixed codes must inflate back exactly, through zlib, and
// come out no larger than zlib's own compression of them by more than a few bytes.
#include "writer/short_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::string Inflate(const std::string &compressed, std::size_t size)
{
    std::string out(size + 1, '\0');
    uLongf produced = static_cast<uLongf>(out.size());
    const int status = uncompress(reinterpret_cast<Bytef *>(out.data()), &produced,
                                  reinterpret_cast<const Bytef *>(compressed.data()),
                                  static_cast<uLong>(compressed.size()));
    EXPECT_EQ(status, Z_OK);
    out.resize(produced);
    return out;
}

std::size_t ZlibSize(const std::string &data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data.data()),
              static_cast<uLong>(data.size()), 6);
    return size;
}

TEST(ShortDeflate, InflatesBackAndKeepsUpWithZlib)
{
    std::mt19937 random(7);
    std::string noise(600, '\0');
    for (char &c : noise)
        c = static_cast<char>(random() & 0xFF);
    std::string allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes.push_back(static_cast<char>(i));
    const std::vector<std::pair<const char *, std::string>> cases = {
        {"empty", ""},
        {"one byte", "Q"},
        {"the q stream", "q "},
        {"a text stamp",
         "q BT /FYCYTX0 12 Tf 1 0 0 rg 1 0 0 RG 1 0 0 1 530 5 Tm 12 TL (Page 12 of 1000)Tj ()'\nET Q "},
        {"a picture stamp", "q 0.2542 0 0 0.2583 0 0 cm q 240 0 0 120 3.9344 3.871 cm /IYCYTX0 Do Q Q "},
        {"one byte repeated past the longest match", std::string(700, 'x')},
        {"a pattern repeated", [] {
             std::string s;
             for (int i = 0; i < 60; ++i)
                 s += "0 0 m 10 10 l S ";
             return s.substr(0, 1000);
         }()},
        {"every byte value", allBytes},
        {"noise", noise},
        {"at the limit", std::string(writer::kShortDeflateLimit, 'a') + ""},
    };
    for (int level : {1, 6, 9}) {
        for (const auto &[name, data] : cases) {
            SCOPED_TRACE(std::string(name) + ", level " + std::to_string(level));
            const std::string compressed = writer::DeflateShort(data, level);
            EXPECT_EQ(Inflate(compressed, data.size()), data);
            EXPECT_LE(compressed.size(), ZlibSize(data) + data.size() / 16 + 4);
        }
    }
}

} // namespace
