// bwps/ledger_errors.h: the error codes of the ledger class
// (CBaseGL::GetError), which a sale's posting also answers with.
#ifndef BWPS_LEDGER_ERRORS_H
#define BWPS_LEDGER_ERRORS_H

// Error codes of CBaseGL::GetError.
enum {
    GL_ERROR_ACCOUNT = 1000,       // account missing or not a detail account
    GL_ERROR_LIST = 1001,          // a line could not be added to the list
    GL_ERROR_LINE_WRITE = 1002,    // a line could not be written
    GL_ERROR_NUMBER = 1003,        // no transaction number could be drawn
    GL_ERROR_HEADER_WRITE = 1004,  // the header insert failed
    GL_ERROR_REPLACE = 1005,       // the old transaction could not be read or removed
    GL_ERROR_SALE = 1006           // the sale cannot be posted as it stands (error text: why)
};

#endif
