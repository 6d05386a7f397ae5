/*
 * Translates Qt key codes and native key symbols into virtual key numbers by arithmetic on runs of
 * codes and by searching small constant tables. MakeQtKeyInput combines both translations with the
 * modifier states and the text into one input event. Nothing here keeps state, and a key found
 * nowhere gives 0.
 */
#include "platform/window/QtKeyMap.h"

#include <Qt>

namespace {

struct KeyPair {
    int qtKey;
    int32_t virtualKey;
};

// Several Qt keys may share one number: Qt reports Shift+Tab as Backtab, which must still arrive
// as 0x09, and Equal and Plus both give 0xBB.
constexpr KeyPair kKeys[] = {
    {Qt::Key_Backspace, 0x08},  {Qt::Key_Tab, 0x09},         {Qt::Key_Backtab, 0x09},   {Qt::Key_Clear, 0x0C},
    {Qt::Key_Return, 0x0D},     {Qt::Key_Enter, 0x0D},       {Qt::Key_Shift, 0x10},     {Qt::Key_Control, 0x11},
    {Qt::Key_Alt, 0x12},        {Qt::Key_Pause, 0x13},       {Qt::Key_CapsLock, 0x14},  {Qt::Key_Escape, 0x1B},
    {Qt::Key_Space, 0x20},      {Qt::Key_PageUp, 0x21},      {Qt::Key_PageDown, 0x22},  {Qt::Key_End, 0x23},
    {Qt::Key_Home, 0x24},       {Qt::Key_Left, 0x25},        {Qt::Key_Up, 0x26},        {Qt::Key_Right, 0x27},
    {Qt::Key_Down, 0x28},       {Qt::Key_Select, 0x29},      {Qt::Key_Printer, 0x2A},   {Qt::Key_Print, 0x2C},
    {Qt::Key_Insert, 0x2D},     {Qt::Key_Delete, 0x2E},      {Qt::Key_Help, 0x2F},      {Qt::Key_NumLock, 0x90},
    {Qt::Key_ScrollLock, 0x91}, {Qt::Key_Semicolon, 0xBA},   {Qt::Key_Equal, 0xBB},     {Qt::Key_Plus, 0xBB},
    {Qt::Key_Comma, 0xBC},      {Qt::Key_Minus, 0xBD},       {Qt::Key_Period, 0xBE},    {Qt::Key_Slash, 0xBF},
    {Qt::Key_QuoteLeft, 0xC0},  {Qt::Key_BracketLeft, 0xDB}, {Qt::Key_Backslash, 0xDC}, {Qt::Key_BracketRight, 0xDD},
    {Qt::Key_Apostrophe, 0xDE},
};

// Searched before kKeys for keypad keys, so Plus gives 0x6B on the pad and 0xBB elsewhere.
constexpr KeyPair kKeypadKeys[] = {
    {Qt::Key_Asterisk, 0x6A}, {Qt::Key_Plus, 0x6B},   {Qt::Key_Comma, 0x6C},
    {Qt::Key_Minus, 0x6D},    {Qt::Key_Period, 0x6E}, {Qt::Key_Slash, 0x6F},
};

// Key symbols of X (and of Wayland's keymaps) for the sided modifiers;
// Meta is what Alt gives with Shift held on common layouts, and
// ISO_Level3_Shift is the right Alt of layouts that make it AltGr.
struct SideKey {
    uint32_t nativeKey;
    int32_t virtualKey;
};
// Alt and Meta of one side share a number, so the key is recognised whichever symbol the layout
// reports: 0xFFE9 and 0xFFE7 both give 0xA4.
constexpr SideKey kSideKeys[] = {
    {0xFFE1, 0xA0}, {0xFFE2, 0xA1},                                  // Shift_L, Shift_R
    {0xFFE3, 0xA2}, {0xFFE4, 0xA3},                                  // Control_L, Control_R
    {0xFFE9, 0xA4}, {0xFFEA, 0xA5}, {0xFFE7, 0xA4}, {0xFFE8, 0xA5},  // Alt_L, Alt_R, Meta_L, Meta_R
    {0xFE03, 0xA5},                                                  // ISO_Level3_Shift
};

}  // namespace

int32_t NativeKeyToSideKey(uint32_t nativeKey)
{
    for (const SideKey& side : kSideKeys)
        if (side.nativeKey == nativeKey)
            return side.virtualKey;
    return 0;
}

int32_t QtKeyToVirtualKey(int qtKey, bool keypad)
{
    if (keypad) {
        // Key_5 on the pad gives 0x60 + 5 = 0x65, while the main row's 5 stays 0x35. Pad keys
        // matched neither here nor in the pad table, such as Enter or the arrows, fall through to
        // the general lookup.
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
            return 0x60 + (qtKey - Qt::Key_0);
        for (const KeyPair& pair : kKeypadKeys)
            if (pair.qtKey == qtKey)
                return pair.virtualKey;
    }
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return qtKey;  // the same values
    // Qt numbers F1 to F24 consecutively, so F5 gives 0x70 + 4 = 0x74.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 0x70 + (qtKey - Qt::Key_F1);
    for (const KeyPair& pair : kKeys)
        if (pair.qtKey == qtKey)
            return pair.virtualKey;
    return 0;
}

CViewInputEvent MakeQtKeyInput(CViewInputEvent::EKind kind, int qtKey, uint32_t nativeKey, uint32_t qtModifiers,
                               const char16_t* text, int32_t textLength)
{
    CViewInputEvent input;
    input.kind = kind;
    input.virtualKey = QtKeyToVirtualKey(qtKey, (qtModifiers & Qt::KeypadModifier) != 0);
    input.sideKey = NativeKeyToSideKey(nativeKey);
    // The text is read only when it is exactly one unit long, so a character outside the basic
    // plane, which takes two, leaves the field at its default. Control characters are kept here.
    if (textLength == 1)
        input.character = text[0];
    input.shift = (qtModifiers & Qt::ShiftModifier) != 0;
    input.control = (qtModifiers & Qt::ControlModifier) != 0;
    input.alt = (qtModifiers & Qt::AltModifier) != 0;
    return input;
}
