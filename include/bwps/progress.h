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

#endif
