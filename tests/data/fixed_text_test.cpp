/*
 * Checks the fixed-width text helpers in bwps::text against tables of cases. Reading a field stops
 * at its first NUL or at its width, and the trims strip blanks and NULs. Put and Fill write text
 * into a field, and Same compares two fields. Each case is run through both the explicit-width
 * overload and the array overload, so the two must agree.
 */
#include "bwps/fixed_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

namespace text = bwps::text;

// A field of eight bytes from its stored bytes (written in full, NULs and
// what follows them included).
struct Field8 {
    char bytes[8];
};

// The case tables keep their bytes in char[9], and a list of eight initialisers leaves the ninth
// zero; only the first eight bytes are copied into the field.
Field8 Stored(const char (&bytes)[9])
{
    Field8 f;
    std::memcpy(f.bytes, bytes, sizeof f.bytes);
    return f;
}

TEST(FixedTextTest, ReadsAFieldUpToItsNulOrItsWidth)
{
    struct Case {
        const char* name;
        char stored[9];
        std::string field, trimRight, trim;
    };
    // The "leading blanks" case works like this: the NUL at index 4 ends the field at "  X ",
    // TrimRight drops the trailing blank to give "  X", and Trim also drops the leading blanks to
    // give "X". The JJJ after the NUL is never read.
    const Case cases[] = {
        {"NUL-padded", {'A', 'B', 'C', 0, 0, 0, 0, 0}, "ABC", "ABC", "ABC"},
        {"blank-padded with a NUL", {'A', 'B', ' ', ' ', ' ', ' ', ' ', 0}, "AB     ", "AB", "AB"},
        {"leading blanks", {' ', ' ', 'X', ' ', 0, 'J', 'J', 'J'}, "  X ", "  X", "X"},
        {"full width without a NUL",
         {'1', '2', '3', '4', '5', '6', '7', '8'},
         "12345678",
         "12345678",
         "12345678"},
        {"bytes after the NUL ignored", {'Q', 0, 'Z', 'Z', 'Z', 'Z', 'Z', 'Z'}, "Q", "Q", "Q"},
        {"empty", {0, 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z'}, "", "", ""},
        {"all blanks", {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}, "        ", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Field8 f = Stored(c.stored);
        EXPECT_EQ(text::FieldText(f.bytes, sizeof f.bytes), c.field);
        // Without a width, the width comes from the array type, 8 here, so the result must match
        // the explicit-width call above.
        EXPECT_EQ(text::FieldText(f.bytes), c.field);
        EXPECT_EQ(text::FieldTrimRight(f.bytes, sizeof f.bytes), c.trimRight);
        EXPECT_EQ(text::FieldTrimRight(f.bytes), c.trimRight);
        EXPECT_EQ(text::FieldTrim(f.bytes, sizeof f.bytes), c.trim);
        EXPECT_EQ(text::FieldTrim(f.bytes), c.trim);
    }
}

TEST(FixedTextTest, TrimsBlanksAndTrailingNulsOrWhiteSpace)
{
    struct Case {
        std::string in, trimRight, trim, trimSpace;
    };
    // Trim and TrimRight strip blanks and trailing NULs but keep tabs, CR and LF. TrimSpace strips
    // those whitespace characters but keeps NULs, so "AB \0\0" comes back unchanged from it.
    const Case cases[] = {
        {"", "", "", ""},
        {"   ", "", "", ""},
        {"  A B  ", "  A B", "A B", "A B"},
        {std::string("AB \0\0", 5), "AB", "AB", std::string("AB \0\0", 5)},
        {"\tA\r\n", "\tA\r\n", "\tA\r\n", "A"},
        {" \t x \t ", " \t x \t", "\t x \t", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(text::TrimRight(c.in), c.trimRight);
        EXPECT_EQ(text::Trim(c.in), c.trim);
        EXPECT_EQ(text::TrimSpace(c.in), c.trimSpace);
    }
    // The typed null pointer selects the pointer overloads, which must give an empty string.
    const char* none = nullptr;
    EXPECT_EQ(text::Trim(none), "");
    EXPECT_EQ(text::TrimRight(none), "");
}

TEST(FixedTextTest, PutCutsToTheWidthLessTheNulAndPadsTheRest)
{
    struct Case {
        const char* name;
        std::string text;
        char pad;
        char stored[9];
    };
    // Put writes at most width-1 = 7 bytes of text and always ends the field with a NUL. So
    // "123456789" is stored as "1234567" and a NUL, and blank padding still leaves the last byte
    // NUL.
    const Case cases[] = {
        {"short, NUL-padded", "AB", '\0', {'A', 'B', 0, 0, 0, 0, 0, 0}},
        {"short, blank-padded", "AB", ' ', {'A', 'B', ' ', ' ', ' ', ' ', ' ', 0}},
        {"exactly width-1", "1234567", '\0', {'1', '2', '3', '4', '5', '6', '7', 0}},
        {"longer than the field", "123456789", ' ', {'1', '2', '3', '4', '5', '6', '7', 0}},
        {"empty, blank-padded", "", ' ', {' ', ' ', ' ', ' ', ' ', ' ', ' ', 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Field8 f;
        // Refilling with 'J' before each call makes any byte that Put skips show up in the
        // comparison.
        std::memset(f.bytes, 'J', sizeof f.bytes);
        text::Put(f.bytes, c.text, c.pad);
        EXPECT_EQ(std::string(f.bytes, 8), std::string(c.stored, 8));
        std::memset(f.bytes, 'J', sizeof f.bytes);
        text::Put(f.bytes, sizeof f.bytes, c.text.c_str(), c.pad);
        EXPECT_EQ(std::string(f.bytes, 8), std::string(c.stored, 8));
    }
}

TEST(FixedTextTest, PutOfANullTextClearsTheField)
{
    char field[4] = {'J', 'J', 'J', 'J'};
    const char* none = nullptr;
    // A null text must leave every byte of the field zero.
    text::Put(field, none);
    EXPECT_EQ(std::string(field, 4), std::string(4, '\0'));
}

TEST(FixedTextTest, FillWritesTheWholeWidthWithoutANul)
{
    struct Case {
        std::string text;
        char pad;
        std::string stored;
    };
    // Fill uses the whole width of 6 with no NUL, so "ABCDEFGH" is cut to "ABCDEF".
    const Case cases[] = {
        {"AB", ' ', "AB    "},
        {"AB", '\0', std::string("AB\0\0\0\0", 6)},
        {"ABCDEF", ' ', "ABCDEF"},
        {"ABCDEFGH", ' ', "ABCDEF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char field[7] = {'J', 'J', 'J', 'J', 'J', 'J', 'J'};
        text::Fill(field, 6, c.text, c.pad);
        EXPECT_EQ(std::string(field, 6), c.stored);
        // The seventh byte stays 'J' only if Fill kept within the width it was given.
        EXPECT_EQ(field[6], 'J') << "written past the width";
    }
    char field[4] = {'J', 'J', 'J', 'J'};
    const char* none = nullptr;
    // With a null text and blank padding, the three bytes of the width become blanks and the
    // fourth byte is left as it was.
    text::Fill(field, 3, none, ' ');
    EXPECT_EQ(std::string(field, 4), "   J");
}

TEST(FixedTextTest, SameComparesTextsUpToTheirNuls)
{
    struct Case {
        char a[5], b[5];
        bool same;
    };
    // Same compares only up to the first NUL, and at most 5 bytes. Bytes after a NUL are ignored,
    // so two empty texts match whatever follows. "AB" and "AB " differ.
    const Case cases[] = {
        {{'A', 'B', 0, 'X', 'X'}, {'A', 'B', 0, 'Y', 'Y'}, true},
        {{'A', 'B', 'C', 'D', 'E'}, {'A', 'B', 'C', 'D', 'E'}, true},
        {{'A', 'B', 0, 0, 0}, {'A', 'B', ' ', 0, 0}, false},
        {{'A', 'B', 0, 0, 0}, {'A', 'C', 0, 0, 0}, false},
        {{0, 0, 0, 0, 0}, {0, 'Q', 0, 0, 0}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text::Same(c.a, c.b, 5), c.same)
            << std::string(c.a, 5) << "|" << std::string(c.b, 5);
}

}  // namespace
