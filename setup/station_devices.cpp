// Station devices (the cash-drawer file, the customer display port) and the
// register detail source: the lines of one sale, read either from the
// sales-detail file BPOSINDT.DB or from the register's own flat file.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include <bwps/message_names.h>
#include "bwps/catalogue.h"
#include "bwps/files.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/records/sales.h"
#include "bwps/stations.h"
#include "bwps/table.h"
#include "fx.h"
#include "recman.h"
#include "session/data/key_file.h"
#include "text_encoding.h"

using bwps::FileNo;
using bwps::No;

namespace {

using bwps::KeyBuffer;
using bwps::Status;
using bwps::Table;

// Each line of a sale is one sales-detail record, so the register file is read in blocks of
// exactly this size.
constexpr int kLineLength = sizeof(TagSalesDetail);
constexpr int kRegisterNameLength = sizeof(RegisterRecord::Name);

// The sales header of a caller's buffer.
TagSalesHdr HeaderOf(const void* salesHeader)
{
    TagSalesHdr header;
    std::memcpy(&header, salesHeader, sizeof header);
    return header;
}

// The register's name: "REG" and the number.
std::string RegisterName(int registerNumber)
{
    // The prefix buffer starts zeroed, so an empty prefix leaves only the digits; for example,
    // prefix "REG" and register 3 give "REG3" before FxTrimText runs.
    char prefix[16] = {};
    GetDefaultRegisterPrefix(prefix);
    char name[32];
    std::snprintf(name, sizeof name, "%s%d", prefix, registerNumber);
    FxTrimText(5, name);
    return name;
}

// Enters the register in BPOSREGS.DB when it is not there yet.
void EnterRegister(int registerNumber)
{
    Table registers;
    Status s = registers.Open(FileNo::Registers);
    if (!s.Ok())
        return s.Report();
    RegisterRecord record{};
    KeyBuffer key;
    const std::string name = RegisterName(registerNumber);
    // The key is the name padded with spaces to the field width and upper-cased as stored, so the
    // lookup matches the stored form of the name.
    std::memset(key.bytes, ' ', kRegisterNameLength);
    for (std::size_t i = 0; i < name.size() && i < kRegisterNameLength; ++i)
        key.bytes[i] = bwps::encoding::UpperStored(static_cast<unsigned char>(name[i]));
    // Only a missing key leads to an insert; a found record or any other read status falls through
    // to Report.
    s = registers.Get(B_GET_EQUAL, key, record);
    if (s.Is(B_KEY_NOT_FOUND)) {
        std::memset(&record, 0, sizeof record);
        std::memcpy(record.Name, key.bytes, kRegisterNameLength);
        s = registers.Insert(record, &key);
        // A duplicate key on insert returns quietly instead of being reported.
        if (s.Is(B_DUPLICATE_KEY))
            return;
    }
    // Reached after a found record, after a read error other than a missing key, or after an
    // insert that did not hit a duplicate key.
    s.Report();
}

// A line of the register file. The end of the file after a whole line is
// the end of the lines; a file that ends inside a line, or before the first
// line its sale points at, is cut short: an I/O error, never an end.
int ReadRegisterLine(InvDetailSource* source, short op)
{
    if (source->fd < 0)
        return B_FILE_NOT_OPEN;
    // op % 100 strips any hundreds added to the operation, so an op of 100 + B_GET_EQUAL is
    // handled as B_GET_EQUAL.
    const int base = op % 100;
    // A get-equal or get-greater-or-equal starts the sale by seeking to the header's first-line
    // offset; any other op reads on from the current position.
    const bool first = base == B_GET_EQUAL || base == B_GET_GE;
    if (first) {
        const int32_t offset = HeaderOf(source->header).FirstLineOffset;
        // A negative offset is never sought to and returns B_IO_ERROR.
        if (offset < 0 || FxFileSeek(source->fd, offset, 0) < 0)
            return B_IO_ERROR;
    }
    int got = 0;
    if (FxFileRead(source->fd, source->line, kLineLength, &got) != 0)
        return B_IO_ERROR;
    if (got == kLineLength)
        return B_OK;
    // Example: with three lines after the offset, reads one to three return B_OK and the fourth,
    // which gets 0 bytes, returns B_END_OF_FILE; had the first read got 0 bytes, it would be
    // B_IO_ERROR.
    return got == 0 && !first ? B_END_OF_FILE : B_IO_ERROR;
}

// Reads a sales-detail line through the handle the source already holds, keyed by the header's
// invoice number. The raw status is returned, and it is reported only when asked and it is neither
// OK nor end of file.
int ReadDataFileLine(InvDetailSource* source, short op, bool report)
{
    char key[255] = {};
    const TagSalesHdr header = HeaderOf(source->header);
    // The invoice number is copied up to its first NUL or its field width, whichever comes first;
    // the rest of the 255-byte key stays zero.
    std::memcpy(key, header.InvoiceNo, strnlen(header.InvoiceNo, sizeof header.InvoiceNo));
    // Uses the source's open handle rather than opening the file again.
    const int status = bwps::Table::Lent(FileNo::SalesDetail, static_cast<uint16_t>(source->handle))
                           .Get(op, key, source->line, 0)
                           .status;
    if (report && status != 0 && status != B_END_OF_FILE)
        Status{status, op % 100, FileNo::SalesDetail}.Report();
    return status;
}

}  // namespace

extern "C" {

// ---- cash-drawer file ----

BWPS_EXPORT int CreateStationFiles(void)
{
    // Returns 1 when the cash-drawer file already exists or was created and seeded, and 0 on any
    // failure.
    char path[FOLDER_BUFFER_SIZE];
    JoinCompanyFilePath(path, GetBasePath(), GetDataFileName(No(FileNo::CashRegisters)));
    if (FileExistsAt(path))
        return 1;

    // Creates the file from its key-file definition; a non-zero status returns 0 without a report
    // here.
    int status = bwps::catalogue::CreateFromKeyFile(No(FileNo::CashRegisters), GetBasePath());
    if (status != 0)
        return 0;

    Table drawers;
    Status s = drawers.OpenPath(FileNo::CashRegisters, path);
    if (!s.Ok()) {
        s.Report();
        return 0;
    }
    // The seed record is register 1 on drawer port 0 with first drawer code 7, and its display set
    // to the cleared device defaults.
    CashRegisterRecord seed;
    std::memset(&seed, 0, sizeof seed);
    seed.registerNumber = 1;
    seed.drawerPort = 0;
    seed.drawerCodes[0] = 7;
    ClearDeviceSettings(&seed.display);
    KeyBuffer key;
    s = drawers.Insert(seed, &key);
    // Report is called on the insert status whether or not the insert failed.
    s.Report();
    return s.Ok() ? 1 : 0;
}

// ---- device settings and ports ----

BWPS_EXPORT int ClearDeviceSettings(DeviceSettings* settings)
{
    // Zeroes the whole block and then sets port code 1, which the port functions below treat as
    // needing no I/O. DeviceSerialInitByte later ORs the speed, data, stop and parity values into
    // one byte.
    std::memset(settings, 0, sizeof *settings);
    settings->portCode = 1;
    settings->speedCode = 0xE0;
    settings->dataBits = 3;
    settings->stopBits = 0;
    settings->parity = 0;
    settings->flag = 'N';
    settings->initCodes[0] = 31;
    settings->secondCodes[0] = 19;
    settings->thirdCodes[0] = 20;
    settings->cursorCommand = 16;
    return 0;
}

BWPS_EXPORT int MapPortCode(int portCode, int* serial)
{
    // Codes 2-4 map to parallel indexes 0-2 and codes 5-7 to serial indexes 0-2; any other code,
    // including 1, gives -1 and not serial. For example, code 6 gives index 1 with *serial set to
    // 1.
    int index = -1;
    bool isSerial = false;
    if (portCode >= 2 && portCode <= 4) {
        index = portCode - 2;
    } else if (portCode >= 5 && portCode <= 7) {
        index = portCode - 5;
        isSerial = true;
    }
    // serial may be null when only the index is wanted.
    if (serial != nullptr)
        *serial = isSerial ? 1 : 0;
    return index;
}

BWPS_EXPORT int DeviceSerialInitByte(const DeviceSettings* settings)
{
    // With the cleared defaults, speed 0xE0, data bits 3, stop 0 and parity 0 give 0xE3.
    return (settings->speedCode | settings->dataBits | settings->stopBits | settings->parity) &
           0xFF;
}

BWPS_EXPORT int DeviceDisplayPosition(int row, int column)
{
    // Rows and columns are 1-based on a 20-column display: row 2, column 5 gives (2-1)*20 + 5 - 1
    // = 24.
    return (row - 1) * 20 + column - 1;
}

BWPS_EXPORT int OpenDevicePort(DeviceSettings* settings)
{
    // Port code 1 needs no opening and counts as success.
    if (settings->portCode == 1)
        return 1;
    int serial = 0;
    const int index = MapPortCode(settings->portCode, &serial);
    // An unmapped code is reset to 1, so later calls skip the device, and it still counts as
    // success.
    if (index < 0) {
        settings->portCode = 1;
        return 1;
    }
    // A parallel port is only checked for readiness here; if it is not ready, the device is
    // switched to code 1 and a message is shown.
    if (!serial) {
        if (!FxParallelReady(index)) {
            settings->portCode = 1;
            ShowMessage(bwps::msg::kPrinterPortIsNotReady, 1);
            return 0;
        }
        return 1;
    }
    // A serial port is opened with the init byte and sent the whole initCodes array, zeros
    // included; if either step fails, the device is switched to code 1.
    if (FxSerialOpen(index, DeviceSerialInitByte(settings)) != 0 ||
        FxSerialWrite(index, reinterpret_cast<const char*>(settings->initCodes),
                      sizeof settings->initCodes) != 0) {
        settings->portCode = 1;
        ShowMessage(bwps::msg::kSerialPortOfDeviceCouldNot, 1);
        return 0;
    }
    return 1;
}

BWPS_EXPORT int CloseDevicePort(DeviceSettings* settings)
{
    if (settings->portCode == 1)
        return 1;
    int serial = 0;
    const int index = MapPortCode(settings->portCode, &serial);
    // A parallel port holds no open handle between writes (each write
    // opens and closes its own), so only a serial port is closed here.
    if (index < 0)
        settings->portCode = 1;
    else if (serial)
        FxSerialClose(index);
    // Returns 1 in every case, including an unmapped code.
    return 1;
}

BWPS_EXPORT int StationDevicePortIo(DeviceSettings* settings, int row, int column, const char* text)
{
    int serial = 0;
    const int index = MapPortCode(settings->portCode, &serial);
    // An unmapped port code, 1 included, is a success that sends nothing.
    if (index < 0)
        return 1;
    const int position = DeviceDisplayPosition(row, column);
    // A null text sends only the positioning.
    const int length = text != nullptr ? static_cast<int>(std::strlen(text)) : 0;
    if (!serial) {
        int handle = -1;
        // The parallel port is opened for this one write, and the handle is closed on every path
        // below.
        if (FxParallelOpen(1, index, &handle, 0) != 0)
            return 0;
        if (!FxParallelReady(index)) {
            FxFileClose(handle);
            return 0;
        }
        // The cursor command and the display position go to the port as a control block ahead of
        // the text.
        const int32_t block[3] = {settings->cursorCommand, position, 0};
        FxParallelControl(index, 5, block, 0);
        int written = 0;
        if (length > 0)
            FxFileWrite(handle, text, length, &written);
        FxFileClose(handle);
        // With no text, written and length are both 0, so the call still returns 1.
        return written == length;
    }
    // Serial: the positioning command and the position, one byte each,
    // ahead of the text.
    const char command[2] = {static_cast<char>(settings->cursorCommand),
                             static_cast<char>(position)};
    // Each serial write must return 0; an empty text skips the second write.
    if (FxSerialWrite(index, command, sizeof command) != 0)
        return 0;
    return length == 0 || FxSerialWrite(index, text, length) == 0;
}

// Sends the init codes, then text1 followed by "\n\r", then text2 after trimming. Returns 1 on
// success or when there is no mapped port, and 0 after a failed open, readiness check or write.
BWPS_EXPORT int ConfigureDevicePort(DeviceSettings* settings, const char* text1, const char* text2)
{
    int serial = 0;
    const int index = MapPortCode(settings->portCode, &serial);
    if (index < 0)
        return 1;
    int handle = -1;
    if (!serial) {
        if (FxParallelOpen(1, index, &handle, 0) != 0)
            return 0;
        if (!FxParallelReady(index)) {
            FxFileClose(handle);
            return 0;
        }
        // The port takes a three-word command block: the ten bytes of the
        // sequence as stored, zero-padded.
        int32_t block[3] = {};
        std::memcpy(block, settings->initCodes, sizeof settings->initCodes);
        FxParallelControl(index, 5, block, 0);
    } else if (FxSerialWrite(index, reinterpret_cast<const char*>(settings->initCodes),
                             sizeof settings->initCodes) != 0) {
        return 0;
    }
    // send counts a zero length as done; on a parallel port every byte must be written, on a
    // serial port the write must return 0.
    auto send = [&](const char* bytes, int length) {
        if (length == 0)
            return true;
        if (!serial) {
            int written = 0;
            return FxFileWrite(handle, bytes, length, &written) == 0 && written == length;
        }
        return FxSerialWrite(index, bytes, length) == 0;
    };
    bool ok = true;
    if (text1 != nullptr) {
        ok = send(text1, static_cast<int>(std::strlen(text1))) && send("\n\r", 2);
    }
    // text2 is skipped once text1 has failed.
    if (ok && text2 != nullptr) {
        // text2 is copied into a 256-byte buffer, cut at 255 characters, so FxTrimText works on
        // the copy and not on the caller's string.
        char line[256] = {};
        std::strncpy(line, text2, sizeof line - 1);
        FxTrimText(4, line);
        ok = send(line, static_cast<int>(std::strlen(line)));
    }
    // The parallel handle opened above is closed whether the sends succeeded or not.
    if (!serial)
        FxFileClose(handle);
    return ok ? 1 : 0;
}

// ---- register detail source ----

BWPS_EXPORT int InvDetailUsesRegisterFile(const void* salesHeader)
{
    const TagSalesHdr header = HeaderOf(salesHeader);
    // Lines are in the register file when the header's SALES_LINES_IN_DATA_FILE flag is clear and
    // its first-line offset is not negative; 1 selects that mode, 0 the sales-detail file.
    return (header.Flags & SALES_LINES_IN_DATA_FILE) == 0 && header.FirstLineOffset >= 0 ? 1 : 0;
}

BWPS_EXPORT int IsRegisterFileMode(const void* salesHeader)
{
    return InvDetailUsesRegisterFile(salesHeader) == 1;
}

BWPS_EXPORT char* BuildRegisterDetailPath(int registerNumber, char* out)
{
    // For example, register 3 with prefix "REG" gives "REG3.db" under the files path.
    const std::string name = RegisterName(registerNumber) + ".db";
    JoinCompanyFilePath(out, GetFilesPath(), name.c_str());
    return out;
}

BWPS_EXPORT int OpenRegisterDetailFile(int registerNumber, int* fd, int create)
{
    char path[FOLDER_BUFFER_SIZE];
    BuildRegisterDetailPath(registerNumber, path);
    // On success *fd holds the open file and 1 is returned.
    if (FxFileOpen(path, 0x8002, 0x180, 0, fd) == 0)
        return 1;
    *fd = -1;
    // With create, a failed open only enters the register in BPOSREGS.DB; the detail file is not
    // made here and 0 is still returned.
    if (create)
        EnterRegister(registerNumber);
    return 0;
}

BWPS_EXPORT int OpenInvDetailSource(InvDetailSource* source)
{
    // openCount records what this call opened: 2 for the register file and 1 for the sales-detail
    // handle, so 3 means both. CloseInvDetailSource takes off the same amounts.
    source->openCount = 0;
    source->mode = static_cast<int16_t>(InvDetailUsesRegisterFile(source->header));
    // An fd that is already set is used as it is and is not counted.
    if (source->mode == 1 && source->fd < 0) {
        const int16_t number = HeaderOf(source->header).RegisterNumber;
        int fd = -1;
        if (!OpenRegisterDetailFile(number, &fd, 1))
            return 0;
        source->fd = fd;
        source->openCount += 2;
    }
    // The sales-detail handle is opened whenever the source has none, in register-file mode too.
    if (source->handle < 0) {
        Table lines;
        const Status s = lines.Open(FileNo::SalesDetail);
        if (!s.Ok()) {
            s.Report();
            return 0;
        }
        // The source keeps the handle; CloseInvDetailSource closes it.
        source->handle = static_cast<int16_t>(lines.Release());
        source->openCount += 1;
    }
    return 1;
}

BWPS_EXPORT int ReadInvDetailSource(InvDetailSource* source, short op)
{
    // Mode 1 reads the register file; any other mode reads the sales-detail file with errors
    // reported. The result is 1 for a line read and 0 otherwise, end of file included.
    if (source->mode == 1)
        return ReadRegisterLine(source, op) == B_OK;
    return ReadDataFileLine(source, op, true) == B_OK;
}

BWPS_EXPORT int ReadInvDetailSourceAt(InvDetailSource* source, short op)
{
    // Returns the raw status without reporting it, so a caller can tell end of file from an error.
    if (source->mode == 1)
        return ReadRegisterLine(source, op);
    return ReadDataFileLine(source, op, false);
}

BWPS_EXPORT void CloseInvDetailSource(InvDetailSource* source)
{
    // A count of 0 means this source opened nothing, so nothing is closed.
    if (source->openCount == 0)
        return;
    if (source->mode == 1 && source->fd >= 0) {
        FxFileClose(source->fd);
        source->openCount -= 2;
    }
    // Once the register file's 2 is taken off, a remaining count marks the handle as opened by
    // OpenInvDetailSource.
    if (source->openCount != 0 && source->handle >= 0) {
        bwps::Table detail;
        // Adopt gives the raw handle to a Table so that Close releases it through the Table.
        detail.Adopt(FileNo::SalesDetail, static_cast<uint16_t>(source->handle));
        detail.Close();
        source->openCount -= 1;
    }
}

}  // extern "C"

// Each export is bound to a fixed ordinal number.
BWPS_ORDINAL(309, CreateStationFiles);
BWPS_ORDINAL(310, ClearDeviceSettings);
BWPS_ORDINAL(311, OpenDevicePort);
BWPS_ORDINAL(136, CloseDevicePort);
BWPS_ORDINAL(312, StationDevicePortIo);
BWPS_ORDINAL(313, ConfigureDevicePort);
BWPS_ORDINAL(314, InvDetailUsesRegisterFile);
BWPS_ORDINAL(863, IsRegisterFileMode);
BWPS_ORDINAL(315, OpenInvDetailSource);
BWPS_ORDINAL(316, ReadInvDetailSource);
BWPS_ORDINAL(862, ReadInvDetailSourceAt);
BWPS_ORDINAL(317, CloseInvDetailSource);
BWPS_ORDINAL(318, OpenRegisterDetailFile);
BWPS_ORDINAL(319, BuildRegisterDetailPath);
