// Whole-file record passes: each date field above 0 of every record moves
// one year on.
#include "bwps/record_passes.h"

#include <cstdint>
#include <cstring>

#include "bwps/catalogue.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "fx.h"
#include "recman.h"

namespace bwps {

// Only stores the file number, record length and key number; nothing is opened until Run.
RecordPass::RecordPass(int fileNumber, int recordLength, int keyNumber)
    : fileNumber_(fileNumber), recordLength_(recordLength), keyNumber_(keyNumber)
{
}

RecordPass::~RecordPass()
{
    // Leaves the open file set to key 0 again.
    if (file_.IsOpen())
        file_.SetKey(0);
}

bool RecordPass::SelectKey()
{
    file_.SetKey(keyNumber_);
    return true;
}

// Walks the file in the order of the chosen key and rewrites each record in place after
// ConvertRecord. Returns true only when the walk ends at end-of-file; status_ keeps the last
// status seen.
bool RecordPass::Run()
{
    record_.assign(static_cast<size_t>(recordLength_), 0);
    const bwps::Status opened = file_.Open(static_cast<FileNo>(fileNumber_));
    status_ = opened.status;
    if (!opened.Ok()) {
        opened.Report(1, 0);
        return false;
    }
    SelectKey();
    KeyBuffer key;
    // key carries the position from one read to the next and is handed to each B_UPDATE.
    status_ = file_.Get(B_GET_FIRST, key.bytes, record_.data(), recordLength_).status;
    while (status_ == 0) {
        ConvertRecord(record_.data());
        const int written = file_.Write(B_UPDATE, record_.data(), recordLength_, &key).status;
        if (written != 0) {
            // A record that cannot be written stops the pass: going on would
            // leave a file of which nobody knows which records moved.
            ReportRecordManagerError(written, 1, B_UPDATE, fileNumber_, 0);
            status_ = written;
            return false;
        }
        status_ = file_.Get(B_GET_NEXT, key.bytes, record_.data(), recordLength_).status;
    }
    // Any stop other than end-of-file is reported as a failed B_GET_NEXT, even one on the first
    // read.
    if (status_ != B_END_OF_FILE) {
        ReportRecordManagerError(status_, 1, B_GET_NEXT, fileNumber_, 0);
        return false;
    }
    return true;
}

DatePass::DatePass(int fileNumber, int recordLength, std::vector<int> offsets, int keyNumber)
    : RecordPass(fileNumber, recordLength, keyNumber), offsets_(std::move(offsets))
{
}

void DatePass::ConvertRecord(unsigned char* record)
{
    for (int offset : offsets_) {
        int32_t value = 0;
        std::memcpy(&value, record + offset, 4);
        // Each field is a 4-byte date. Zero and negative values are left as they are, so a zero
        // field stays zero.
        if (value > 0) {
            value = FxDateAddYears(value, 1);
            std::memcpy(record + offset, &value, 4);
        }
    }
}

}  // namespace bwps

namespace {

// 1 when the pass ran through to the end, else 0.
int RunDatePass(int file, int length, std::vector<int> offsets, int keyNumber = 0)
{
    bwps::DatePass pass(file, length, std::move(offsets), keyNumber);
    return pass.Run() ? 1 : 0;
}

}  // namespace

extern "C" {

int ConvertCustomerDates(void)
{
    // File 10 with 795-byte records and dates at 130 and 126. The passes below follow the same
    // pattern and walk key 0 unless one is given.
    return RunDatePass(10, 795, {130, 126});
}
int ConvertProductDates(void)
{
    return RunDatePass(20, 668, {286, 282});
}
int ConvertServiceDates(void)
{
    return RunDatePass(21, 196, {95});
}
// The date at 54 ends key 0: the walk follows the identifier (key 3).
int ConvertOpenItemDates(void)
{
    return RunDatePass(3, 123, {46, 50, 54}, 3);
}
int ConvertAssemblyHeaderDates(void)
{
    return RunDatePass(6, 70, {37, 41});
}
int ConvertProductActivityDates(void)
{
    return RunDatePass(63, 175, {31});
}
int ConvertOpenHeaderDates(void)
{
    return RunDatePass(70, 124, {52, 56, 60});
}

}  // extern "C"

BWPS_ORDINAL(6150, ConvertCustomerDates);
BWPS_ORDINAL(6151, ConvertProductDates);
BWPS_ORDINAL(6152, ConvertServiceDates);
BWPS_ORDINAL(6153, ConvertOpenItemDates);
BWPS_ORDINAL(6154, ConvertAssemblyHeaderDates);
BWPS_ORDINAL(6155, ConvertProductActivityDates);
BWPS_ORDINAL(6156, ConvertOpenHeaderDates);
