// Stored text (Windows-1252) to and from UTF-8, wide characters and the
// locale's set: every byte is written and read back as itself, a character
// the stored set lacks is refused by name, a mark is shown as a check mark.
#include <gtest/gtest.h>

#include <clocale>
#include <cwctype>
#include <string>

#include "csv_writer.h"
#include "text_encoding.h"

using namespace bwps::encoding;

namespace {

// Every byte from 1 to 255 (NUL ends a stored text).
std::string AllBytes()
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    return all;
}

}  // namespace

TEST(Encoding, StoredTextIsWrittenAsUtf8)
{
    struct Case {
        std::string stored, utf8;
    };
    const Case cases[] = {
        {"Caf\xE9 M\xFCller", "Café Müller"},
        {"Zo\xEB, \"the\" \x8Cuvre \x80", "Zoë, \"the\" Œuvre €"},
        {"\x91quoted\x92 \x85 \xA9 \xFF", "‘quoted’ … © ÿ"},
        {"\xFB", "û"},  // in a text 0xFB is a letter
        {"", ""},
        // the bytes without a character are the controls of their number
        {"a\x81z\x8D\x8F\x90\x9D", "a\xC2\x81z\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8FromStored(c.stored), c.utf8);
        std::string back, why;
        EXPECT_TRUE(StoredFromUtf8(c.utf8, back, &why)) << why;
        EXPECT_EQ(back, c.stored);
    }
}

// Every byte but the shown check mark, which is a display and never read.
TEST(Encoding, EveryByteComesBackAsItself)
{
    std::string all = AllBytes();
    all.erase(all.find(kShownCheckMark), 1);
    std::string back;
    ASSERT_TRUE(StoredFromUtf8(Utf8FromStored(all), back));
    EXPECT_EQ(back, all);
    std::wstring wide = WideFromStored(all);
    ASSERT_EQ(wide.size(), all.size());
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(StoredFromWide(wide[i]), static_cast<unsigned char>(all[i])) << i;
}

TEST(Encoding, TextTheStoredSetCannotHoldIsRefusedByName)
{
    struct Case {
        std::string utf8, says;
    };
    const Case cases[] = {
        {"Gy\xC5\x91r", "\"\xC5\x91\" (U+0151) is not a character the store's texts can hold"},
        {"Łódź", "\"Ł\" (U+0141) is not a character"},
        {"Shop ✓", "\"✓\" (U+2713) is not a character"},
        {"Ω", "\"Ω\" (U+03A9) is not a character"},
        {"\xE2\x9C\x97", "(U+2717)"},
        {"\xF0\x9F\x98\x80", "(U+1F600)"},
        {"Caf\xE9", "the value is not valid UTF-8"},       // Windows-1252, not UTF-8
        {"\xC0\xAF", "the value is not valid UTF-8"},      // overlong
        {"\xED\xA0\x80", "the value is not valid UTF-8"},  // a surrogate
        {"ab\xC3", "the value is not valid UTF-8"},        // cut short
    };
    for (const Case& c : cases) {
        std::string stored, why;
        EXPECT_FALSE(StoredFromUtf8(c.utf8, stored, &why)) << c.utf8;
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
    }
}

// A mark field's 0xFB (a letter, û, in a text) is shown as the check mark
// byte, which every conversion writes as a check mark; a check mark typed
// or read is refused, so the byte never comes from text.
TEST(Encoding, MarkFieldsShowACheckMark)
{
    EXPECT_EQ(ShownMark(kStoredCheckMark), kShownCheckMark);
    EXPECT_EQ(ShownMark(' '), ' ');
    const std::string shown = std::string(1, ShownMark(kStoredCheckMark)) + " Main store";
    EXPECT_EQ(Utf8FromStored(shown), "\xE2\x9C\x93 Main store");
    EXPECT_EQ(WideFromStored(shown), L"\u2713 Main store");
    EXPECT_EQ(LocalFromStored(shown), "\xE2\x9C\x93 Main store");
    std::string back;
    EXPECT_FALSE(StoredFromUtf8("\xE2\x9C\x93 Main store", back));
    EXPECT_FALSE(StoredFromLocal("\xE2\x9C\x93 Main store", back));
    EXPECT_EQ(StoredFromWide(L'\u2713'), -1);
}

// The case of every letter of the code page, judged by the C library's
// Unicode case of the same character: a letter whose other case the code
// page lacks (sharp s, micro sign) stays as it is.
TEST(Encoding, EveryLetterOfTheCodePageChangesCase)
{
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr)
        GTEST_SKIP() << "no C.UTF-8 locale";
    for (int b = 1; b < 256; ++b) {
        const auto c = static_cast<unsigned char>(b);
        if (c == static_cast<unsigned char>(kShownCheckMark))
            continue;
        const std::wstring wide = WideFromStored(std::string(1, static_cast<char>(c)));
        ASSERT_EQ(wide.size(), 1u);
        const int upper = StoredFromWide(static_cast<wchar_t>(std::towupper(wide[0])));
        const int lower = StoredFromWide(static_cast<wchar_t>(std::towlower(wide[0])));
        EXPECT_EQ(UpperStored(c), upper >= 0 ? upper : c) << "byte " << b;
        EXPECT_EQ(LowerStored(c), lower >= 0 ? lower : c) << "byte " << b;
    }
    std::setlocale(LC_CTYPE, before.c_str());
    struct Case {
        std::string text, upper;
    };
    const Case cases[] = {
        {"\351co1", "\311CO1"},                    // éco1
        {"m\374ller", "M\334LLER"},                // müller
        {"\377\232\236\234", "\237\212\216\214"},  // ÿ š ž œ
        {"\367\337\265", "\367\337\265"},          // ÷ ß µ stay
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UpperStored(c.text), c.upper);
        EXPECT_TRUE(SameIgnoringCase(c.text, c.upper));
        EXPECT_EQ(CompareIgnoringCase(c.text.c_str(), c.upper.c_str(), c.text.size()), 0);
    }
    EXPECT_FALSE(SameIgnoringCase("\xF7", "\xD7"));  // ÷ is not ×
    EXPECT_LT(CompareIgnoringCase("\351a", "\311B", 2), 0);
}

TEST(Encoding, WidthsCountCharacters)
{
    struct Case {
        std::string utf8;
        size_t length;
        size_t cut;
        std::string cutText;
    };
    const Case cases[] = {
        {"Café Müller", 11, 4, "Café"},
        {"ééé", 3, 2, "éé"},
        {"€uro", 4, 1, "€"},
        {"ab", 2, 5, "ab"},
        {"", 0, 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8Length(c.utf8), c.length) << c.utf8;
        EXPECT_EQ(Utf8Cut(c.utf8, c.cut), c.cutText) << c.utf8;
    }
}

// A field of so many bytes takes the whole characters that fit in it.
TEST(Encoding, ACutToBytesEndsAtACharacter)
{
    struct Case {
        std::string utf8;
        size_t characters, bytes;
        std::string cutText;
    };
    const Case cases[] = {
        {"Café", std::string::npos, 4, "Caf"},   // é takes bytes 4 and 5
        {"Café", std::string::npos, 5, "Café"},  // all of it
        {"€uro", std::string::npos, 2, ""},      // € takes three bytes
        {"€uro", std::string::npos, 3, "€"},
        {"ééé", 2, 6, "éé"},  // the fewer characters
        {"ééé", 3, 5, "éé"},  // the fewer bytes
        {"ab", 5, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8Cut(c.utf8, c.characters, c.bytes), c.cutText)
            << c.utf8 << " " << c.characters << " " << c.bytes;
}

TEST(Encoding, TypedCharactersBecomeTheirStoredByte)
{
    struct Case {
        wchar_t typed;
        int stored;
    };
    const Case cases[] = {{L'a', 'a'},       {L'\u00E9', 0xE9}, {L'\u20AC', 0x80},
                          {L'\u0152', 0x8C}, {L'\u0151', -1},   {L'\u2717', -1}};
    for (const Case& c : cases)
        EXPECT_EQ(StoredFromWide(c.typed), c.stored) << static_cast<int>(c.typed);
    EXPECT_EQ(Utf8FromWide(L'\u0151'), "\xC5\x91");
}

// The "C" locale names plain ASCII: arguments and output are UTF-8 then.
TEST(Encoding, PlainAsciiLocaleMeansUtf8)
{
    EXPECT_EQ(LocalCharset(), "UTF-8");
    EXPECT_EQ(LocalFromStored("Caf\xE9"), "Café");
    std::string stored;
    ASSERT_TRUE(StoredFromLocal("Café", stored));
    EXPECT_EQ(stored, "Caf\xE9");
}

// A record of stored values with a UTF-8 value among them: the stored text
// on each side of it is converted once, in its place.
TEST(Encoding, ARecordTakesAUtf8ValueBetweenStoredValues)
{
    struct Case {
        const char* what;
        bwps::csv::Row row;
        std::string utf8;
    };
    using bwps::csv::Row;
    const Case cases[] = {
        {"between accented texts", Row().Text("Caf\xE9").Utf8Value("\xE2\x90\x81").Text("Cr\xE8me"),
         "\"Café\",\xE2\x90\x81,\"Crème\"\r\n"},
        {"first and last", Row().Utf8Value("\xE2\x90\x89").Value("\xE9").Utf8Value("\xE2\x90\xA1"),
         "\xE2\x90\x89,é,\xE2\x90\xA1\r\n"},
        {"with a separator inside", Row(';').Value("a").Utf8Value("x;y"), "a;\"x;y\"\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.row.Utf8(), c.utf8) << c.what;
}

// A name an earlier build may have kept in the stored set is read by one
// rule: valid UTF-8 as it is, anything else as Windows-1252; so a name read
// back twice is the same name, never converted again.
TEST(Encoding, AKeptNameIsReadAsUtf8OnlyWhenItIsUtf8)
{
    struct Case {
        std::string kept, utf8;
        bool valid;
    };
    const Case cases[] = {
        {"/data/Boulangerie Zo\xC3\xAB", "/data/Boulangerie Zo\xC3\xAB", true},
        {"/data/Boulangerie Zo\xEB", "/data/Boulangerie Zo\xC3\xAB", false},
        {"\xC9"
         "CO1.CST",
         "\xC3\x89"
         "CO1.CST",
         false},  // a note named from a stored code
        {"Sich \xC3\xA9", "Sich \xC3\xA9", true},
        {"plain", "plain", true},
        {"", "", true},
        // not UTF-8: a lone lead byte, an overlong form, a surrogate
        {"a\xC3", "a\xC3\x83", false},
        {"\xC0\xAF", "\xC3\x80\xC2\xAF", false},
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC", false},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsUtf8(c.kept), c.valid) << c.kept;
        EXPECT_EQ(Utf8FromKept(c.kept), c.utf8) << c.kept;
        EXPECT_EQ(Utf8FromKept(Utf8FromKept(c.kept)), c.utf8) << c.kept;
    }
}
