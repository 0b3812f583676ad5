#include "base/rtf_to_text.h"

#include <gtest/gtest.h>

using base::rtf_to_plain_text;

namespace {

struct RtfCase {
    const char* name;
    const char* rtf;   // UTF-8 source text
    const char* text;  // expected plain text, UTF-8
};

}  // namespace

TEST(RtfToPlainText, Table)
{
    const RtfCase cases[] = {
        {"font table dropped, par splits", "{\\rtf1{\\fonttbl{\\f0 Arial;}}Hello\\par World}", "Hello\nWorld"},
        {"star group with unknown word dropped", "{\\rtf1 A{\\*\\unknownword secret {nested}}B}", "AB"},
        {"destination group dropped whole", "{\\rtf1 A{\\info{\\title T}{\\author X}}B}", "AB"},
        {"star outside any group drops the rest", "Keep\\*drop all of this", "Keep"},
        {"colour table and stylesheet", "{\\colortbl;\\red0\\green0\\blue0;}{\\stylesheet{\\s0 Normal;}}Text", "Text"},
        {"unicode escapes skip their fallback", "\\u8220?quoted\\u8221?",
         "\xE2\x80\x9C"
         "quoted"
         "\xE2\x80\x9D"},
        {"uc 2 skips two fallback letters", "{\\uc2\\u233 abcd}",
         "\xC3\xA9"
         "cd"},
        {"uc 0 skips nothing", "{\\uc0\\u233 abc}",
         "\xC3\xA9"
         "abc"},
        {"negative uc counts as 0", "{\\uc-3\\u233 abc}",
         "\xC3\xA9"
         "abc"},
        {"closing brace cancels a pending skip", "{\\uc3\\u233}xyz",
         "\xC3\xA9"
         "xyz"},
        {"negative u adds 65536", "\\u-3913?", "\xEF\x82\xB7"},
        {"surrogate pair from two u escapes", "\\u-10179?\\u-8704?", "\xF0\x9F\x98\x80"},
        {"hex escapes in Windows-1252", "caf\\'e9 \\'93q\\'94 \\'80 \\'85",
         "caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D \xE2\x82\xAC \xE2\x80\xA6"},
        {"undefined and invalid hex give nothing", "a\\'81b\\'zzc", "abc"},
        {"hex escape counts as one skipped character", "{\\uc1\\u233\\'e9x}", "\xC3\xA9x"},
        {"escaped literals", "a\\\\b\\{c\\}d", "a\\b{c}d"},
        {"unmatched closing braces ignored", "}a}b", "ab"},
        {"special words", "a\\tab b\\emdash c\\endash d\\bullet e\\lquote f\\rquote g\\ldblquote h\\rdblquote",
         "a\tb\xE2\x80\x94"
         "c\xE2\x80\x93"
         "d\xE2\x80\xA2"
         "e\xE2\x80\x98"
         "f\xE2\x80\x99"
         "g\xE2\x80\x9C"
         "h\xE2\x80\x9D"},
        {"line word", "one\\line two", "one\ntwo"},
        {"source line break after par gives an empty line", "first\\par\nsecond", "first\n\nsecond"},
        {"source line break inside a paragraph breaks the line", "first half\nsecond half", "first half\nsecond half"},
        {"blank runs collapse to one", "A\\par\\par\\par\\par B", "A\n\nB"},
        {"leading and trailing pars vanish", "\\par\\par Text\\par\\par", "Text"},
        {"tab-only line counts as empty", "A\\par\\tab\\par\\par B", "A\n\nB"},
        {"trailing blanks stripped per line", "A   \\par B", "A\nB"},
        {"empty input", "", ""},
        {"lone backslash at the end", "abc\\", "abc"},
        {"hex escape cut short is text", "x\\'4", "x'4"},
        {"control symbols as text", "a\\~b\\_c\\:d", "a~b_c:d"},
        {"backslash hyphen outputs nothing", "a\\-b", "ab"},
        {"word without its number has no effect", "\\u?x", "?x"},
        {"one space after a control word is eaten", "\\b bold\\b0  plain", "bold plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rtf_to_plain_text(QString::fromUtf8(c.rtf)).toStdString(), std::string(c.text));
    }
}

TEST(RtfToPlainText, UnicodeOutOfRangeFails)
{
    EXPECT_THROW(rtf_to_plain_text("\\u1114112?"), base::RtfConversionError);
    EXPECT_THROW(rtf_to_plain_text("\\u-65537?"), base::RtfConversionError);
    EXPECT_NO_THROW(rtf_to_plain_text("\\u1114111?"));
    EXPECT_NO_THROW(rtf_to_plain_text("\\u-65536?"));
}

TEST(RtfToPlainText, Windows1252Decoding)
{
    const QByteArray bytes("\x80\x81\x8d\x8f\x90\x9d\x9f\xe9\x41", 9);
    EXPECT_EQ(base::decode_windows_1252(bytes), QString::fromUtf8("\xE2\x82\xAC\xC5\xB8\xC3\xA9"
                                                                  "A"));
    EXPECT_FALSE(base::decode_windows_1252_byte(0x90).has_value());
    EXPECT_EQ(base::decode_windows_1252_byte(0x99), char32_t(0x2122));
    EXPECT_EQ(base::decode_windows_1252_byte(0xA0), char32_t(0xA0));
}
