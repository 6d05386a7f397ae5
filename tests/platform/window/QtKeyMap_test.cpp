// Desktop keys as the virtual keys the player's key table knows: letters and
// digits keep their values, the keypad has keys of its own, and a key with
// no virtual key gives 0.
#include "platform/window/QtKeyMap.h"

#include <gtest/gtest.h>

#include <Qt>
#include <string>

namespace {

struct KeyCase {
    int qtKey;
    bool keypad;
    int32_t virtualKey;
};

TEST(QtKeyMap, DesktopKeysBecomeVirtualKeys)
{
    const KeyCase cases[] = {
        // Letters and digits, top row and keypad.
        {Qt::Key_A, false, 0x41},
        {Qt::Key_Z, false, 0x5A},
        {Qt::Key_0, false, 0x30},
        {Qt::Key_9, false, 0x39},
        {Qt::Key_0, true, 0x60},
        {Qt::Key_9, true, 0x69},
        // The keypad's operators differ from the main keyboard's.
        {Qt::Key_Asterisk, true, 0x6A},
        {Qt::Key_Plus, true, 0x6B},
        {Qt::Key_Plus, false, 0xBB},
        {Qt::Key_Minus, true, 0x6D},
        {Qt::Key_Minus, false, 0xBD},
        {Qt::Key_Period, true, 0x6E},
        {Qt::Key_Slash, true, 0x6F},
        {Qt::Key_Slash, false, 0xBF},
        // Keypad navigation (num lock off) is the ordinary navigation key.
        {Qt::Key_Home, true, 0x24},
        {Qt::Key_Enter, true, 0x0D},
        {Qt::Key_Return, false, 0x0D},
        // Function keys run to F24.
        {Qt::Key_F1, false, 0x70},
        {Qt::Key_F12, false, 0x7B},
        {Qt::Key_F24, false, 0x87},
        // Modifiers and editing keys.
        {Qt::Key_Shift, false, 0x10},
        {Qt::Key_Control, false, 0x11},
        {Qt::Key_Alt, false, 0x12},
        {Qt::Key_CapsLock, false, 0x14},
        {Qt::Key_Backtab, false, 0x09},
        {Qt::Key_Escape, false, 0x1B},
        {Qt::Key_Space, false, 0x20},
        {Qt::Key_Left, false, 0x25},
        {Qt::Key_Down, false, 0x28},
        {Qt::Key_Delete, false, 0x2E},
        {Qt::Key_Apostrophe, false, 0xDE},
        {Qt::Key_QuoteLeft, false, 0xC0},
        // Keys without a virtual key.
        {Qt::Key_Meta, false, 0},
        {Qt::Key_AltGr, false, 0},
        {Qt::Key_Exclam, false, 0},
        {Qt::Key_F25, false, 0},
        {Qt::Key_unknown, false, 0},
        {0, false, 0},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(QtKeyToVirtualKey(c.qtKey, c.keypad), c.virtualKey)
            << "Qt key 0x" << std::hex << c.qtKey << (c.keypad ? " on the keypad" : "");
}

TEST(QtKeyMap, KeyEventsCarryTheirModifiersAndOneTypedUnit)
{
    using EKind = CViewInputEvent::EKind;
    struct EventCase {
        int qtKey;
        uint32_t modifiers;
        std::u16string text;
        int32_t virtualKey;
        char16_t character;
        bool shift, control, alt;
    };
    const EventCase cases[] = {
        {Qt::Key_A, 0, u"a", 0x41, u'a', false, false, false},
        {Qt::Key_A, Qt::ShiftModifier, u"A", 0x41, u'A', true, false, false},
        {Qt::Key_A, Qt::ControlModifier, u"\x01", 0x41, u'\x01', false, true, false},
        {Qt::Key_F4, Qt::AltModifier, u"", 0x73, 0, false, false, true},
        {Qt::Key_5, Qt::KeypadModifier, u"5", 0x65, u'5', false, false, false},
        {Qt::Key_Plus, Qt::KeypadModifier | Qt::ShiftModifier, u"+", 0x6B, u'+', true, false, false},
        // A key that types two units (a dead key then a letter) types none.
        {Qt::Key_E, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, u"\u00b4e", 0x45, 0, true, true, true},
    };
    for (const EventCase& c : cases) {
        const CViewInputEvent input =
            MakeQtKeyInput(EKind::kKeyDown, c.qtKey, 0, c.modifiers, c.text.data(), int32_t(c.text.size()));
        SCOPED_TRACE(testing::Message() << "Qt key 0x" << std::hex << c.qtKey << " modifiers 0x" << c.modifiers);
        EXPECT_EQ(input.kind, EKind::kKeyDown);
        EXPECT_EQ(input.virtualKey, c.virtualKey);
        EXPECT_EQ(input.character, c.character);
        EXPECT_EQ(input.shift, c.shift);
        EXPECT_EQ(input.control, c.control);
        EXPECT_EQ(input.alt, c.alt);
    }
}

// The desktop's key symbol tells the left modifier key from the right one;
// the virtual key stays the plain one, as the player's key records have it.
TEST(QtKeyMap, TheNativeKeyTellsTheLeftModifierKeyFromTheRight)
{
    struct SideCase {
        int qtKey;
        uint32_t keysym;
        int32_t virtualKey;
        int32_t sideKey;
    };
    const SideCase cases[] = {
        {Qt::Key_Shift, 0xFFE1, 0x10, 0xA0},
        {Qt::Key_Shift, 0xFFE2, 0x10, 0xA1},
        {Qt::Key_Control, 0xFFE3, 0x11, 0xA2},
        {Qt::Key_Control, 0xFFE4, 0x11, 0xA3},
        {Qt::Key_Alt, 0xFFE9, 0x12, 0xA4},
        {Qt::Key_Alt, 0xFFEA, 0x12, 0xA5},
        {Qt::Key_Meta, 0xFFE7, 0, 0xA4},
        {Qt::Key_AltGr, 0xFE03, 0, 0xA5},
        {Qt::Key_A, 0x61, 0x41, 0},
        {Qt::Key_Shift, 0, 0x10, 0},
    };
    for (const SideCase& c : cases) {
        const CViewInputEvent input = MakeQtKeyInput(CViewInputEvent::EKind::kKeyUp, c.qtKey, c.keysym, 0, nullptr, 0);
        EXPECT_EQ(input.virtualKey, c.virtualKey) << std::hex << c.keysym;
        EXPECT_EQ(input.sideKey, c.sideKey) << std::hex << c.keysym;
    }
}

}  // namespace
