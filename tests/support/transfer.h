// The context of an export or import of a whole data file as separated text,
// as the transfer screens fill it: comma-separated, quoted with ".
#pragma once

#include <cstdio>
#include <string>

#include "bwps/transfer.h"

namespace bwpstest {

// `columns` is the column list ("CODE;" and the columns), `record` the
// buffer of one record of `length` bytes.
inline TransferContext TextTransfer(int file, const char* columns, const std::string& path,
                                    void* record, int length, int lineLength)
{
    TransferContext c{};
    c.FileNumber = file;
    c.LineLength = lineLength;
    std::snprintf(c.ColumnList, sizeof c.ColumnList, "%s", columns);
    std::snprintf(c.Path, sizeof c.Path, "%s", path.c_str());
    c.Separator = ',';
    c.Quote = '"';
    c.Record = record;
    c.RecordLength = length;
    return c;
}

}  // namespace bwpstest
