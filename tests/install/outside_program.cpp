// A program of another project, built against the installed libraries:
// opens the company in its argument and prints the code of its first tender,
// converted from the stored character set.
#include <cstdio>

#include <bwps/fixed_text.h>
#include <bwps/records/tenders.h>
#include <bwps/session.h>
#include <bwps/table.h>
#include <text_encoding.h>

int main(int argc, char** argv)
{
    if (argc != 2 || !BWPSStartSession(nullptr, argv[1]))
        return 2;
    bwps::Table tenders;
    bwps::KeyBuffer key;
    TagTender tender{};
    const bool read =
        tenders.Open(bwps::FileNo::Tenders).Ok() && tenders.Get(B_GET_FIRST, key, tender).Ok();
    if (read)
        std::printf(
            "first tender: %s\n",
            bwps::encoding::Utf8FromStored(bwps::text::FieldTrim(tender.Code, sizeof tender.Code))
                .c_str());
    tenders.Close();
    BWPSStopSession();
    return read ? 0 : 1;
}
