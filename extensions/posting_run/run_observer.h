// What a posting run tells the one who started it, and what it asks: its
// progress, its questions and its errors. The posting screen answers with
// its progress window, its message boxes and the fatal-error box; the run
// itself shows nothing.
#pragma once

#include "bwps/table.h"

namespace bwps1::posting {

class RunObserver {
public:
    virtual ~RunObserver() = default;

    // ---- Progress
    // Counting the sales to post: `read` of the sales file's `records`
    // read so far (told as they are read).
    virtual void Counting(int read, int records) = 0;
    // The run found `total` sales to post.
    virtual void Begin(int total) = 0;
    // The sale at hand, `done` of `total` taken so far, `seconds` into the
    // run: told a few times a second, not for every sale.
    virtual void Sale(const char* invoice, int done, int total, long long seconds) = 0;
    // One more sale taken (posted, or posted meanwhile by another station).
    virtual void Step() = 0;
    virtual void End() = 0;
    // At the end of the run, its files closing (their commits folded in and
    // synced): `closed` of `total`, `seconds` into the close; told as each
    // closes and a few times a second meanwhile.
    virtual void Closing(int closed, int total, long long seconds) = 0;

    // ---- Questions
    // Between sales: whether the user has asked to stop (Esc).
    virtual bool StopAsked() = 0;
    // Whether to stop after the sales posted so far (Yes stops).
    virtual bool StopAfterThisSale() = 0;
    // Another station holds the sale: whether to wait for it (else the run
    // stops).
    virtual bool WaitForSale(const char* invoice) = 0;

    // ---- Errors
    // A numbered message (nothing to post, no transaction number).
    virtual void Message(int message) = 0;
    // A record-manager failure, reported once.
    virtual void Report(const bwps::Status& status) = 0;
    // The sale that could not be posted and why; nothing of it was written.
    virtual void SaleFailed(const char* invoice, const char* cause) = 0;
};

}  // namespace bwps1::posting
