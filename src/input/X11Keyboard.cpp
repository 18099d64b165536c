/*
 * Reads the keyboard through the X server. When it opens, it fetches the server's keyboard mapping
 * once and resolves, through bindKeys, each bound virtual key to every keycode that carries one of
 * its keysyms. At each sample it queries the server's bitmap of pressed keys and reports the state
 * of each bound keycode that is down. A change to the mapping made after opening is not seen.
 */
#include "input/X11Keyboard.h"

#include "input/VirtualKeyNames.h"
#include "posix/LogLine.h"

#include <QtGlobal>
#include <xcb/xcb.h>

#include <cstdlib>
#include <optional>

namespace {

// libxcb replies are allocated with malloc, so they are freed with free.
struct FreeReply {
    void operator()(void *reply) const { std::free(reply); }
};
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

// The server's keysyms, keysymsPerKeycode of them for each keycode from
// firstKeycode on.
struct KeyboardMapping {
    int firstKeycode = 0;
    int keysymsPerKeycode = 0;
    std::vector<xcb_keysym_t> keysyms;
};

std::optional<KeyboardMapping> fetchKeyboardMapping(xcb_connection_t *c)
{
    const xcb_setup_t *setup = xcb_get_setup(c);
    if (!setup)
        return std::nullopt;
    // The keycodes from the minimum to the maximum inclusive: a range of 8 to 255 gives 248.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    ReplyPtr<xcb_get_keyboard_mapping_reply_t> reply(
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, count), nullptr));
    // Zero keysyms per keycode would divide by zero in keycodesOf, so such a mapping counts as
    // absent.
    if (!reply || reply->keysyms_per_keycode == 0)
        return std::nullopt;
    const xcb_keysym_t *first = xcb_get_keyboard_mapping_keysyms(reply.get());
    const int length = xcb_get_keyboard_mapping_keysyms_length(reply.get());
    return KeyboardMapping{setup->min_keycode, reply->keysyms_per_keycode,
                           std::vector<xcb_keysym_t>(first, first + length)};
}

// Every keycode that carries one of the key's keysyms in any column, so the
// shift and NumLock states do not matter.
std::vector<PlatformKey> keycodesOf(const KeyboardMapping &m, VirtualKey vk)
{
    const auto names = namesOf(vk);
    std::vector<PlatformKey> keycodes;
    // The keysyms run row by row, one row per keycode, so index i belongs to keycode first + i /
    // per: with first 8 and per 7, index 20 is keycode 10.
    for (std::size_t i = 0; i < m.keysyms.size(); ++i) {
        const xcb_keysym_t sym = m.keysyms[i];
        // Zero slots, and a key's absent second name (also 0), never match. A keycode that carries
        // both names, as a letter does in its two cases, is listed once for each match.
        if (sym != 0 && (sym == names.keysyms[0] || sym == names.keysyms[1]))
            keycodes.push_back(PlatformKey(m.firstKeycode + int(i) / m.keysymsPerKeycode));
    }
    return keycodes;
}

bool isDown(const xcb_query_keymap_reply_t &keymap, PlatformKey keycode)
{
    // The reply is a bitmap in which keycode k is bit k % 8 of byte k / 8: keycode 38 is bit 6 of
    // byte 4.
    return keymap.keys[keycode / 8] & (1u << (keycode % 8));
}

} // namespace

X11Keyboard::X11Keyboard(xcb_connection_t *connection, BoundKeys boundKeycodes)
    : connection_(connection), bound_(std::move(boundKeycodes))
{
}

// libxcb hands the reply over in a buffer of its own, freed here at once.
void X11Keyboard::addHeldStates(TDXInputStates &states)
{
    ReplyPtr<xcb_query_keymap_reply_t> keymap(
        xcb_query_keymap_reply(connection_, xcb_query_keymap(connection_), nullptr));
    // A failed query adds nothing for this sample.
    if (!keymap)
        return;
    for (const BoundKey &k : bound_)
        if (isDown(*keymap, k.key))
            states.insert(k.state);
}

std::unique_ptr<InputDevice> openX11Keyboard(xcb_connection_t *connection)
{
    const auto mapping = fetchKeyboardMapping(connection);
    if (!mapping) {
        logLine("cannot read the X keyboard mapping; the keyboard is not used");
        return nullptr;
    }
    // The lambda borrows mapping, which is used only while bindKeys runs.
    auto keycodes = [&](VirtualKey vk) { return keycodesOf(*mapping, vk); };
    return std::make_unique<X11Keyboard>(connection, bindKeys(keycodes));
}
