// Source objects as PDF text, and the scanning routines that edit such text.
#include "writer/source_serializer.h"
#include "source/text_scan.h"
#include "writer/writer.h"
#include "writer/writer_state.h"

#include <Object.h>
// Object.h must come first: its inline accessors need the full types.
#include <Array.h>
#include <Dict.h>

#include <gtest/gtest.h>

namespace {

using namespace writer;

std::string Serialize(const Object &object, SerializeMode mode = SerializeMode::Plain)
{
    Writer *w = CreateWriter();
    ResetWriter(w);
    std::string text;
    SerializeOptions options;
    options.mode = mode;
    SerializeSourceObject(w, object, text, options);
    DeleteWriter(w);
    return text;
}

TEST(SerializeSourceObject, ScalarsAndStrings)
{
    EXPECT_EQ(Serialize(Object(true)), "true ");
    EXPECT_EQ(Serialize(Object(42)), "42 ");
    EXPECT_EQ(Serialize(Object(5.0)), "5.0 ");
    EXPECT_EQ(Serialize(Object(-3.5)), "-3.5 ");
    EXPECT_EQ(Serialize(Object(objNull)), "null ");
    EXPECT_EQ(Serialize(Object(new GooString("a)b"))), "(a\\)b) ");
    EXPECT_EQ(Serialize(Object(new GooString(std::string("a\0b", 3)))), "<610062> ");
    // A CR inside a copied string must stay a CR.
    EXPECT_EQ(Serialize(Object(new GooString("x\ry"))), "(x\\ry) ");
    EXPECT_EQ(Serialize(Object(objName, "A B")), "/A#20B ");
    EXPECT_EQ(Serialize(Object(objName, "Helvetica-Bold")), "/Helvetica#2dBold ");
    EXPECT_EQ(Serialize(Object(Ref{12, 3})), "12 3 R ");
}

TEST(SerializeSourceObject, Containers)
{
    auto *array = new Array(static_cast<XRef *>(nullptr));
    array->add(Object(1));
    array->add(Object(objName, "X"));
    Object arrayObject(array);
    EXPECT_EQ(Serialize(arrayObject), "[ 1 /X ] ");

    auto *dict = new Dict(static_cast<XRef *>(nullptr));
    dict->add("Type", Object(objName, "Catalog"));
    dict->add("Pages", Object(Ref{3, 0}));
    dict->add("Lang", Object(new GooString("en")));
    Object dictObject(dict);
    EXPECT_EQ(Serialize(dictObject), "<< /Type /Catalog /Pages 3 0 R /Lang (en) >> ");
    EXPECT_EQ(Serialize(dictObject, SerializeMode::SkipPages), "<< /Type /Catalog /Lang (en) >> ");
}

TEST(TextScan, FindsKeysOnlyWhereTheyAreKeys)
{
    std::string page = "5 0 obj << /Type /Page /Annots [ << /Contents (see /Contents) >> ] /Contents 7 0 R "
                       "/Resources << /Font << /F1 2 0 R >> >> >> endobj ";
    std::size_t open = page.find("<<");
    auto contents = FindDictEntry(page, open, "Contents");
    ASSERT_TRUE(contents);
    EXPECT_EQ(page.substr(contents->valuePos, contents->valueEnd - contents->valuePos), "7 0 R");
    auto resources = FindDictEntry(page, open, "Resources");
    ASSERT_TRUE(resources);
    EXPECT_EQ(page.substr(resources->valuePos, resources->valueEnd - resources->valuePos),
              "<< /Font << /F1 2 0 R >> >>");
    EXPECT_FALSE(FindDictEntry(page, open, "F1")) << "nested keys are not the page's";
    EXPECT_FALSE(FindDictEntry(page, open, "MediaBox"));

    EXPECT_EQ(FindMatchingEnd(page, open), page.find(" endobj"));
    EXPECT_EQ(FindMatchingEnd("[ (]) [ 1 ] ] x", 0), 13u);
    EXPECT_EQ(FindMatchingEnd("<< /A (>>) >>", 0), 13u);
    EXPECT_EQ(FindMatchingEnd("<< /A [ 1 ", 0), kNotFound);
}

TEST(TextScan, KeywordsAndNumbers)
{
    std::string text = "1 0 obj << /Title (/Pages) /pages 4 0 R >> endobj /Pages";
    EXPECT_EQ(FindKeyword(text, 0, "/Pages"), text.find("/pages"));
    EXPECT_EQ(FindKeyword(text, 0, "/Count"), kNotFound);
    EXPECT_EQ(FindKeyword(text, text.find("endobj"), "/Pages"), kNotFound) << "stops at endobj";
    EXPECT_EQ(FindKeyword(text, text.find("endobj"), "/Pages", false), text.rfind("/Pages"));

    long long value = 0;
    std::size_t end = ReadNumber("/Length 1234.5 ", 0, &value);
    EXPECT_EQ(value, 1234);
    EXPECT_EQ(end, 14u);
    EXPECT_EQ(ReadNumber("none", 0, &value), kNotFound);
    EXPECT_EQ(SkipValue("12 0 R /Next", 0), 6u);
    EXPECT_EQ(SkipValue("12 /Next", 0), 2u);
    EXPECT_EQ(TokenEnd("abc/def", 0), 3u);
}

} // namespace
