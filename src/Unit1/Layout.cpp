/*
 * Keeps the main window's controls in static tables and hands them out as spans, read by the
 * window when it builds itself and by its tests. Layout rows give each control's member, parent
 * group box, geometry within that parent, caption, initial state, tab order and cursor. Speech
 * rows, keyed by the same members, give an accessible name, a tooltip, the code the control writes
 * and, for a label, the edit it names. toolTipOf joins a speech row's tooltip with that code.
 * layoutCentres walks the layout and finds each parent's offset by looking up the group box's own
 * row.
 */
#include "Unit1/Layout.h"

#include "Unit1/Form1.h"
#include "base/CommandCodes.h"
#include "net/ChatLine.h"

namespace {

using F = TForm1;
// The null member in the parent column stands for the window itself: parentOrigin tests it and
// places such controls from the window's corner.
constexpr QGroupBox *TForm1::*window = nullptr;
// The view sits at the window's top left with TDXDraw's own size, so it fills the client height
// that formClientHeight also takes from TDXDraw.
constexpr QRect viewArea(0, 0, TDXDraw::viewWidth, TDXDraw::viewHeight);
// Named flags let the table's columns read as words; hand gives the control a hand cursor.
constexpr bool hand = true, plain = false;
constexpr bool on = true, off = false;

// clang-format off
const ControlSpec layout[] = {
    // name          member              parent           left top  w    h    caption                     enabled checked tab hand
    {"DXDraw",       &F::DXDraw,         window,          viewArea,             "",                         on,  off, 0,  plain},
    {"GroupBox1",    &F::GroupBox1,      window,          {488, 8, 265, 209},   " Commande Base : ",        on,  off, 1,  plain},
    {"Button1",      &F::Button1,        &F::GroupBox1,   {120, 24, 121, 25},   "Connexion à la base",      on,  off, 0,  hand},
    {"RadioButton3", &F::RadioButton3,   &F::GroupBox1,   {112, 96, 145, 17},   "Mode Autonome",            off, off, 1,  hand},
    {"RadioButton4", &F::RadioButton4,   &F::GroupBox1,   {112, 120, 145, 17},  "Commande par ordinateur",  off, on,  2,  hand},
    {"RadioButton5", &F::RadioButton5,   &F::GroupBox1,   {112, 144, 145, 17},  "Commande par reseau",      off, off, 3,  hand},
    {"Button2",      &F::Button2,        &F::GroupBox1,   {184, 176, 75, 25},   "Quitter",                  on,  off, 4,  hand},
    {"Button3",      &F::Button3,        &F::GroupBox1,   {120, 56, 121, 25},   "Deconnexion",              off, off, 5,  hand},
    {"Button4",      &F::Button4,        &F::GroupBox1,   {8, 176, 65, 25},     "Bouton",                   on,  off, 6,  hand},
    {"Button5",      &F::Button5,        &F::GroupBox1,   {80, 176, 65, 25},    "Magique",                  off, off, 7,  hand},
    {"Button6",      &F::Button6,        &F::GroupBox1,   {40, 24, 25, 25},     "^",                        off, off, 8,  hand},
    {"Button7",      &F::Button7,        &F::GroupBox1,   {8, 56, 25, 25},      "<",                        off, off, 9,  hand},
    {"Button8",      &F::Button8,        &F::GroupBox1,   {72, 56, 25, 25},     ">",                        off, off, 10, hand},
    {"Button9",      &F::Button9,        &F::GroupBox1,   {40, 88, 25, 25},     "v",                        off, off, 11, hand},
    {"Button10",     &F::Button10,       &F::GroupBox1,   {40, 56, 25, 25},     "@",                        off, off, 12, hand},
    {"Button11",     &F::Button11,       &F::GroupBox1,   {8, 128, 57, 17},     "Souris",                   off, off, 13, plain},
    {"Button12",     &F::Button12,       &F::GroupBox1,   {48, 152, 59, 17},    "Clavier",                  on,  off, 14, plain},
    {"GroupBox2",    &F::GroupBox2,      window,          {488, 232, 265, 177}, " Reseau : ",               off, off, 2,  plain},
    {"Memo1",        &F::Memo1,          &F::GroupBox2,   {8, 16, 249, 73},     "",                         on,  off, 3,  plain},
    {"RadioButton1", &F::RadioButton1,   &F::GroupBox2,   {48, 95, 65, 17},     "Serveur",                  off, off, 0,  hand},
    {"RadioButton2", &F::RadioButton2,   &F::GroupBox2,   {160, 95, 65, 17},    "Client",                   off, off, 1,  hand},
    {"Label2",       &F::Label2,         &F::GroupBox2,   {8, 127, 39, 13},     "Pseudo:",                  on,  off, -1, plain},
    {"Edit2",        &F::Edit2,          &F::GroupBox2,   {56, 120, 65, 21},    stationNickname,            on,  off, 4,  plain},
    {"Label3",       &F::Label3,         &F::GroupBox2,   {128, 127, 25, 13},   "Host:",                    on,  off, -1, plain},
    {"Edit3",        &F::Edit3,          &F::GroupBox2,   {160, 120, 97, 21},   "127.0.0.1",                on,  off, 5,  plain},
    {"Label1",       &F::Label1,         &F::GroupBox2,   {8, 156, 23, 13},     "Msg:",                     on,  off, -1, plain},
    {"Edit1",        &F::Edit1,          &F::GroupBox2,   {40, 148, 217, 21},   "",                         on,  off, 2,  plain},
};
// clang-format on

constexpr int noOrder = -1;
// A null edit in the labelFor column marks a row that labels nothing.
constexpr QLineEdit *TForm1::*noEdit = nullptr;

// clang-format off
const ControlSpeech speech[] = {
    // member           name              tooltip                                               order           label for
    {&F::DXDraw,        "Vue de la base", nullptr,                                              noOrder,        noEdit},
    {&F::Button1,       nullptr,          "Connecter la base",                                  CodeConnect,    noEdit},
    {&F::RadioButton3,  nullptr,          "La base se pilote seule",                            CodeAutonomous, noEdit},
    {&F::RadioButton4,  nullptr,          "Piloter la base depuis cette station",               CodeComputer,   noEdit},
    {&F::RadioButton5,  nullptr,          "Piloter la base par le réseau",                      CodeComputer,   noEdit},
    {&F::Button2,       nullptr,          "Fermer la station",                                  noOrder,        noEdit},
    {&F::Button3,       nullptr,          "Déconnecter la base",                                CodeDisconnect, noEdit},
    {&F::Button4,       nullptr,          "Sans effet sur la base ; active « Magique »",        noOrder,        noEdit},
    {&F::Button5,       nullptr,          "Sans effet sur la base ; active « Bouton »",         noOrder,        noEdit},
    {&F::Button6,       "Haut",           "Avancer",                                            CodeUp,         noEdit},
    {&F::Button7,       "Gauche",         "Tourner à gauche",                                   CodeLeft,       noEdit},
    {&F::Button8,       "Droite",         "Tourner à droite",                                   CodeRight,      noEdit},
    {&F::Button9,       "Bas",            "Reculer",                                            CodeDown,       noEdit},
    {&F::Button10,      "Stop",           "Arrêter la base",                                    CodeStop,       noEdit},
    {&F::Button11,      nullptr,          "Piloter à la souris : le clavier ne pilote plus",    noOrder,        noEdit},
    {&F::Button12,      nullptr,          "Piloter au clavier ou à la manette",                 noOrder,        noEdit},
    {&F::Memo1,         "Messages",       nullptr,                                              noOrder,        noEdit},
    {&F::RadioButton1,  nullptr,          "Recevoir les ordres d'une station cliente",          noOrder,        noEdit},
    {&F::RadioButton2,  nullptr,          "Envoyer les ordres à la station de « Host: »",       noOrder,        noEdit},
    {&F::Label2,        nullptr,          nullptr,                                              noOrder,        &F::Edit2},
    {&F::Label3,        nullptr,          nullptr,                                              noOrder,        &F::Edit3},
    {&F::Label1,        nullptr,          nullptr,                                              noOrder,        &F::Edit1},
};
// clang-format on

// Where a control's parent stands in the window: its group box, or the window itself.
QPoint parentOrigin(const ControlSpec &spec)
{
    // A linear search, run once per control by layoutCentres; the tables are small, so the
    // repeated scan costs little.
    for (const ControlSpec &row : layout) {
        // Only a row whose member holds a QGroupBox pointer-to-member can be a parent; get_if
        // yields null for every other kind of control.
        const auto *group = std::get_if<QGroupBox * TForm1::*>(&row.member);
        // Testing spec.parent first keeps a control placed on the window from ever matching a
        // group box row.
        if (spec.parent && group && *group == spec.parent)
            return row.geometry.topLeft();
    }
    // No parent, or a parent with no row: origin (0, 0), so the geometry is already in window
    // coordinates.
    return {};
}

} // namespace

// The span views a static array, so it stays valid for the whole run.
std::span<const ControlSpec> formLayout() { return layout; }

// Rows follow their own order, not the layout's; look a control up by member rather than by index.
std::span<const ControlSpeech> formSpeech() { return speech; }

QString toolTipOf(const ControlSpeech &row)
{
    // A row with a null tooltip yields an empty string; those rows also carry noOrder, so nothing
    // is appended to them.
    const QString tip = QString::fromUtf8(row.toolTip);
    // The code is written in decimal after the tooltip. RadioButton4 and RadioButton5 both carry
    // CodeComputer, so both tooltips name the same code.
    return row.order == noOrder ? tip : QStringLiteral("%1 (ordre %2)").arg(tip).arg(row.order);
}

QString layoutCentres()
{
    // Lines come out in the layout's order, group boxes and labels included, each ending with a
    // newline, the last one too.
    QString lines;
    for (const ControlSpec &spec : layout) {
        // Example: Button1 sits in GroupBox1, whose row starts at (488, 8). QRect::center of {120,
        // 24, 121, 25} is ((120+240)/2, (24+48)/2) = (180, 36), since right and bottom are
        // inclusive. Adding the two gives (668, 44).
        const QPoint centre = parentOrigin(spec) + spec.geometry.center();
        // The name comes from the layout's name column, not from the member, so a script keys on
        // that text.
        lines += QStringLiteral("%1 %2 %3\n").arg(QString::fromUtf8(spec.name)).arg(centre.x()).arg(centre.y());
    }
    return lines;
}
