// The key bar: the rows of a form's key-menu table laid out to fit the
// screen's width, keys switched off marked, and the F2 "Options" list of the
// rows listed under F2.
#include "screen.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace fx::scr {

namespace {

std::string fieldOf(const char* text, size_t size)
{
    return std::string(text, strnlen(text, size));
}

std::string keyLabel(const FxKeyMenuItem& m)
{
    std::string t = fieldOf(m.keyText, sizeof m.keyText);
    if (!t.empty() && t[0] == 0x18)
        t = "Shift+" + t.substr(1);
    return t;
}

// Caption cut to at most n characters, at a word end when one is near.
std::string shortened(const std::string& caption, size_t n)
{
    if (caption.size() <= n)
        return caption;
    size_t blank = caption.rfind(' ', n);
    if (blank != std::string::npos && blank >= 3)
        return caption.substr(0, blank);
    return caption.substr(0, n);
}

std::string itemText(const KeyItem& k, const std::string& caption)
{
    std::string t = k.key + (caption.empty() ? "" : " " + caption);
    // a hard space (0xFF) kept the caption's words together while it was
    // shortened; it shows as a blank
    for (char& c : t)
        if (static_cast<unsigned char>(c) == 0xFF)
            c = ' ';
    return k.on ? t : "(" + t + ")";
}

// Greedy rows of items joined by two blanks; empty when one item is wider
// than the width or more than maxRows rows are needed.
std::vector<std::string> rowsOf(const std::vector<std::string>& items, size_t width, size_t maxRows)
{
    std::vector<std::string> rows(1);
    for (const std::string& it : items) {
        if (it.size() > width)
            return {};
        std::string& row = rows.back();
        if (row.empty())
            row = it;
        else if (row.size() + 2 + it.size() <= width)
            row += "  " + it;
        else {
            if (rows.size() == maxRows)
                return {};
            rows.push_back(it);
        }
    }
    return rows;
}

// The context of the screen that runs a form (else of the screen it was
// loaded in), or null.
FxContext* ownerOf(FxForm* form)
{
    for (auto it = gContexts.rbegin(); it != gContexts.rend(); ++it)
        if (it->ctx && it->ctx->form == form)
            return it->ctx;
    for (auto it = gContexts.rbegin(); it != gContexts.rend(); ++it)
        if (std::find(it->forms.begin(), it->forms.end(), form) != it->forms.end())
            return it->ctx;
    return nullptr;
}

// Whether a key the running form does not bind does something there: the
// framework's own keys (help, the options list, a folder field's browser,
// leaving, moving and typing); any other key does nothing.
bool frameworkKeyActs(FxForm* form, int key)
{
    switch (key) {
        case FX_KEY_F1:
        case FX_KEY_SHIFT_F1:
        case FX_KEY_ESC:
            return true;
        case FX_KEY_F2: {  // the options, when there are any
            for (int i = 0; i < FX_KEYMENU_ROWS && form->keys.menu[i].key; ++i)
                if (form->keys.menu[i].parent == FX_KEY_F2)
                    return true;
            return false;
        }
        case FX_KEY_F5: {  // the browser of a folder field
            FxForm* at = cursorForm(form);
            FormImpl* fi = formImpl(at);
            return fi && fi->browse.count(at->currentField) && enterable(fi, at->currentField);
        }
        default:
            // function keys, shifted and not, and Alt keys (the letters' scan
            // codes run from Q to M) do nothing unbound
            return !((key >= FX_KEY_F1 && key <= FX_KEY_F10) ||
                     (key >= FX_KEY_SHIFT_F1 && key <= FX_KEY_SHIFT_F10) ||
                     (key >= FX_KEY_ALT_Q && key <= FX_KEY_ALT_M && (key & 0xFF) == 0) ||
                     (key >= FX_KEY_ALT_1 && key <= FX_KEY_ALT_0 && (key & 0xFF) == 0));
    }
}

}  // namespace

FxForm* cursorForm(FxForm* main)
{
    if (FormImpl* mi = formImpl(main))
        for (FxForm* g : mi->grids)
            if (FormImpl* gi = formImpl(g); gi && gi->cursorIn)
                return g;
    return main;
}

bool actsHere(const KeyBinding& b, FxContext* ctx, FxForm* form)
{
    if (!b.acts || !ctx)
        return true;
    return form && b.acts(ctx, form, form->currentField) != 0;
}

std::vector<KeyItem> keyItems(void* keys, ContextImpl* ci)
{
    std::vector<KeyItem> out;
    if (!keys)
        return out;
    FxKeyBar* bar = static_cast<FxKeyBar*>(keys);
    FxForm* form = gForms.count(static_cast<FxForm*>(keys)) ? static_cast<FxForm*>(keys) : nullptr;
    for (int i = 0; i < FX_KEYMENU_ROWS && bar->menu[i].key; ++i) {
        const FxKeyMenuItem& m = bar->menu[i];
        KeyItem k;
        // Alt+digit rows of the menu lists hold the key sign-extended; the
        // key that is bound and pressed is its low word
        k.code = (m.key & ~0xFFFF) == ~0xFFFF ? m.key & 0xFFFF : m.key;
        k.key = keyLabel(m);
        k.caption = fieldOf(m.caption, sizeof m.caption);
        k.option = m.parent == FX_KEY_F2;
        KeyBinding* b = form ? findBinding(form, ci, k.code) : nullptr;
        if (!b) {
            auto it = gKeyBars.find(keys);
            if (it != gKeyBars.end()) {
                auto kb = it->second->keys.find(k.code);
                if (kb != it->second->keys.end())
                    b = &kb->second;
            }
        }
        k.on = !b || (b->enabled && (!form || actsHere(*b, ownerOf(form), cursorForm(form))));
        // on a running form a key bound to no action, or not bound and not
        // one of the framework's, does nothing
        if (FormImpl* fi = form ? formImpl(form) : nullptr; fi && fi->running)
            k.on = k.on && (b ? b->bound && b->handler : frameworkKeyActs(form, k.code));
        out.push_back(k);
    }
    return out;
}

std::vector<std::string> keyBarRows(const std::vector<KeyItem>& all, int width, int maxRows)
{
    std::vector<KeyItem> items;
    for (const KeyItem& k : all)
        if (!k.option)
            items.push_back(k);
    if (items.empty() || width <= 0)
        return {};
    size_t w = static_cast<size_t>(width);
    // full captions on one row, then on two; then without the keys that are
    // switched off (they do nothing now); then without the captions of the
    // keys every window and list has (Enter, Esc, Alt+P); then the screen's
    // own captions shorter, which may lose what a key does; F1 and F2 keep
    // theirs until nothing else is left to shorten (a bare "F1  F2" tells
    // nobody anything); then keys only
    struct Try {
        size_t cut;
        bool oneRow, onlyOn;
        int bare;  // 1: Enter, Esc and Alt+P without their captions, 2: and F1 and F2
    };
    const Try tries[] = {{1000, true, false, 0}, {1000, false, false, 0}, {1000, false, true, 0},
                         {1000, false, true, 1}, {10, false, true, 1},    {6, false, true, 1},
                         {6, false, true, 2},    {0, false, false, 0}};
    const auto common = [](const std::string& key) {
        return key == "Enter" || key == "Esc" || key == "ESC" || key == "Alt+P";
    };
    for (const Try& t : tries) {
        std::vector<std::string> texts;
        for (const KeyItem& k : items) {
            if (!k.on && t.onlyOn)
                continue;
            const bool own = k.key == "F1" || k.key == "F2";
            const bool bare = (t.bare >= 1 && common(k.key)) || (t.bare >= 2 && own);
            texts.push_back(
                itemText(k, t.cut && !bare ? shortened(k.caption, own ? 1000 : t.cut) : ""));
        }
        std::vector<std::string> rows = rowsOf(texts, w, t.oneRow ? 1 : std::clamp(maxRows, 1, 2));
        if (!rows.empty())
            return rows;
    }
    // still too wide: cut the two rows
    std::vector<std::string> texts;
    for (const KeyItem& k : items)
        texts.push_back(itemText(k, ""));
    std::vector<std::string> rows(1);
    for (const std::string& t : texts) {
        if (!rows.back().empty() && rows.back().size() + 2 + t.size() > w) {
            if (static_cast<int>(rows.size()) >= std::clamp(maxRows, 1, 2))
                break;
            rows.emplace_back();
        }
        rows.back() += (rows.back().empty() ? "" : "  ") + t;
    }
    for (std::string& r : rows)
        if (r.size() > w)
            r.resize(w);
    return rows;
}

}  // namespace fx::scr

extern "C" {

int FxKeyBarText(void* keys, int width, char* out, int size)
{
    if (!out || size <= 0)
        return -1;
    std::vector<std::string> rows;
    if (keys) {
        rows = fx::scr::keyBarRows(fx::scr::keyItems(keys, fx::scr::innermost()), width);
    } else {
        // the keys of the list that has the input, as its key bar shows them
        const std::vector<fx::KeyView> listKeys = fx::topListKeys();
        if (listKeys.empty())
            return -1;
        for (const fx::KeyView& k : listKeys) {
            const std::string item = k.on ? k.text : "(" + k.text + ")";
            if (rows.empty() || rows.back().size() + 2 + item.size() > static_cast<size_t>(width))
                rows.push_back(item);
            else
                rows.back() += "  " + item;
        }
    }
    std::string t;
    for (size_t i = 0; i < rows.size(); ++i)
        t += (i ? "\n" : "") + rows[i];
    if (t.size() >= static_cast<size_t>(size))
        t.resize(static_cast<size_t>(size) - 1);
    std::memcpy(out, t.c_str(), t.size() + 1);
    return static_cast<int>(rows.size());
}

}  // extern "C"
