// What the terminal driver draws: the open windows with their fields,
// texts and key bars, and the status windows.
#include "screen.hpp"

#include <strings.h>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace fx::scr;

namespace fx {

// Builds one view for each window in gOpenWindows, in that order. Each view gets the window's
// texts on the shown page, its label texts, cursor and marks. Fields come from the window's own
// form and from each of its grids. The title carries a page suffix when the form has several
// pages.
std::vector<WindowView> screenViews()
{
    std::vector<WindowView> out;
    for (FxWindow* w : gOpenWindows) {
        WindowView v;
        v.window = w;
        v.stackOrder = gWindows[w].stackOrder;
        FormImpl* wf = formImpl(w->form);
        const WindowImpl& wi = gWindows[w];
        // Texts are kept per page, so only those on the form's shown page are drawn.
        for (const auto& t : wi.texts)
            if (onShownPage(wf, t.page))
                v.texts.push_back({t.place, t.text});
        for (const auto& l : labelTexts(w))
            v.texts.push_back(l);
        v.cursorRow = wi.cursorRow;
        v.cursorColumn = wi.cursorColumn;
        for (const WindowImpl::Mark& m : wi.marks)
            v.marks.push_back({m.row, m.column, m.width});
        // The window's own form comes first, then its grids; a window without a form contributes
        // no fields.
        std::vector<FxForm*> forms;
        if (w->form)
            forms.push_back(w->form);
        if (FormImpl* fi = formImpl(w->form))
            for (FxForm* g : fi->grids)
                forms.push_back(g);
        FxForm* withCursor = nullptr;
        // With no context on the stack, no form has the cursor, so no field is current and every
        // grid shows only its lines.
        if (!gContexts.empty() && gContexts.back().ctx)
            withCursor = cursorForm(gContexts.back().ctx->form);
        for (FxForm* form : forms) {
            FormImpl* fi = formImpl(form);
            if (!fi)
                continue;
            int offset = 0;  // a grid's fields stand on its cursor line
            if (form != w->form) {
                // Rows per grid line, at least 1 even when the block step is 0.
                const int step = std::max(1, static_cast<int>(fi->block.step));
                int firstRow = 1;
                // The grid's first line stands at the row of its first field that has a row, or
                // row 1 when none has one.
                for (int i = 0; i < fi->count; ++i)
                    if (fi->table[i].row) {
                        firstRow = fi->table[i].row;
                        break;
                    }
                if (!fi->shown.rows.empty())
                    v.grids.push_back({&fi->shown, w->top + firstRow, step, form == withCursor});
                if (form != withCursor)
                    continue;  // the lines show what the fields would
                offset = (fi->row - static_cast<int>(fi->firstShown)) * step;
            }
            // A field with row 0 takes the row of the field before it, before the grid offset is
            // added; the first such field takes row 1.
            int prevRow = 1;
            for (int i = 0; i < fi->count; ++i) {
                ScreenField& f = fi->table[i];
                FieldView fv;
                fv.number = f.number;
                fv.row = f.row ? f.row : prevRow;
                prevRow = fv.row;
                fv.row += offset;
                fv.column = f.column;
                fv.width = std::max(1, fx::pictureWidth(pictureText(&f).c_str()));
                FieldState* st = fieldState(fi, f.number);
                fv.text = shownText(&f, st, fieldText(fi, f.number));
                fv.hidden = st && (st->hidden || !onShownPage(fi, st->page));
                // a field of a window's own form without a row has no place
                // there: drawn, it would cover the window's border
                if (!f.row && form == w->form)
                    fv.hidden = true;
                fv.displayOnly = !enterable(fi, f.number);
                fv.current = form == withCursor && form->currentField == f.number;
                // Clamped to the text length, so a cursor past the end stands just after the last
                // character.
                fv.cursor = st ? static_cast<int>(std::min(st->cursor, st->text.size())) : 0;
                // Number pictures align right, except in the current field once it has been
                // edited, where the typed text stays left.
                fv.alignRight =
                    fx::pictureKind(pictureText(&f).c_str()).kind == fx::PictureKind::Number &&
                    !(fv.current && st && st->edited);
                v.fields.push_back(fv);
            }
        }
        // The name array need not hold a terminating zero, so its length is bounded by the array
        // size.
        std::string name(w->name, strnlen(w->name, sizeof w->name));
        v.title = fx::screenTitle(name);
        if (v.title.empty())
            v.title = std::string(w->title, strnlen(w->title, sizeof w->title));
        if (int pages = pageCount(wf); pages > 1)
            v.title += (v.title.empty() ? "" : "  ") + std::string("Page ") +
                       std::to_string(wf->shownPage) + " of " + std::to_string(pages) +
                       " (PgDn/PgUp)";
        out.push_back(v);
    }
    return out;
}

FrameView frameView()
{
    FrameView f;
    f.company = fx::companyName();
    if (f.company.empty())
        f.company = fx::headingLine(1);
    f.period = fx::headingLine(2);
    if (f.period.empty() && !fx::companyName().empty())
        f.period = fx::headingLine(1);
    FxForm* form = nullptr;
    ContextImpl* ci = innermost();
    if (ci && ci->ctx)
        form = ci->ctx->form;
    // the prompt is that of the field with the cursor, in a grid when the
    // cursor is on one of its lines
    FxForm* promptForm = cursorForm(form);
    const std::vector<KeyView> listKeys = topListKeys();
    // Prompt precedence: the status line (marked refused), then the status text, then the prompt
    // of the field with the cursor.
    if (!gStatusLine.empty()) {
        f.prompt = gStatusLine;
        f.refused = true;
    } else if (!gStatusText.empty()) {
        f.prompt = gStatusText;
    } else if (FormImpl* fi = formImpl(promptForm); fi && listKeys.empty()) {
        // an open list has the input: the prompt of a field under it is not shown
        if (ScreenField* sf = fieldDef(fi, promptForm->currentField); sf && sf->prompt) {
            char text[256] = {};
            // The prompt is set only when the load returns more than 0 characters.
            if (FxLoadString(sf->prompt, sizeof text, text) > 0)
                f.prompt = text;
        }
    }
    if (!listKeys.empty())
        f.keys = listKeys;  // an open list has the input, not the form under it
    else if (form)
        for (const KeyItem& k : keyItems(form, ci))
            if (!k.option)
                f.keys.push_back(KeyView{k.key + (k.caption.empty() ? "" : " " + k.caption), k.on});
    return f;
}

// Splits each text at its first space into key and caption, e.g. "F10 Save" into "F10" and "Save";
// a text without a space has an empty caption.
std::vector<std::string> keyBarLayout(const std::vector<KeyView>& keys, int width, int maxRows)
{
    std::vector<KeyItem> items;
    for (const KeyView& k : keys) {
        KeyItem i;
        size_t sp = k.text.find(' ');
        i.key = k.text.substr(0, sp);
        i.caption = sp == std::string::npos ? "" : k.text.substr(sp + 1);
        i.on = k.on;
        items.push_back(i);
    }
    return keyBarRows(items, width, maxRows);
}

std::vector<StatusView> statusViews()
{
    std::vector<StatusView> out;
    // One view for each status window, in gStatus order.
    for (FxStatus* s : gStatus)
        out.push_back(
            StatusView{s->s.name, s->s.title, s->s.lines, s->s.count, s->s.total, s->s.progress});
    return out;
}

}  // namespace fx
