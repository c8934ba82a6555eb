// Forms and their fields.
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

#include "text_encoding.h"

using namespace fx::scr;

extern "C" {

// ---- forms and fields

int FxFormLoad(FxForm* form, ScreenField* table, int)
{
    // Returns 0 and loads nothing when the form or the field table is null.
    if (!form || !table)
        return 0;
    // Every picture is checked before any old state is touched, so one unusable picture refuses
    // the whole load and leaves an earlier load of the form as it was. The table ends at the first
    // field number 0 or after FX_MAX_FIELDS entries.
    for (int i = 0; i < FX_MAX_FIELDS && table[i].number != 0; ++i) {
        // The copy is one byte longer than the table's picture and starts zeroed, so it ends with
        // a NUL even when the picture fills its whole array.
        char picture[sizeof table[i].picture + 1] = {};
        std::memcpy(picture, table[i].picture, sizeof table[i].picture);
        fx::PictureKind k = fx::pictureKind(picture);
        if (!k.problem.empty()) {
            fx::record("form load refused: field " + std::to_string(table[i].number) + " picture " +
                       fx::quote(picture) + ": " + k.problem);
            return 0;
        }
    }
    // Runs at most once, because the step jumps to end: on a reload, the line records kept by the
    // old FormImpl are freed here, before the assignment below replaces that FormImpl.
    for (auto it = gForms.find(form); it != gForms.end(); it = gForms.end())
        for (void* line : it->second->lines)
            FxFree(line);
    auto fi = std::make_unique<FormImpl>();
    fi->form = form;
    fi->table = table;
    // count is the number of entries before the terminating number 0, capped at FX_MAX_FIELDS, the
    // same bound the check above used.
    while (fi->count < FX_MAX_FIELDS && table[fi->count].number != 0)
        ++fi->count;
    int maxNo = 0;
    for (int i = 0; i < fi->count; ++i)
        maxNo = std::max(maxNo, static_cast<int>(table[i].number));
    // Field states are indexed by field number, so the vector holds the largest number plus one;
    // numbers 3, 5 and 7 give 8 slots, and slots 0, 1, 2, 4 and 6 stay unused.
    fi->fields.resize(maxNo + 1);
    for (int i = 0; i < fi->count; ++i)
        fi->fields[table[i].number].displayOnly = table[i].displayOnly == 1;
    // The raw pointer is taken before the move, because fi is empty after it.
    FormImpl* raw = fi.get();
    gForms[form] = std::move(fi);
    // the key-menu rows start empty; bindings made on the form before its
    // load stay, and now belong to the form (they go when its screen ends)
    std::memset(&form->keys.menu, 0, sizeof form->keys.menu);
    form->keys.impl = nullptr;
    // A key bar tied to a context is taken out of every context's keyBars list and untied, so no
    // context still lists the reloaded form.
    if (auto kb = gKeyBars.find(form); kb != gKeyBars.end() && kb->second->context) {
        for (ContextImpl& c : gContexts)
            c.keyBars.erase(
                std::remove(c.keyBars.begin(), c.keyBars.end(), static_cast<void*>(form)),
                c.keyBars.end());
        kb->second->context = 0;
    }
    form->impl = raw;
    // The cursor starts on the field chosen by firstEnterable.
    form->currentField = firstEnterable(raw);
    // The form joins the innermost context's forms only once, so reloading it adds no duplicate.
    if (ContextImpl* ci = innermost())
        if (std::find(ci->forms.begin(), ci->forms.end(), form) == ci->forms.end())
            ci->forms.push_back(form);
    return 1;
}

// The returned pointer is the field's own cache, so its text changes at the next FxFieldGet of the
// same field. Unknown fields give kEmpty.
const char* FxFieldGet(FxForm* form, int field)
{
    FormImpl* fi = formImpl(form);
    FieldState* st = fieldState(fi, field);
    if (!st || !fieldDef(fi, field))
        return kEmpty;
    // For a path field, the UTF-8 path given to FxFieldSet comes back only while the stored text
    // still equals its StoredShown form, meaning it was not edited since. Otherwise the stored
    // text is converted to UTF-8.
    if (!isPathField(fi, field))
        st->cache = fieldText(fi, field);
    else if (!st->path.empty() && st->text == bwps::encoding::StoredShown(st->path))
        st->cache = st->path;
    else
        st->cache = bwps::encoding::Utf8FromStored(fieldText(fi, field));
    return st->cache.c_str();
}

int FxFieldSet(FxForm* form, int field, const char* value)
{
    FormImpl* fi = formImpl(form);
    if (!fieldDef(fi, field))
        return -1;
    // A null value stores an empty text.
    const std::string text = value ? value : "";
    if (!isPathField(fi, field))
        return storeText(fi, field, text, false) ? 0 : -1;
    // The path is kept as given, so FxFieldGet can return it unchanged. The field itself holds its
    // StoredShown form.
    if (FieldState* st = fieldState(fi, field))
        st->path = text;
    return storeText(fi, field, bwps::encoding::StoredShown(text), false) ? 0 : -1;
}

// Gives 0 for a field that is not a choice, including an unknown field.
int FxChoiceGet(FxForm* form, int field)
{
    FormImpl* fi = formImpl(form);
    ScreenField* f = fieldDef(fi, field);
    if (!isChoice(f))
        return 0;
    return optionOf(f, fieldState(fi, field));
}

int FxChoiceSet(FxForm* form, int field, int option)
{
    FormImpl* fi = formImpl(form);
    ScreenField* f = fieldDef(fi, field);
    if (!isChoice(f))
        return -1;
    // Only the number of options matters here: a list of three options accepts 1 to 3. The default
    // filled into def is not used.
    int def = 1;
    int n = static_cast<int>(fx::splitChoices(f->choices, &def).size());
    if (option < 1 || option > n)
        return -1;
    fieldState(fi, field)->option = option;
    return 0;
}

// Any defined field is accepted, whether or not it is enterable.
int FxFocusField(FxForm* form, int field)
{
    FormImpl* fi = formImpl(form);
    if (!fieldDef(fi, field))
        return -1;
    form->currentField = field;
    fi->focusRequested = true;
    return 0;
}

int FxFieldSetConcealed(FxForm* form, int field, int on)
{
    FormImpl* fi = formImpl(form);
    if (!fieldDef(fi, field))
        return -1;
    fieldState(fi, field)->concealed = on != 0;
    return 0;
}

int FxEnableField(FxForm* form, int field, int on)
{
    FormImpl* fi = formImpl(form);
    if (!fieldDef(fi, field))
        return -1;
    // Any nonzero on enables the field; 0 disables it.
    fieldState(fi, field)->disabled = !on;
    return 0;
}

int FxFieldSetDisplayOnly(FxForm* form, int field, int on)
{
    FormImpl* fi = formImpl(form);
    if (!fieldDef(fi, field))
        return -1;
    fieldState(fi, field)->displayOnly = on != 0;
    return 0;
}

int FxFieldSetState(FxForm* form, int field, int state)
{
    FormImpl* fi = formImpl(form);
    if (!fieldDef(fi, field))
        return -1;
    FieldState* st = fieldState(fi, field);
    // Only state 2 hides a field; any other value shows it again.
    st->hidden = state == 2;
    // Hiding empties the text and the choice, so a field shown again later starts blank.
    if (st->hidden) {
        st->text.clear();
        st->option = 0;
    }
    return 0;
}

int FxFieldSetPage(FxForm* form, int field, int page)
{
    FormImpl* fi = formImpl(form);
    if (!fieldDef(fi, field) || page < 0)
        return -1;
    fieldState(fi, field)->page = page;
    // Page 0 puts a field on every page (see onShownPage). The first field given a page above 0
    // makes page 1 the shown page when none was shown.
    if (page > 0 && fi->shownPage == 0)
        fi->shownPage = 1;
    return 0;
}

int FxFormShowPage(FxForm* form, int page)
{
    FormImpl* fi = formImpl(form);
    // The page count is the highest page of any field, so pages in between may be empty: fields on
    // pages 1 and 3 allow pages 1 to 3.
    if (!fi || page < 1 || page > pageCount(fi))
        return -1;
    // Only a change of page is recorded, but the screen is redrawn in either case.
    if (fi->shownPage != page)
        fx::record("page " + std::to_string(page) + " of " + std::to_string(pageCount(fi)));
    fi->shownPage = page;
    fx::terminalRedraw();
    return 0;
}

int FxFormPage(FxForm* form)
{
    FormImpl* fi = formImpl(form);
    // Gives 0 when no field has a page, even though shownPage may be set.
    return fi && pageCount(fi) > 0 ? fi->shownPage : 0;
}

int FxFormSetChanged(FxForm* form, int changed)
{
    FormImpl* fi = formImpl(form);
    if (!fi)
        return -1;
    fi->changed = changed != 0;
    return 0;
}

int FxFormChanged(FxForm* form)
{
    FormImpl* fi = formImpl(form);
    if (!fi)
        return -1;
    return fi->changed ? 1 : 0;
}

// A grid column is a field of the grid's form, so it is handled the same way.
int FxColumnSetState(FxForm* form, int field, int state)
{
    return FxFieldSetState(form, field, state);
}

int FxFieldIsEmpty(FxForm* form, int field, int, int* out)
{
    FormImpl* fi = formImpl(form);
    std::string t = fx::trimmed(fieldText(fi, field));
    // After trimming, the text also counts as empty when it is "First" or "Last" in any letter
    // case. The third argument is ignored.
    int empty =
        t.empty() || strcasecmp(t.c_str(), "First") == 0 || strcasecmp(t.c_str(), "Last") == 0;
    if (out)
        *out = empty;
    return empty;
}

int FxFormRedraw(void*, FxForm*)
{
    fx::terminalRedraw();
    return 0;
}

int FxFormRedrawAfterPick(void*, FxForm*)
{
    fx::terminalRedraw();
    return 0;
}

int FxSetChoiceLetters(FxWindow* window, int, int field, const char* letters)
{
    // the window's form; a form given in the window's place is taken as itself
    FormImpl* fi = window && openWindow(window) ? formImpl(window->form) : nullptr;
    // When the pointer is not an open window, the same pointer is looked up as a form.
    if (!fi && window && !openWindow(window))
        fi = formImpl(reinterpret_cast<FxForm*>(window));
    if (!fi) {
        fx::record("choice letters refused: no form in the window given");
        return -1;
    }
    if (!fieldDef(fi, field) || !letters) {
        fx::record("choice letters refused: no field " + std::to_string(field));
        return -1;
    }
    // The letters are counted: the first byte, read unsigned (0 to 255), is the count, and copying
    // stops early at a NUL. A count byte of 3 followed by XYZ gives "XYZ".
    int count = static_cast<unsigned char>(letters[0]);
    std::string l;
    for (int i = 1; i <= count && letters[i]; ++i)
        l += letters[i];
    // Letters set earlier for the field are replaced.
    fi->letters[field] = l;
    return 0;
}

int FxAttachFolderBrowse(FxForm* form, int field, const char* title, char* buffer)
{
    FormImpl* fi = formImpl(form);
    if (!fieldDef(fi, field))
        return -1;
    // a folder is a name on disk: only a path field takes one
    if (!isPathField(fi, field)) {
        fx::record("folder browse of field " + std::to_string(field) +
                   " refused: the field is no path field (its picture has no type letter P)");
        return -1;
    }
    // A null title is kept as an empty one.
    fi->browse[field] = FormImpl::Browse{title ? title : "", buffer};
    return 0;
}

int FxFormText(void* form, int row, int column, int attribute, const char* text, int flags)
{
    FormImpl* fi = formImpl(static_cast<FxForm*>(form));
    if (!fi) {
        fx::record("form text refused: not a loaded form");
        return -1;
    }
    if (!fi->window) {
        fx::record("form text refused: the form is in no window");
        return -1;
    }
    return FxWindowText(fi->window, row, column, attribute, text, flags);
}

int FxCurrentScreen(char* name, int size, void** keys)
{
    // The outputs are cleared first, so they are empty or null when 0 is returned because there is
    // no context.
    if (name && size > 0)
        name[0] = '\0';
    if (keys)
        *keys = nullptr;
    fx::scr::ContextImpl* ci = fx::scr::innermost();
    if (!ci)
        return 0;
    if (name && size > 0 && !ci->windows.empty() && ci->windows.front()) {
        // strncpy leaves no NUL when it truncates, hence the explicit terminator on the next line.
        std::strncpy(name, ci->windows.front()->name, static_cast<size_t>(size) - 1);
        name[size - 1] = '\0';
    }
    // keys receives the context's first form, whose key bindings live in it.
    if (keys && !ci->forms.empty())
        *keys = ci->forms.front();
    return 1;
}

void FxWindowSetName(FxWindow* window, const char* name)
{
    if (!window)
        return;
    // The zero fill together with the copy of at most size - 1 bytes keeps the name
    // NUL-terminated.
    std::memset(window->name, 0, sizeof window->name);
    if (name)
        std::strncpy(window->name, name, sizeof window->name - 1);
    std::string title = fx::screenTitle(windowName(window));
    fx::record("window name " + windowName(window) + (title.empty() ? "" : " " + fx::quote(title)));
    // A saved position is restored only for a named window that is open.
    if (window->name[0] && openWindow(window))
        FxRestoreWindowPos(window->name, window);
}

}  // extern "C"

namespace fx::scr {

int pageCount(FormImpl* fi)
{
    // The result is the highest page of any field. It is 0 for a null form or when no field has a
    // page.
    int n = 0;
    if (fi)
        for (const FieldState& st : fi->fields)
            n = std::max(n, st.page);
    return n;
}

bool onShownPage(FormImpl* fi, int page)
{
    // Shown when the field is on no page, there is no form, the form shows no page, or the page is
    // the one shown.
    return page == 0 || !fi || fi->shownPage == 0 || page == fi->shownPage;
}

std::string fieldLabel(FxWindow* w, int n)
{
    std::string name = windowName(w);
    // Labels come from the window's screen text, at line FX_SCREEN_LABEL_LINE + n. An unnamed
    // window or n <= 0 gives "".
    if (name.empty() || n <= 0)
        return std::string();
    return fx::screenLine(name, FX_SCREEN_LABEL_LINE + n);
}

}  // namespace fx::scr

// The base type-ahead source finds nothing.
AutoFill::~AutoFill() = default;
bool AutoFill::DefineColumns(Columns&)
{
    return false;
}
bool AutoFill::FindOpen(const char*)
{
    return false;
}
// Closing succeeds even though nothing was opened.
bool AutoFill::FindClose()
{
    return true;
}
bool AutoFill::FindFirst(Item&)
{
    return false;
}
bool AutoFill::FindNext(Item&)
{
    return false;
}
