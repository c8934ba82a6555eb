/* bwps/progress.h: the progress dialog of long verification and repair
 * runs: a title, two text lines and a bar, and with a cancel button the
 * user's Esc. */
#ifndef BWPS_PROGRESS_H
#define BWPS_PROGRESS_H

#include <stdint.h>

#include "bwps/export.h"

class BWPS_EXPORT CProgressDialog {
public:
    CProgressDialog();
    ~CProgressDialog();
    CProgressDialog(const CProgressDialog&) = delete;
    CProgressDialog& operator=(const CProgressDialog&) = delete;

    CProgressDialog* Create(int16_t low, int16_t high, int step, bool cancel, bool disableClose,
                            bool show, const char* name = "SCRPROGDIALOG");
    bool Destroy();
    void SetLine(int line, const char* text);
    void SetItemText(int line, const char* text);
    void Step();
    void Show();
    /* True once the user pressed Esc (with a cancel button): the job stops
     * between records. */
    bool Cancelled();
    bool Exists() const { return window_ != nullptr; }
    int Position() const { return position_; }

private:
    void* window_;
    int low_, high_, step_, position_, shownPercent_;
    bool cancel_, cancelled_;
    char name_[32];
};

namespace bwps {

/* Long work over a known number of records (a sweep over the sales, a
 * backup's files, a printed list, a verified file): a progress window that
 * shows "n of N" and what is at hand. The bar moves once per whole percent
 * and the line a few times a second (the first and the last record always),
 * so that a long run spends neither its time nor its transcript on it. The
 * count takes the window's second line; the first keeps the screen's text. */
class BWPS_EXPORT CountProgress {
public:
    CountProgress(const char* screen, long long total);
    ~CountProgress();
    CountProgress(const CountProgress&) = delete;
    CountProgress& operator=(const CountProgress&) = delete;

    /* Record n (from 1) of the total is at hand; `label` names it ("Sale
     * 0000001001"), the line then reads "<label>: n of N". */
    void Show(long long n, const char* label = nullptr);
    /* The next record. */
    void Step(const char* label = nullptr) { Show(done_ + 1, label); }
    long long Done() const { return done_; }
    long long Total() const { return total_; }

private:
    void* window_;
    long long total_, done_;
    int shownPercent_;
    long long shownAt_;  // steady clock, milliseconds
};

}  // namespace bwps

extern "C" {
/* Between lines of a long job: when a key is waiting, asks whether to stop
 * (StopNow, Yes first). 1 to stop, else 0. work: 32 bytes, cleared. */
BWPS_EXPORT int ReportCheckUserBreak(void* work);
}

#endif
