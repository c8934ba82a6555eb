// A new company with its station's files, as signing in leaves it, for
// checking where the screens stand in their windows: the framework names
// each layout problem of a form when its screen starts (a field outside its
// window or on its border, two fields over one another, an input field
// without a label, a window off the 80 x 24 screen).
#pragma once

#include <functional>
#include <string>

#include "tests/extensions/company/fixture.h"

namespace companytest {

class LayoutTest : public CompanyTest {
protected:
    void SetUp() override;

    // Opens a screen as its caller does, with the script given (by default
    // two Esc to leave it and what it opened): the screen must start, under
    // its window's name, and no layout problem may be named.
    void ExpectFits(const std::string& screen, const std::function<void()>& open,
                    const std::string& script = "key Esc\nkey Esc\n");

    std::string company_;
};

}  // namespace companytest
