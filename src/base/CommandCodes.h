#pragma once

#include <cstdint>

// The one-byte orders the base understands. The base latches whatever byte
// was written last, so an order is a level, not a message.
enum CommandCode : std::uint8_t {
    CodeStart = 0,      // written once when the window first becomes active
    CodeConnect = 1,    // "Connexion à la base"
    CodeComputer = 2,   // "Commande par ordinateur" and "Commande par reseau"
    CodeAutonomous = 3, // "Mode Autonome"
    CodeDisconnect = 4, // "Deconnexion"
    CodeUp = 5,         // "^", "en haut"
    CodeDown = 6,       // "v", "en bas"
    CodeLeft = 7,       // "<", "à gauche"
    CodeRight = 8,      // ">", "à droite"
    CodeStop = 9,       // "@", "Stop !"
};

inline constexpr std::uint8_t highestCommandCode = CodeStop;

constexpr bool isCommandCode(std::uint8_t byte) { return byte <= highestCommandCode; }

// The orders that keep the base moving until another order replaces them.
constexpr bool isMovingCode(std::uint8_t code) { return code >= CodeUp && code <= CodeRight; }

// The orders that can set the base going: the moves, and the autonomous mode.
constexpr bool setsBaseGoing(std::uint8_t code) { return isMovingCode(code) || code == CodeAutonomous; }

// What an order means, in the station's own words (UTF-8): the overlay's
// words for the moves and the stop, short ones for the others. The title,
// the journal and the virtual base all name orders with these.
constexpr const char *commandWord(std::uint8_t code)
{
    constexpr const char *words[] = {
        "démarrage", "connexion", "commandé", "autonome", "déconnexion",
        "en haut",   "en bas",    "à gauche", "à droite", "Stop !",
    };
    return isCommandCode(code) ? words[code] : "?";
}
