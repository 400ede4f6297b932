// Infrared > Send on a walk…: the content pack's routes, each with its picture, name and the
// creatures met on it, and its pals, each with its walking picture, name and level; the user
// picks one of each and sends the walk.
#pragma once

#include <optional>

#include "frontend/content_pack.h"
#include "frontend/peer_actions.h"

void open_walk_chooser();

// Lays the chooser out when open; the send-walk command in the frame the user sends it.
std::optional<PeerCommand> walk_chooser(const ContentPack* pack);

// Lets go of the pictures.
void close_walk_chooser();
