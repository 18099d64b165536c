#include "Layout.h"

namespace {

using K = ControlKind;
constexpr bool hand = true, plain = false;
constexpr bool on = true, off = false;

// clang-format off
const ControlSpec layout[] = {
    // name          kind            parent       left top  w    h    caption                     enabled checked tab hand
    {"DXDraw",       K::Surface,     "",          {0, 0, 481, 412},    "",                        on,  off, 0,  plain},
    {"GroupBox1",    K::GroupBox,    "",          {488, 8, 265, 209},  " Commande Base : ",       on,  off, 1,  plain},
    {"Button1",      K::PushButton,  "GroupBox1", {120, 24, 121, 25},  "Connexion à la base",     on,  off, 0,  hand},
    {"RadioButton3", K::RadioButton, "GroupBox1", {112, 96, 145, 17},  "Mode Autonome",           off, off, 1,  hand},
    {"RadioButton4", K::RadioButton, "GroupBox1", {112, 120, 145, 17}, "Commande par ordinateur", off, on,  2,  hand},
    {"RadioButton5", K::RadioButton, "GroupBox1", {112, 144, 145, 17}, "Commande par reseau",     off, off, 3,  hand},
    {"Button2",      K::PushButton,  "GroupBox1", {184, 176, 75, 25},  "Quitter",                 on,  off, 4,  hand},
    {"Button3",      K::PushButton,  "GroupBox1", {120, 56, 121, 25},  "Deconnexion",             off, off, 5,  hand},
    {"Button4",      K::PushButton,  "GroupBox1", {8, 176, 65, 25},    "Bouton",                  on,  off, 6,  hand},
    {"Button5",      K::PushButton,  "GroupBox1", {80, 176, 65, 25},   "Magique",                 off, off, 7,  hand},
    {"Button6",      K::PushButton,  "GroupBox1", {40, 24, 25, 25},    "^",                       off, off, 8,  hand},
    {"Button7",      K::PushButton,  "GroupBox1", {8, 56, 25, 25},     "<",                       off, off, 9,  hand},
    {"Button8",      K::PushButton,  "GroupBox1", {72, 56, 25, 25},    ">",                       off, off, 10, hand},
    {"Button9",      K::PushButton,  "GroupBox1", {40, 88, 25, 25},    "v",                       off, off, 11, hand},
    {"Button10",     K::PushButton,  "GroupBox1", {40, 56, 25, 25},    "@",                       off, off, 12, hand},
    {"Button11",     K::PushButton,  "GroupBox1", {8, 128, 57, 17},    "Souris",                  off, off, 13, plain},
    {"Button12",     K::PushButton,  "GroupBox1", {48, 152, 59, 17},   "Clavier",                 on,  off, 14, plain},
    {"GroupBox2",    K::GroupBox,    "",          {488, 232, 265, 177}, " Reseau : ",             off, off, 2,  plain},
    {"Memo1",        K::Memo,        "GroupBox2", {8, 16, 249, 73},    "",                        on,  off, 3,  plain},
    {"RadioButton1", K::RadioButton, "GroupBox2", {48, 95, 65, 17},    "Serveur",                 off, off, 0,  hand},
    {"RadioButton2", K::RadioButton, "GroupBox2", {160, 95, 65, 17},   "Client",                  off, off, 1,  hand},
    {"Label2",       K::Label,       "GroupBox2", {8, 127, 39, 13},    "Pseudo:",                 on,  off, -1, plain},
    {"Edit2",        K::Edit,        "GroupBox2", {56, 120, 65, 21},   "Tarvel_",                 on,  off, 4,  plain},
    {"Label3",       K::Label,       "GroupBox2", {128, 127, 25, 13},  "Host:",                   on,  off, -1, plain},
    {"Edit3",        K::Edit,        "GroupBox2", {160, 120, 97, 21},  "127.0.0.1",               on,  off, 5,  plain},
    {"Label1",       K::Label,       "GroupBox2", {8, 156, 23, 13},    "Msg:",                    on,  off, -1, plain},
    {"Edit1",        K::Edit,        "GroupBox2", {40, 148, 217, 21},  "",                        on,  off, 2,  plain},
};
// clang-format on

} // namespace

std::span<const ControlSpec> formLayout() { return layout; }
