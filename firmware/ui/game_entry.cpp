#include "firmware/ui/game_entry.h"

// Empty entry points: the games arrive with their own files, which replace this one.
void item_search_input(Machine&) {}
void item_search_render(Machine&) {}
void encounter_search_input(Machine&) {}
void encounter_search_render(Machine&) {}
void encounter_input(Machine&) {}
void encounter_render(Machine&) {}
void encounter_missed_input(Machine&) {}
void encounter_missed_render(Machine&) {}
