// The rules by which an import keeps each document whole: a file of lines
// is brought in a document at a time (every line the document holds, or a
// document new to the file, after the document itself), a posted sale, a
// posted ledger transaction, a posted open item and a picked-up layaway
// stay as they are, and a stored document is not taken over by another
// customer's or another register's of the same number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bwps/table.h"

namespace bwps {

// A file whose records are lines of a document kept in another file (or,
// not grouped, records known by two fields with no unique key over them):
// the document's bytes, and the line's number after them (none for the
// layaway and assembly lines, which carry no number a text gives).
struct LinesOfDocument {
    int documentAt, documentBytes, lineAt, lineBytes;
    const char* document;  // what a refusal calls the document
    bool grouped = true;   // the lines of one document come together

    bool Numbered() const { return lineBytes > 0; }
    std::size_t KeyLength() const { return std::size_t(documentBytes + lineBytes); }
    void Key(const uint8_t* record, char* key) const;
    bool SameDocument(const uint8_t* a, const uint8_t* b) const;
    std::string Name(const uint8_t* record) const;  // stored text
};

// The lines form of a file; none for a file of whole records.
std::optional<LinesOfDocument> LinesFile(int fileNumber);

class ImportDocuments {
public:
    // What an update of a stored record writes: the line's columns onto it.
    using Merge = std::function<void(const uint8_t* stored, const uint8_t* line, uint8_t* merged)>;

    // `data`: the import's own open data file (its key is kept as found).
    ImportDocuments(int fileNumber, int length, Table& data, Merge merge);

    const std::optional<LinesOfDocument>& Lines() const { return lines_; }
    // The lines of one document come together in the file.
    bool Grouped() const { return lines_ && lines_->grouped; }

    // At a document's first line: every line the import brings of it, as
    // read. The refusal (stored text, without the line's place), or empty;
    // `held` is set to how many of its first lines are the stored lines of
    // a file whose lines carry no number (they exist and stay as stored).
    std::string CheckDocument(const std::vector<std::vector<uint8_t>>& lines, int& held);

    // One line: `record` as read, `stored` the record its key finds when
    // `exists`. The refusal (stored text), or empty.
    std::string CheckLine(const uint8_t* record, bool exists, const uint8_t* stored);

    // The writing pass, at a document's first line: how many lines the file
    // holds of it already (the lines without number that stay as stored).
    int HeldLines(const uint8_t* record);

private:
    std::vector<std::vector<uint8_t>> StoredLines(const uint8_t* record);
    bool Changes(const uint8_t* stored, const uint8_t* line);
    bool SalePosted(const char* number);
    // The ledger transaction of the journal and number `key` is posted.
    bool TransactionPosted(const char* key);
    bool LayawayPickedUp(const char* number, std::string* receipt);
    // The document of a sale's, a quote's or a layaway's line is in its
    // file (the lines of other documents: true).
    bool DocumentHeld(const uint8_t* line);
    // The open-items file holds an item of the customer's document.
    bool HasOpenItem(const char* customer, const char* invoice);

    int file_;
    int length_;
    Table& data_;
    Merge merge_;
    std::optional<LinesOfDocument> lines_;
    std::vector<uint8_t> merged_;
    // the header of the document the last lines asked about
    std::string headerOf_;
    bool headerAnswer_ = false;
    std::string headerReceipt_;
    Table openItems_;
    Table headers_;  // the file of the documents of the lines imported
};

}  // namespace bwps
