#include <gtest/gtest.h>

#include "common/json.h"

using zindo::common::JsonValue;
using zindo::common::parseLenientJson;

TEST(LenientJson, ReadsTheFormsCommandsUse) {
    struct Case {
        const char* text;
        const char* key;
        const char* expectText;  // value read as text
    } cases[] = {
        {R"({"mt":22, "SN":2, "play":"Attract"})", "play", "Attract"},
        {R"({'mt':22, 'play':'single quoted'})", "play", "single quoted"},
        {R"({"mt":402,"SN":0,"ns":boom.wav,"sX":1})", "ns", "boom.wav"},
        {R"({"mt":402,"ns":  two words   ,"sX":1})", "ns", "two words"},
        {R"({"mt":1, "root": last word  })", "root", "last word"},
        // An unquoted value ends at "," or "}"; "]" ends it only inside an array.
        {R"({"mt":402,"ns":fx]1.wav,"sX":1})", "ns", "fx]1.wav"},
        {R"({"ns":a] })", "ns", "a]"},
        {"{\"a\":\"x\\by\\fz\\n\\r\\t\"}", "a", "x\by\fz\n\r\t"},
        {R"({"a":"\u0041\x42\q\a\\\""})", "a", "ABqa\\\""},
        {"// leading comment\n{\"a\":/* inside */\"v\" // trailing\n}", "a", "v"},
        {R"({"a":5})", "a", "5"},
        // A doubled quote inside a quoted text is one quote, at either end or alone.
        {R"({"c":"12"" RULER"})", "c", "12\" RULER"},
        {R"({"c":"""Att""ract""", "d":1})", "c", "\"Att\"ract\""},
        {R"({"c":""""})", "c", "\""},
        {R"({"c":"", "d":""})", "c", ""},
        {R"({'c':'it''s'})", "c", "it's"},
        {R"({"c":"a'b"})", "c", "a'b"},
    };
    for (const auto& c : cases) {
        const auto v = parseLenientJson(QString::fromUtf8(c.text));
        ASSERT_TRUE(v.has_value()) << c.text;
        const auto t = v->getText(QString::fromLatin1(c.key));
        ASSERT_TRUE(t.has_value()) << c.text;
        EXPECT_EQ(t->toStdString(), std::string(c.expectText)) << c.text;
    }
}

TEST(LenientJson, UnquotedWordsInsideArraysEndAtTheBracket) {
    const auto w = parseLenientJson(QStringLiteral(R"({"l":[a b ,c], "o":[{"k":v]w}]})"));
    ASSERT_TRUE(w.has_value());
    const JsonValue* l = w->find(QStringLiteral("l"));
    ASSERT_TRUE(l);
    ASSERT_EQ(l->items().size(), 2u);
    EXPECT_EQ(l->items()[0].asText(), QStringLiteral("a b"));
    EXPECT_EQ(l->items()[1].asText(), QStringLiteral("c"));
    const JsonValue* o = w->find(QStringLiteral("o"));
    ASSERT_TRUE(o && o->items().size() == 1u);
    EXPECT_EQ(o->items()[0].getText(QStringLiteral("k")), QStringLiteral("v]w"));
}

TEST(LenientJson, UnreadableTexts) {
    const char* bad[] = {
        "",
        "{",
        "{\"a\":\"\\x4g\"}",   // bad hex escape makes the whole text unreadable
        "{\"a\":\"\\u12\"}",
        "{\"a\":\"unterminated}",
        "{\"a\" 1}",
        "{\"a\":1} trailing",
        "{\"a\":\"x\" \"y\"}",  // two texts side by side are not a doubled quote
        "{\"a\":\"x\"\"}",       // a doubled quote does not end the text
    };
    for (const char* t : bad) EXPECT_FALSE(parseLenientJson(QString::fromUtf8(t)).has_value()) << t;
    // Deep nesting is refused instead of exhausting the stack.
    EXPECT_FALSE(parseLenientJson(QString(100000, u'[')).has_value());
}

TEST(LenientJson, IntegersAreSigned64BitAndKeysCaseSensitive) {
    const auto v = parseLenientJson(QStringLiteral(R"({"mt":4294967297,"Vol":-5,"big":9223372036854775807,"vol":7})"));
    ASSERT_TRUE(v);
    EXPECT_EQ(*v->getInt64(QStringLiteral("mt")), 4294967297LL);
    EXPECT_EQ(*v->getInt(QStringLiteral("mt")), 1);  // used as 32-bit: the low bits
    EXPECT_EQ(*v->getInt(QStringLiteral("Vol")), -5);
    EXPECT_EQ(*v->getInt(QStringLiteral("vol")), 7);
    EXPECT_EQ(*v->getInt64(QStringLiteral("big")), INT64_MAX);
    EXPECT_FALSE(v->getInt(QStringLiteral("VOL")).has_value());  // missing, not 0
    EXPECT_TRUE(v->has(QStringLiteral("Vol")));
}
